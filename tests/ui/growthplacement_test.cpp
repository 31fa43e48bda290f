// SPDX-License-Identifier: MIT
// The slope range, standing on the ground, clumps and the density map in the windows' menus
// and the Placement dialog.
#include "ui/placementactions.h"

#include "modaldriver.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/placementdialog.h"
#include "ui/previewcanvas.h"
#include "ui/previewwindow.h"
#include "ui/quillowapp.h"
#include "ui/scenefileactions.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

// Works the placement options the way a user does, through menu actions, the Placement dialog and
// scripted file prompts, then checks the menu texts, the stored options and the failure messages.
// A test calls start() first, triggers an action, and lets a ModalDriver or the answers queued in
// dialogs respond while that action runs. QSettings is the state that outlives an app: it is
// cleared before and after each test, so a second QuillowApp within one test finds what the first
// one left, and the next test finds nothing.
class GrowthPlacementTest : public ::testing::Test {
  protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // Held by pointer so that a test can destroy the app and build another, which stands for a
    // restart.
    std::unique_ptr<QuillowApp> app = std::make_unique<QuillowApp>([] { return 42u; });
    testing::ScriptedDialogs dialogs;
    QTemporaryDir dir;

    // Kept apart from SetUp because a restarted app needs the same steps: the scripted dialogs
    // belong to one app object and must be set before it starts.
    void start() {
        app->setDialogs(&dialogs);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    }
    template <class T = QWidget>
    static T& child(QWidget& in, const char* name) {
        return testing::WindowDriver(in).control<T>(name);
    }
    // Looks the action up by object name, since the visible text is what changes with the options.
    // An unknown name gives an empty string, which matches none of the expected texts.
    static QString menuText(QMenu* menu, const char* action) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(action)) return a->text();
        return {};
    }
    // Saves a PNG of one single grey into the test's own directory and returns its path, ready to
    // be used as a prompt's answer. The check is an EXPECT because a gtest ASSERT cannot stand in
    // a function that returns a value.
    std::string greyImage(const char* name, int width, int height, int grey) {
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(grey);
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }
};

TEST_F(GrowthPlacementTest, TheDialogsNewFieldsGoIntoTheMenuAndOverARestart) {
    start();
    Form1& form = app->mainWindow();
    // The steps must be handed over before trigger(), as the dialog is worked and closed within
    // that call.
    testing::ModalDriver driver({[&](QWidget& dialog) {
        EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "slopeLow").isEnabled());
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "align").text(), "off");
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "clumpSize").text(), "off");
        // The note about following the terrain belongs to the map window's dialog; opened from the
        // main window, the dialog has no such label.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("alignNote")), nullptr);
        QTest::mouseClick(&child<QCheckBox>(dialog, "slopeOn"), Qt::LeftButton);
        EXPECT_TRUE(child<QDoubleSpinBox>(dialog, "slopeLow").isEnabled());
        // The low slope is left alone, so the "0°" in the menu text below is the field's starting
        // value.
        child<QDoubleSpinBox>(dialog, "slopeHigh").setValue(30);
        child<QDoubleSpinBox>(dialog, "align").setValue(0.7);
        child<QDoubleSpinBox>(dialog, "alignMax").setValue(15);
        child<QDoubleSpinBox>(dialog, "clumpSize").setValue(40);
        static_cast<QDialog&>(dialog).accept();
    }});
    form.placement().placementAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    const QString on = "&Placement… (slopes 0° to 30°, align 0.7 (at most 15°), clumps 40)";
    EXPECT_EQ(menuText(form.optionsMenu(), "actionPlacement"), on);
    const PlacementOptions options = form.placement().options();
    ASSERT_TRUE(options.slope);
    EXPECT_EQ(options.slope->high, 30);
    EXPECT_EQ(options.align, 0.7);
    EXPECT_EQ(options.clumpSize, 40);

    // Destroying the old app first matters: a plain assignment would build the second one while
    // the first still lived, and it could miss settings written late.
    app.reset();
    app = std::make_unique<QuillowApp>();
    start();
    EXPECT_EQ(menuText(app->mainWindow().optionsMenu(), "actionPlacement"), on);
}

TEST_F(GrowthPlacementTest, AReversedSlopeRangeKeepsTheDialogOpenWithAMessage) {
    start();
    Form1& form = app->mainWindow();
    testing::ModalDriver driver({[&](QWidget& dialog) {
        child<QCheckBox>(dialog, "slopeOn").setChecked(true);
        child<QDoubleSpinBox>(dialog, "slopeLow").setValue(40);
        child<QDoubleSpinBox>(dialog, "slopeHigh").setValue(30);
        // With 40 above 30 the dialog refuses to close, so the step has to reject it afterwards
        // for trigger() to return.
        static_cast<QDialog&>(dialog).accept();
        EXPECT_TRUE(dialog.isVisible());
        static_cast<QDialog&>(dialog).reject();
    }});
    form.placement().placementAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Slope range\": the low slope 40 lies above the high slope 30.");
    // The rejected dialog leaves no part of the range behind.
    EXPECT_TRUE(form.placement().options().isOff());
}

TEST_F(GrowthPlacementTest, AlignmentOnTheMapTurnsOnObjectsFollowTheTerrainAndSaysSo) {
    start();
    app->showMapWindow();
    Form2& map = *app->mapWindow();
    QAction* follow = app->mapSceneActions()->followTerrainAction();
    // Must start unchecked, or the check at the end would prove nothing.
    ASSERT_FALSE(follow->isChecked());
    testing::ModalDriver driver({[&](QWidget& dialog) {
        QLabel& note = child<QLabel>(dialog, "alignNote");
        // isVisibleTo() asks whether the label would show along with its dialog, so it reads the
        // label's own hidden state. The note appears as soon as the value changes, before the
        // dialog is accepted.
        EXPECT_FALSE(note.isVisibleTo(&dialog));
        child<QDoubleSpinBox>(dialog, "align").setValue(1);
        EXPECT_TRUE(note.isVisibleTo(&dialog));
        EXPECT_EQ(note.text(),
                  "Standing on the ground turns on Options → Objects Follow the Terrain.");
        static_cast<QDialog&>(dialog).accept();
    }});
    map.placement().placementAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(follow->isChecked());
    EXPECT_TRUE(app->sceneFile().followTerrain());
}

TEST_F(GrowthPlacementTest, TheDensityMapIsChosenShownClearedAndABadOneChangesNothing) {
    start();
    Form1& form = app->mainWindow();
    EXPECT_EQ(menuText(form.optionsMenu(), "actionDensityMap"), "&Density Map… (none)");
    EXPECT_FALSE(form.placement().clearDensityAction()->isEnabled());

    dialogs.answers = {greyImage("forest.png", 8, 4, 200)};
    form.placement().densityAction()->trigger();
    // The streamed front() is evaluated only when the assertion fails, which is when the list has
    // an entry.
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(menuText(form.optionsMenu(), "actionDensityMap"), "&Density Map… (forest.png)");
    EXPECT_EQ(menuText(form.optionsMenu(), "actionPlacement"), "&Placement… (density map)");
    ASSERT_TRUE(form.placement().options().density);

    // A mask that keeps nothing is refused, and the one there was stays.
    dialogs.answers = {greyImage("black.png", 8, 4, 0)};
    form.placement().densityAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Density map\": every pixel is black (0), so no object could be kept.");
    EXPECT_EQ(menuText(form.optionsMenu(), "actionDensityMap"), "&Density Map… (forest.png)");

    // Kept over a restart.
    app.reset();
    app = std::make_unique<QuillowApp>();
    start();
    // A fresh reference is needed, because form pointed into the app that was just destroyed.
    Form1& again = app->mainWindow();
    EXPECT_EQ(menuText(again.optionsMenu(), "actionDensityMap"), "&Density Map… (forest.png)");
    again.placement().clearDensityAction()->trigger();
    EXPECT_EQ(menuText(again.optionsMenu(), "actionDensityMap"), "&Density Map… (none)");
    // The density map was the sole option set, so clearing it turns placement off as a whole.
    EXPECT_TRUE(again.placement().options().isOff());
}

TEST_F(GrowthPlacementTest, AMapRunWithAMaskOfTheWrongSizeSaysWhichSizeAndKeepsTheText) {
    start();
    app->showMapWindow();
    Form2& map = *app->mapWindow();
    testing::WindowDriver(map).click("Command3");  // a 501 × 501 map
    // A 30 × 20 mask is accepted when chosen; its size is compared with the map's cells only when
    // Command2 runs.
    dialogs.answers = {greyImage("small.png", 30, 20, 255)};
    map.placement().densityAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty());
    const std::string before = testing::WindowDriver(map).text("Text1");
    testing::WindowDriver(map).click("Command2");
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Density map\": the image has 30 × 20 pixels; it must have 501 × 501, one pixel "
              "per cell of the height map.");
    EXPECT_EQ(testing::WindowDriver(map).text("Text1"), before);
}

TEST_F(GrowthPlacementTest, ThePreviewTellsTheShareOfPlacesDrawnAgain) {
    start();
    Form1& form = app->mainWindow();
    testing::WindowDriver(form).type("Text2", QStringLiteral("999"));
    PlacementSettings settings;
    // A fixed seed makes the share of places drawn again the same on each run.
    settings.seed = "5";
    form.placement().setSettings(settings);
    // Answers the yes/no question of the Command1 run below; the second run needs its own answer.
    dialogs.yesNo.push_back(false);
    testing::WindowDriver(form).click("Command1");
    form.placement().previewAction()->trigger();
    ASSERT_NE(app->previewWindow(), nullptr);
    // Reads the label anew at each call, so the same lambda serves before and after the mask is
    // set.
    const auto status = [&] {
        return child<QLabel>(*app->previewWindow(), "previewSource").text().toStdString();
    };
    // Without the options that draw places again, the line is as it was.
    EXPECT_EQ(status(), "1000 objects, the main window's Text1");

    // A mask black on its left half: about half the places are drawn again.
    QImage image(2, 1, QImage::Format_Grayscale8);
    // Two pixels are enough: the left one refuses, the right one keeps.
    image.scanLine(0)[0] = 0;
    image.scanLine(0)[1] = 255;
    const QString mask = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(image.save(mask, "PNG"));
    dialogs.answers = {mask.toStdString()};
    form.placement().densityAction()->trigger();
    dialogs.yesNo.push_back(false);
    testing::WindowDriver(form).click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The ground, where objects stand, is tinted by the mask: faint where it fades toward its
    // black left, full on its white right.
    const Ground& ground = app->previewWindow()->canvas().topView()->ground();
    // One density value per ground value is what lets the two lists be read side by side.
    ASSERT_EQ(ground.density.size(), ground.greys.size());
    EXPECT_EQ(*std::max_element(ground.density.begin(), ground.density.end()), 255);
    EXPECT_LT(*std::min_element(ground.density.begin(), ground.density.end()), 64);
    // The pattern admits 40.0 to 59.9 %. If half the places are refused, 1000 kept objects take
    // about 2000 draws, and chance moves the share a little to either side.
    EXPECT_THAT(status(), ::testing::MatchesRegex("1000 objects, the main window's Text1; "
                                                  "[45][0-9]\\.[0-9] % of [0-9]+ places "
                                                  "drawn were drawn again"));
}

}  // namespace
}  // namespace quillow
