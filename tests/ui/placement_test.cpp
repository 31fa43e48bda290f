// SPDX-License-Identifier: MIT
// The placement options in the windows' menus and their dialog, and the preview window.
#include "ui/placementactions.h"

#include "scene/records.h"

#include "modaldriver.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/placementdialog.h"
#include "ui/previewcanvas.h"
#include "ui/previewwindow.h"
#include "ui/quillowapp.h"

#include <QAction>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Runs the real application windows, with scripted answers in place of its message boxes, and
// checks what the placement options, their dialog and the preview do. Each test calls start()
// first, then drives controls by object name and reads back menu texts, options, scene text or
// rendered pixels. The stored settings are shared between tests, so they are cleared around each
// one. A modal dialog blocks the call that opens it, so a ModalDriver has to exist before the
// action is triggered and does its work from inside the dialog's event loop.
class PlacementTest : public ::testing::Test {
  protected:
    // The test framework builds the fixture, app included, before this runs; start() is called
    // from the test body and so meets emptied settings.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // The callback gives the same number at each call, so what is drawn from it does not vary
    // between test runs.
    std::unique_ptr<QuillowApp> app = std::make_unique<QuillowApp>([] { return 42u; });
    testing::ScriptedDialogs dialogs;

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The scripted
    // dialogs go in before the app starts.
    void start() {
        app->setDialogs(&dialogs);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    }
    // The main window, the map window, the dialog and the preview are each driven in turn.
    template <class T = QWidget>
    static T& child(QWidget& in, const char* name) {
        return testing::WindowDriver(in).control<T>(name);
    }
    static void click(QWidget& in, const char* name) { testing::WindowDriver(in).click(name); }
    static void type(QWidget& in, const char* name, const QString& typed) {
        testing::WindowDriver(in).type(name, typed);
    }
    // Looks the action up by object name, since the text is what changes. An unknown name gives an
    // empty string, which fails the comparison in the caller.
    static QString menuText(QMenu* menu, const char* action) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(action)) return a->text();
        return {};
    }
    // Generate Field with the window's settings, the text into Text1.
    void generateField() {
        // Answers the run's question about saving to a file: false leaves the result in Text1,
        // while true makes the run ask for a path as well.
        dialogs.yesNo.push_back(false);
        click(app->mainWindow(), "Command1");
        // The streamed message is evaluated on failure alone, so front() is not reached while the
        // list is empty.
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    }
};

TEST_F(PlacementTest, TheMenusShowWhatIsOnAndKeepItOverARestart) {
    start();
    Form1& form = app->mainWindow();
    EXPECT_EQ(menuText(form.optionsMenu(), "actionPlacement"), "&Placement… (all off)");
    EXPECT_FALSE(form.placement().placementAction()->isChecked());
    EXPECT_EQ(menuText(form.viewMenu(), "actionPreview"), "&Preview");
    EXPECT_TRUE(form.placement().options().isOff());

    PlacementSettings settings;
    settings.rotation = 360;
    settings.tilt = 5;
    settings.spacing = 3;
    // The settings keep the seed as typed text; the options hold it as a number, which is why 42u
    // is compared below.
    settings.seed = "42";
    // Takes effect without the dialog: the menu text and the check mark follow at once.
    form.placement().setSettings(settings);
    const QString on = "&Placement… (rotation 360°, tilt 5°, spacing 3, seed 42)";
    EXPECT_EQ(menuText(form.optionsMenu(), "actionPlacement"), on);
    EXPECT_TRUE(form.placement().placementAction()->isChecked());

    // A new start reads them back; the map window's options are its own.
    app.reset();
    // The old app is gone before this one is built, and the form reference above went with it, so
    // the code below asks the app for its window again. No callback is passed, so the 42 expected
    // below is the stored seed and not the fixture's number.
    app = std::make_unique<QuillowApp>();
    start();
    EXPECT_EQ(menuText(app->mainWindow().optionsMenu(), "actionPlacement"), on);
    EXPECT_EQ(app->mainWindow().placement().options().seed, 42u);
    app->showMapWindow();
    EXPECT_EQ(menuText(app->mapWindow()->optionsMenu(), "actionPlacement"),
              "&Placement… (all off)");
}

TEST_F(PlacementTest, TheDialogTakesValuesAndANewSeed) {
    start();
    Form1& form = app->mainWindow();
    QString seed;
    // Must be in place before trigger() below, which does not return until the dialog closes. The
    // captured locals outlive the dialog.
    testing::ModalDriver driver({[&](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), "PlacementDialog");
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "rotation").text(), "off");
        child<QDoubleSpinBox>(dialog, "rotation").setValue(90);
        child<QDoubleSpinBox>(dialog, "spacing").setValue(2.5);
        // The height band belongs to the map window's dialog. findChild gives null for a missing
        // widget, so the absence can be tested.
        EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("bandOn")), nullptr);
        click(dialog, "newSeed");
        // Copied out while the dialog is still open, to be compared with the accepted options
        // afterwards.
        seed = child<QLineEdit>(dialog, "seed").text();
        static_cast<QDialog&>(dialog).accept();
    }});
    form.placement().placementAction()->trigger();
    // Shows that the dialog opened and the action ran. Without this the checks inside the lambda
    // could be skipped unnoticed.
    EXPECT_TRUE(driver.allDone());
    ASSERT_FALSE(seed.isEmpty());
    EXPECT_EQ(form.placement().options().rotation, 90);
    EXPECT_EQ(form.placement().options().spacing, 2.5);
    // The text shown in the box and the number in use have to agree, so a user can note a seed and
    // enter it again later.
    EXPECT_EQ(form.placement().options().seed, seed.toULongLong());
    EXPECT_THAT(menuText(form.optionsMenu(), "actionPlacement").toStdString(),
                HasSubstr("rotation 90°, spacing 2.5, seed " + seed.toStdString()));
}

// The seed box's grey hint tells what an empty box means; cut short it tells nothing.
TEST_F(PlacementTest, TheSeedHintShowsWholeInBothWindowsDialogs) {
    start();
    app->showMapWindow();
    // The casts give both windows one common pointer type, which the braced list needs.
    for (QMainWindow* window : {static_cast<QMainWindow*>(&app->mainWindow()),
                                static_cast<QMainWindow*>(app->mapWindow())}) {
        QString shown, hint;
        testing::ModalDriver driver({[&](QWidget& dialog) {
            auto& seed = child<QLineEdit>(dialog, "seed");
            // Where QLineEdit draws the hint: inside the style's frame, less the text margins
            // and its own 2 pixels on each side; a hint wider than that is cut with "…".
            QStyleOptionFrame option;
            // Fills in the rectangle, state and font metrics from the widget, but not the frame
            // width, which is set next.
            option.initFrom(&seed);
            option.lineWidth = seed.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option);
            const QRect inside =
                seed.style()->subElementRect(QStyle::SE_LineEditContents, &option, &seed);
            const QMargins text = seed.textMargins();
            // For example, contents 200 pixels wide with no text margins leave 200 - 4 = 196 for
            // the hint.
            const int room = inside.width() - text.left() - text.right() - 2 * 2;
            hint = seed.placeholderText();
            // elidedText returns the text unchanged when it fits, so equality with the hint means
            // nothing was cut.
            shown = seed.fontMetrics().elidedText(hint, Qt::ElideRight, room);
            static_cast<QDialog&>(dialog).reject();
        }});
        window->findChild<QAction*>(QStringLiteral("actionPlacement"))->trigger();
        EXPECT_TRUE(driver.allDone());
        // Two empty strings would also be equal; the allDone() check before this rules out a
        // dialog that never opened.
        EXPECT_EQ(shown.toStdString(), hint.toStdString()) << window->objectName().toStdString();
    }
}

TEST_F(PlacementTest, ASeedThatDoesNotReadKeepsTheDialogOpenAndCancelChangesNothing) {
    start();
    Form1& form = app->mainWindow();
    testing::ModalDriver driver({[&](QWidget& dialog) {
        // Larger than 18446744073709551615, the highest unsigned 64-bit value, so it cannot be
        // read as a seed.
        type(dialog, "seed", QStringLiteral("99999999999999999999"));
        // A valid change beside the bad seed: it must not reach the options either, which isOff()
        // checks below.
        child<QDoubleSpinBox>(dialog, "tilt").setValue(10);
        static_cast<QDialog&>(dialog).accept();
        EXPECT_TRUE(dialog.isVisible());
        // Ends the dialog's event loop. Left open, it would hold trigger() until the driver's five
        // seconds of patience ran out.
        static_cast<QDialog&>(dialog).reject();
    }});
    form.placement().placementAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0], HasSubstr("\"Seed\": \"99999999999999999999\""));
    EXPECT_TRUE(form.placement().options().isOff());
    EXPECT_FALSE(form.placement().placementAction()->isChecked());
}

TEST_F(PlacementTest, TheMapWindowsBandTellsHowManyCellsQualify) {
    start();
    app->showMapWindow();
    Form2& map = *app->mapWindow();
    // The boxes take the last index, not the count: 9 and 4 give 10 x 5 = 50 cells.
    type(map, "Text5", QStringLiteral("9"));
    type(map, "Text6", QStringLiteral("4"));
    click(map, "Command3");  // Update Map: 10 x 5 cells of height 0
    std::string shown;
    testing::ModalDriver driver({[&](QWidget& dialog) {
        child<QCheckBox>(dialog, "bandOn").setChecked(true);
        EXPECT_EQ(child<QLabel>(dialog, "bandCells").text(),
                  "50 of 50 cells have a height from 0 to 255.");
        // The count follows the spin box while the dialog is open. All cells have height 0, so a
        // lower bound of 10 leaves none of the 50.
        child<QSpinBox>(dialog, "bandLow").setValue(10);
        shown = child<QLabel>(dialog, "bandCells").text().toStdString();
        static_cast<QDialog&>(dialog).accept();
    }});
    map.placement().placementAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    EXPECT_EQ(shown, "0 of 50 cells have a height from 10 to 255.");
    // The band is optional, so it is asserted before it is dereferenced.
    ASSERT_TRUE(map.placement().options().band);
    EXPECT_EQ(map.placement().options().band->low, 10);
    EXPECT_THAT(menuText(map.optionsMenu(), "actionPlacement").toStdString(),
                HasSubstr("heights 10 to 255"));
}

TEST_F(PlacementTest, AFieldTooSmallForTheSpacingAsksAndNoLeavesText1AsItWas) {
    start();
    Form1& form = app->mainWindow();
    generateField();
    const std::string before = form.sceneText();
    PlacementSettings settings;
    settings.spacing = 100;
    form.placement().setSettings(settings);
    type(form, "Text2", QStringLiteral("99"));
    // Answers the question whether to keep the objects that fit. No ends the run there, before the
    // file question, so the two runs ask two questions in total.
    dialogs.yesNo.push_back(false);
    click(form, "Command1");
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_THAT(dialogs.questions[1],
                HasSubstr(" of 100 objects fit 100 apart on a 500 × 500 field. Keep the "));
    EXPECT_EQ(form.sceneText(), before);

    // Yes keeps the objects that fit; the file question then follows, and its no sends the text to
    // Text1.
    dialogs.yesNo = {true, false};
    click(form, "Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // Counted from the text itself, so the number in the question is checked against what was
    // really written.
    const std::size_t kept = scene::readSceneRecords(form.sceneText()).objects.size();
    EXPECT_GT(kept, 5u);
    // 100 can't fit: circles of radius 50 around points 100 apart do not overlap and lie within
    // 600 × 600, so there is room for at most 360000 / 7854, about 45.
    EXPECT_LT(kept, 100u);
    EXPECT_EQ(dialogs.questions[2], "Only " + std::to_string(kept) +
                                        " of 100 objects fit 100 apart on a 500 × 500 field. "
                                        "Keep the " +
                                        std::to_string(kept) + " that fit? No cancels the run.");
}

// Separate dots of one colour in the canvas rendered to an image.
int dotsOf(const QImage& image, QRgb colour) {
    // One flag per pixel, at index y * width + x. Each unseen pixel of the colour starts a flood
    // fill that marks its whole dot, so the scan counts that dot once. Dots that touch count as
    // one.
    std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()), false);
    int dots = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The colour must match exactly; a blended shade counts as background.
            if (seen[y * image.width() + x] || image.pixel(x, y) != colour) continue;
            ++dots;
            std::vector<QPoint> todo{{x, y}};
            // Marked when pushed, not when popped, so a pixel enters the list once. The same holds
            // for the neighbours below.
            seen[y * image.width() + x] = true;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                // Four neighbours only: pixels that meet just at a corner belong to separate dots.
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    // Has to come before the index is computed: x = -1 would otherwise land on the
                    // end of the row above.
                    if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height())
                        continue;
                    const std::size_t at = static_cast<std::size_t>(q.y() * image.width() + q.x());
                    if (seen[at] || image.pixel(q) != colour) continue;
                    seen[at] = true;
                    todo.push_back(q);
                }
            }
        }
    }
    return dots;
}

// The image has the canvas's own size, so one image pixel stands for one widget coordinate.
QImage rendered(PreviewCanvas& canvas) {
    QImage image(canvas.size(), QImage::Format_ARGB32);
    canvas.render(&image);
    return image;
}

TEST_F(PlacementTest, ThePreviewShowsTheLastRunOfEitherWindow) {
    start();
    type(app->mainWindow(), "Text2", QStringLiteral("7"));  // eight records
    generateField();
    app->mainWindow().placement().previewAction()->trigger();
    PreviewWindow* preview = app->previewWindow();
    ASSERT_NE(preview, nullptr);
    // Waits for the window to be shown before the canvas is rendered and its dots are counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    PreviewCanvas& canvas = preview->canvas();
    ASSERT_NE(canvas.topView(), nullptr);
    EXPECT_EQ(canvas.topView()->size(), 8u);
    EXPECT_EQ(dotsOf(rendered(canvas), TopView::colourOf(0)), 8);
    EXPECT_EQ(child<QListWidget>(*preview, "legend").item(0)->text(), "object01 (8)");
    EXPECT_THAT(child<QLabel>(*preview, "previewSource").text().toStdString(),
                HasSubstr("8 objects"));

    // It follows the next run at once, and the map window's too.
    type(app->mainWindow(), "Text2", QStringLiteral("2"));
    generateField();
    EXPECT_EQ(canvas.topView()->size(), 3u);
    EXPECT_EQ(dotsOf(rendered(canvas), TopView::colourOf(0)), 3);

    app->showMapWindow();
    Form2& map = *app->mapWindow();
    type(map, "Text5", QStringLiteral("50"));
    type(map, "Text6", QStringLiteral("50"));
    click(map, "Command3");
    // This box is the count itself, unlike Text2: 5 gives five objects.
    type(map, "txtMax", QStringLiteral("5"));
    dialogs.answers = {"1"};
    click(map, "Command2");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(canvas.topView()->size(), 5u);
    EXPECT_FALSE(canvas.topView()->ground().empty());
    EXPECT_EQ(dotsOf(rendered(canvas), TopView::colourOf(0)), 5);

    // Fit brings back what a zoom took out of sight.
    canvas.zoomBy(50);
    // Less than five rather than an exact number, as what stays in sight depends on where the
    // objects fell.
    EXPECT_LT(dotsOf(rendered(canvas), TopView::colourOf(0)), 5);
    click(*preview, "fit");
    EXPECT_EQ(dotsOf(rendered(canvas), TopView::colourOf(0)), 5);
}

TEST_F(PlacementTest, TheCanvasZoomsAroundTheCursorPansAndTellsWhatIsUnderIt) {
    start();
    type(app->mainWindow(), "Text2", QStringLiteral("0"));  // one record
    generateField();
    app->showPreview();
    PreviewCanvas& canvas = app->previewWindow()->canvas();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->previewWindow()));
    const RunObject& only = canvas.topView()->records().objects.at(0);
    const QPointF dot(canvas.view().screenX(only.x), canvas.view().screenY(only.y));

    // Sent by hand, so the test needs neither a real cursor nor the hover delay. sendEvent returns
    // after handling, so the tooltip text can be read at once.
    QHelpEvent help(QEvent::ToolTip, dot.toPoint(), canvas.mapToGlobal(dot.toPoint()));
    QApplication::sendEvent(&canvas, &help);
    EXPECT_THAT(QToolTip::text().toStdString(), HasSubstr("eobject0  object01\nposition "));

    // The wheel zooms with the point under the cursor kept there.
    const QPointF at(40, 30);
    const double before = canvas.view().pixelsPerUnit;
    const double worldX = canvas.view().worldX(at.x());
    // An angle delta of 120 is one notch of a common wheel; with Ctrl held it multiplies the scale
    // by 1.25.
    QWheelEvent wheel(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_DOUBLE_EQ(canvas.view().pixelsPerUnit, before * 1.25);
    EXPECT_NEAR(canvas.view().worldX(at.x()), worldX, 1e-9);

    // A drag moves the ground with the pointer.
    const double originX = canvas.view().originX;
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // A move has no button of its own, but names the left one as still held, which makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 100), canvas.mapToGlobal(QPointF(150, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // The pointer went 50 pixels right, so the origin goes left by the same distance in world
    // units: at 2 pixels per unit, by 25.
    EXPECT_NEAR(canvas.view().originX, originX - 50 / canvas.view().pixelsPerUnit, 1e-9);
}

TEST_F(PlacementTest, ClosingTheMainWindowEndsTheProgramWithThePreviewOpen) {
    start();
    app->showPreview();
    ASSERT_TRUE(app->previewWindow()->isVisible());
    // Queued, so the close happens once exec() below is running and there is a loop to end.
    QTimer::singleShot(0, &app->mainWindow(), [this] { app->mainWindow().close(); });
    // A guard: a program that does not end would leave exec with 1.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(app->previewWindow()->isVisible());
}

TEST_F(PlacementTest, ARunSavedToAFileIsPreviewedFromTheFile) {
    start();
    // Removes the folder when the test ends, so the file is still there when the preview reads it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("forest.txt"));
    type(app->mainWindow(), "Text2", QStringLiteral("9"));
    // Yes to saving in a file, then the path as the answer to the next prompt.
    dialogs.yesNo.push_back(true);
    dialogs.answers.push_back(path.toStdString());
    click(app->mainWindow(), "Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    app->showPreview();
    ASSERT_NE(app->previewWindow()->canvas().topView(), nullptr);
    EXPECT_EQ(app->previewWindow()->canvas().topView()->size(), 10u);
    EXPECT_THAT(child<QLabel>(*app->previewWindow(), "previewSource").text().toStdString(),
                HasSubstr("forest.txt"));
}

TEST_F(PlacementTest, APreviewOfText1ThatDoesNotReadSaysWhy) {
    start();
    generateField();
    // The text breaks off after 21 characters, inside the open brace, so the error is placed at
    // column 22, just past its end.
    app->mainWindow().showSceneText(" objectelement { \"e\" ", {});
    app->showPreview();
    EXPECT_EQ(app->previewWindow()->canvas().topView(), nullptr);
    EXPECT_THAT(child<QLabel>(*app->previewWindow(), "previewSource").text().toStdString(),
                HasSubstr("The scene text at line 1, column 22"));
}

// The run's own values go to the views while Text1 holds its text as the run left it; once
// Text1 is edited, or another window's run came after, the views read the text.
TEST_F(PlacementTest, TheViewsTakeARunsValuesOnlyWhileText1HoldsItUntouched) {
    start();
    Form1& form = app->mainWindow();
    type(form, "Text2", QStringLiteral("7"));
    generateField();
    const std::shared_ptr<RunValues> values = form.takeRunValues();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->size(), 8u);
    // Eight objects share one name, which is listed once.
    EXPECT_EQ(values->names, (std::vector<std::string>{"object01"}));
    EXPECT_EQ(form.takeRunValues(), nullptr);  // taken over

    // A fresh run, since the values of the first were already taken; the null below is therefore
    // due to the edit.
    generateField();
    auto& text1 = child<QWidget>(form, "Text1");
    text1.setFocus();
    // Goes to the end of the text, so the added space changes the text but none of its records.
    QTest::keyClick(&text1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&text1, " ");
    EXPECT_EQ(form.takeRunValues(), nullptr);

    // The preview of the edited text is its own reading: the same eight objects here.
    app->showPreview();
    ASSERT_NE(app->previewWindow()->canvas().topView(), nullptr);
    EXPECT_EQ(app->previewWindow()->canvas().topView()->size(), 8u);
}

}  // namespace
}  // namespace quillow
