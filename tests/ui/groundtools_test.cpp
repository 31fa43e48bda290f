// SPDX-License-Identifier: MIT
// Clearings and paths drawn in the map view: the tools, their undo, a run kept off them, the
// preview that shows them, and their keeping over a restart.
#include "ui/groundtools.h"

#include "support/fakes.h"
#include "support/goldentexts.h"
#include "support/windowdriver.h"
#include "ui/densityactions.h"
#include "ui/form2.h"
#include "ui/mapactions.h"
#include "ui/mapfiledialogs.h"
#include "ui/mapview.h"
#include "ui/previewcanvas.h"
#include "ui/previewwindow.h"
#include "ui/quillowapp.h"
#include "ui/placementactions.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace quillow {
namespace {

using ::testing::IsEmpty;

// Drives the whole application through mouse, keys and menu actions, then checks the marks the
// tools hold, the menu texts, the options a run gets, the objects it places and pixels grabbed
// from the windows. The fixture starts the app with scripted dialogs, so a test queues each answer
// before the action that asks for it. QSettings is the state that outlives an app object: it is
// cleared around each test but not by restart(), which is how keeping is tested. OneFile gives one
// fixed path for both opening and saving, so an import runs without a file dialog.
class OneFile : public MapFileDialogs {
  public:
    std::string path;
    std::optional<std::string> openPath(std::string_view) override { return path; }
    std::optional<std::string> savePath(std::string_view) override { return path; }
    void showMessage(std::string_view) override {}
};

class GroundToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QSettings().clear();
        start();
    }
    // The app goes first, so that anything it may store while closing is wiped too and the next
    // test starts from empty settings.
    void TearDown() override {
        app.reset();
        QSettings().clear();
    }

    // Built together with the fixture, before SetUp clears the settings; start() is called only
    // after the clearing.
    std::unique_ptr<QuillowApp> app = std::make_unique<QuillowApp>();
    // Declared after app, so it would be destroyed before it; the reset in TearDown means no app
    // is left holding a pointer to it by then. It also lives through restart(), so prompts and
    // failures add up over both app objects.
    testing::ScriptedDialogs dialogs;
    // Not owned: it points at the current app's map window. start() sets it anew, so pointers and
    // references taken from the old form must not be used after restart().
    Form2* form = nullptr;

    // The scripted dialogs are set before the app starts, so no question can reach a real dialog.
    // The wait is needed because mouse events and grabs work on a window that is on screen. A
    // failed ASSERT here leaves only this function, not the test that called it.
    void start() {
        app->setDialogs(&dialogs);
        app->start();
        app->showMapWindow();
        form = app->mapWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // Destroys the old app fully before building the new one, so the two never overlap and what
    // the second one knows can only have come through storage.
    void restart() {
        app.reset();
        app = std::make_unique<QuillowApp>();
        start();
    }
    testing::WindowDriver driver() { return testing::WindowDriver(*form); }
    GroundTools& tools() { return form->groundTools(); }
    // Shows the map view and brings it to 640 × 480, so that the fixed pixel positions in the
    // tests fall inside it. The resize and the wait happen only when the size differs, which makes
    // repeated calls cheap. Some tests call it just for this effect and ignore the result.
    MapViewArea& view() {
        MapView& window = form->mapActions().showMapView();
        if (window.size() != QSize(640, 480)) {
            window.resize(640, 480);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        return window.area();
    }
    QWidget* viewport() { return view().viewport(); }
    // The map point under a pixel of the view, as the tools take it.
    GroundPoint mapAt(QPoint at) {
        // Ten twips make one map unit, so a pixel at 1500 twips is map point 150. The result
        // depends on the view's present scale and scroll position, so compare it with a mark only
        // while the view has not moved since the click.
        const QPointF twips = view().twipsAt(at);
        return {twips.x() / 10, twips.y() / 10};
    }
    QString marksEntry() { return tools().marksAction()->text(); }
    void clickView(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(viewport(), button, Qt::NoModifier, at);
    }
    // The answer must be queued first, since the width is asked for while the action is being
    // triggered. Use this only with a width that is accepted: it asserts that the path tool is
    // then active.
    void choosePath(const char* width) {
        dialogs.answers.push_back(width);
        tools().pathAction()->trigger();
        ASSERT_EQ(tools().tool(), GroundTools::Tool::Path);
    }
    // Triggers the preview action on each call, not just the first, and then takes the window from
    // the app.
    PreviewWindow& preview() {
        form->placement().previewAction()->trigger();
        return *app->previewWindow();
    }
    std::string previewStatus() {
        return testing::WindowDriver(preview())
            .control<QLabel>("previewSource")
            .text()
            .toStdString();
    }
};

enum class Ending { DoubleClick, Enter, RightButton, Escape };

// One way to end a path, and whether the points clicked so far become a path or are dropped.
struct EndingRow {
    const char* name;
    Ending ending;
    bool keeps;
};

class PathEnding : public GroundToolsTest, public ::testing::WithParamInterface<EndingRow> {};

TEST_P(PathEnding, ClicksAddPointsAndTheEndIsOneStep) {
    driver().click("Command3");
    view();
    choosePath("6");
    EXPECT_EQ(dialogs.prompts.back().prompt, "Path width, in map cells:");
    EXPECT_EQ(tools().pathWidthAction()->text(), "Path &Width… (6)");
    QLabel& hint =
        testing::WindowDriver(form->mapActions().showMapView()).control<QLabel>("toolHint");
    EXPECT_EQ(hint.text(),
              "Path: a click adds a point; a double click, Enter or the right button ends it");
    const std::vector<QPoint> clicks{{50, 60}, {150, 80}, {200, 200}};
    // Until the path is ended its points stay in pathInProgress() and marks() has no path, which
    // the two checks after the loop pin down.
    for (const QPoint& at : clicks) clickView(at);
    ASSERT_EQ(tools().pathInProgress().size(), 3u);
    EXPECT_TRUE(tools().marks().paths.empty());
    switch (GetParam().ending) {
        case Ending::DoubleClick:
            // The double click and the right click land on the last point again. The size check
            // further down still wants three points, so the ending click must not add a fourth.
            QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, clicks.back());
            break;
        case Ending::Enter:
            QTest::keyClick(&view(), Qt::Key_Return);
            break;
        case Ending::RightButton:
            clickView(clicks.back(), Qt::RightButton);
            break;
        case Ending::Escape:
            QTest::keyClick(&view(), Qt::Key_Escape);
            break;
    }
    EXPECT_TRUE(tools().pathInProgress().empty());
    // A dropped path leaves no mark, so the undo and drawing checks below do not apply to it.
    if (!GetParam().keeps) {
        EXPECT_TRUE(tools().marks().paths.empty());
        EXPECT_EQ(marksEntry(), "C&learings and Paths… (none)");
        return;
    }
    ASSERT_EQ(tools().marks().paths.size(), 1u);
    const std::vector<GroundPoint>& points = tools().marks().paths[0].points;
    ASSERT_EQ(points.size(), clicks.size());
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        // Compared exactly, with no tolerance: the tool has to store the same unrounded value that
        // mapAt computes, not a point snapped to a cell.
        EXPECT_EQ(points[k].x, mapAt(clicks[k]).x) << k;
        EXPECT_EQ(points[k].y, mapAt(clicks[k]).y) << k;
    }
    EXPECT_EQ(marksEntry(), "C&learings and Paths… (1 path 6 wide)");
    // The brush stamped nothing under the tool's clicks.
    EXPECT_EQ(form->heightMap().heightAt(static_cast<std::int32_t>(points[0].x),
                                         static_cast<std::int32_t>(points[0].y)),
              0);

    // A single undo has to remove all three points together, and a single redo has to bring them
    // back; a step for each click would leave a shorter path here.
    form->mapActions().undoAction()->trigger();
    EXPECT_TRUE(tools().marks().paths.empty());
    EXPECT_EQ(marksEntry(), "C&learings and Paths… (none)");
    form->mapActions().redoAction()->trigger();
    ASSERT_EQ(tools().marks().paths.size(), 1u);
    EXPECT_EQ(tools().marks().paths[0].points.size(), clicks.size());
    EXPECT_EQ(marksEntry(), "C&learings and Paths… (1 path 6 wide)");
    // Drawn over the map: a brown band through its points.
    const QColor onPath = viewport()->grab().toImage().pixelColor(clicks[1]);
    EXPECT_GT(onPath.red() - onPath.blue(), 30) << onPath.name().toStdString();
    EXPECT_THAT(dialogs.failures, IsEmpty());
}

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PathEnding,
                         ::testing::Values(EndingRow{"DoubleClick", Ending::DoubleClick, true},
                                           EndingRow{"Enter", Ending::Enter, true},
                                           EndingRow{"RightButton", Ending::RightButton, true},
                                           EndingRow{"EscapeDropsIt", Ending::Escape, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroundToolsTest, ADraggedClearingKeepsTheWindowsRunOutAndThePreviewShowsIt) {
    driver().click("Command3");  // 501 × 501 cells
    driver().setText("txtMax", QStringLiteral("2000"));
    view();
    tools().clearingAction()->trigger();
    EXPECT_EQ(tools().tool(), GroundTools::Tool::Clearing);
    const QPoint centre(160, 150);
    const QPoint edge(230, 150);
    // Pressed at the centre and released at the rim, 70 pixels to the right. No answer is queued
    // for this, because a drag sets the radius itself, unlike the plain click in ClickedClearing.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(viewport(), QPoint(200, 150));
    QTest::mouseMove(viewport(), edge);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    ASSERT_EQ(tools().marks().clearings.size(), 1u);
    // A copy, so the later checks compare against the clearing as it was before the run.
    const Clearing clearing = tools().marks().clearings[0];
    const GroundPoint at = mapAt(centre);
    EXPECT_EQ(clearing.x, at.x);
    EXPECT_EQ(clearing.y, at.y);
    EXPECT_DOUBLE_EQ(clearing.radius, std::hypot(mapAt(edge).x - at.x, mapAt(edge).y - at.y));
    // Makes the empty circle below mean something: a radius of 40 covers about 5027 of some 251000
    // cells, or 2 %, so 2000 evenly spread objects would put about 40 inside it.
    EXPECT_GT(clearing.radius, 40);
    EXPECT_EQ(marksEntry(), "C&learings and Paths… (1 clearing)");

    dialogs.answers.push_back("1");  // the multiplier
    driver().click("Command2");
    ASSERT_THAT(dialogs.failures, IsEmpty());
    const std::string status = previewStatus();
    const TopView& top = *preview().canvas().topView();
    ASSERT_EQ(top.size(), 2000u);
    std::size_t inside = 0;
    for (const RunObject& o : top.records().objects)
        if (std::hypot(o.x - clearing.x, o.y - clearing.y) < clearing.radius) ++inside;
    EXPECT_EQ(inside, 0u);
    // The preview draws the run's clearing and tells what share of places it sent back.
    ASSERT_EQ(top.marks().clearings.size(), 1u);
    EXPECT_EQ(top.marks().clearings[0].radius, clearing.radius);
    // Drawn over the ground: tinted at its centre, grey far from it.
    PreviewCanvas& canvas = preview().canvas();
    const QImage shown = canvas.grab().toImage();
    const auto pixel = [&](double x, double y) {
        return shown.pixelColor(static_cast<int>(canvas.view().screenX(x)),
                                static_cast<int>(canvas.view().screenY(y)));
    };
    const QColor middle = pixel(clearing.x, clearing.y);
    EXPECT_GT(middle.red() - middle.blue(), 20) << middle.name().toStdString();
    // Two radii along both axes is about 2.8 radii from the centre, well outside the circle, so
    // equal red and blue show that the tint stops at the clearing.
    const QColor corner = pixel(clearing.x + 2 * clearing.radius, clearing.y + 2 * clearing.radius);
    EXPECT_EQ(corner.red(), corner.blue()) << corner.name().toStdString();
    // The regular expression must match the whole text. The share and the count vary with the run,
    // so only their form is checked: one decimal for the share, a whole number for the places.
    EXPECT_THAT(status, ::testing::MatchesRegex("2000 objects, the map window's Text1; "
                                                "[0-9]+\\.[0-9] % of [0-9]+ places drawn were "
                                                "drawn again"));
}

// An answer and its outcome. An empty failure means that no message may appear, which is how
// Cancel differs from a bad number: neither leaves a clearing, but only the bad number is
// reported.
struct RadiusRow {
    const char* name;
    const char* answer;
    double radius;  // 0: no clearing
    const char* failure;
};

class ClickedClearing : public GroundToolsTest, public ::testing::WithParamInterface<RadiusRow> {};

TEST_P(ClickedClearing, AsksForTheRadius) {
    driver().click("Command3");
    view();
    tools().clearingAction()->trigger();
    dialogs.answers.push_back(GetParam().answer);
    // Press and release at one point, with no move between them, so there is no distance to take
    // as the radius and the tool has to ask.
    clickView({100, 100});
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, "Clearing radius, in map cells:");
    EXPECT_EQ(dialogs.prompts[0].defaultText, "10");
    if (GetParam().radius > 0) {
        ASSERT_EQ(tools().marks().clearings.size(), 1u);
        EXPECT_EQ(tools().marks().clearings[0].radius, GetParam().radius);
        EXPECT_EQ(tools().marks().clearings[0].x, mapAt({100, 100}).x);
    } else {
        EXPECT_TRUE(tools().marks().empty());
    }
    // Tests the first character, so it is false for the empty string.
    if (*GetParam().failure)
        EXPECT_THAT(dialogs.failures, ::testing::ElementsAre(GetParam().failure));
    else
        EXPECT_THAT(dialogs.failures, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClickedClearing,
    ::testing::Values(RadiusRow{"ANumber", "25", 25, ""}, RadiusRow{"Cancel", "", 0, ""},
                      RadiusRow{"AWord", "abc", 0, "\"Clearing\": \"abc\" is not a number."},
                      RadiusRow{"Zero", "0", 0, "\"Clearing\": 0 is not a radius (more than 0)."},
                      RadiusRow{"Negative", "-4", 0,
                                "\"Clearing\": -4 is not a radius (more than 0)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroundToolsTest, APathToolWithoutAWidthStaysTheBrush) {
    driver().click("Command3");
    // Cancel, a number out of range and a word. Only the last two are reported, so three attempts
    // give two messages, in this order. choosePath() is not used since it asserts that the tool
    // was picked.
    for (const char* answer : {"", "0", "wide"}) {
        dialogs.answers.push_back(answer);
        tools().pathAction()->trigger();
        EXPECT_EQ(tools().tool(), GroundTools::Tool::Brush) << answer;
        EXPECT_TRUE(tools().brushAction()->isChecked()) << answer;
    }
    EXPECT_THAT(dialogs.failures,
                ::testing::ElementsAre("\"Path width\": 0 is not a width (more than 0).",
                                       "\"Path width\": \"wide\" is not a number."));
    EXPECT_EQ(tools().pathWidthAction()->text(), "Path &Width…");
    EXPECT_EQ(tools().marks().pathWidth, 0);
}

TEST_F(GroundToolsTest, PaintingDensityAndDrawingMarksExcludeEachOther) {
    driver().click("Command3");
    QAction* paint = form->density().paintAction();
    // setChecked() emits toggled but not triggered, so the switch has to work when the state
    // changes from code, not only when the user picks the menu entry. Both directions are tried:
    // the clearing tool turns painting off, then painting puts the tool back to the brush.
    paint->setChecked(true);
    tools().clearingAction()->trigger();
    EXPECT_EQ(tools().tool(), GroundTools::Tool::Clearing);
    EXPECT_FALSE(paint->isChecked());
    paint->setChecked(true);
    EXPECT_EQ(tools().tool(), GroundTools::Tool::Brush);
    EXPECT_TRUE(tools().brushAction()->isChecked());
    paint->setChecked(false);
}

TEST_F(GroundToolsTest, TheyAreKeptOverARestartAndRemovedAsOneStep) {
    driver().click("Command3");
    view();
    tools().clearingAction()->trigger();
    // Used up by the click on the next line, before choosePath() queues its own answer; swapping
    // the two would hand the radius to the width prompt.
    dialogs.answers.push_back("12.5");
    clickView({100, 100});
    choosePath("3");
    clickView({120, 40});
    clickView({300, 300});
    QTest::keyClick(&view(), Qt::Key_Return);
    // A copy and not a reference, because restart() destroys the tools that hold the original.
    const GroundMarks drawn = tools().marks();
    ASSERT_EQ(drawn.clearings.size(), 1u);
    ASSERT_EQ(drawn.paths.size(), 1u);
    const QString entry = "C&learings and Paths… (1 clearing, 1 path 3 wide)";
    EXPECT_EQ(marksEntry(), entry);

    restart();
    EXPECT_EQ(tools().marks(), drawn);
    EXPECT_EQ(marksEntry(), entry);
    // The marks come back but the chosen tool does not: a new session starts with the brush.
    EXPECT_EQ(tools().tool(), GroundTools::Tool::Brush);
    const PlacementOptions options = form->runPlacement();
    EXPECT_EQ(options.clearings.size(), 1u);
    EXPECT_EQ(options.paths.size(), 1u);
    EXPECT_EQ(options.pathWidth, 3);

    // Clears the clearing and the path together, and the one undo below must restore both.
    tools().removeAction()->trigger();
    EXPECT_TRUE(tools().marks().empty());
    EXPECT_EQ(marksEntry(), "C&learings and Paths… (none)");
    EXPECT_FALSE(tools().removeAction()->isEnabled());
    form->mapActions().undoAction()->trigger();
    EXPECT_EQ(tools().marks(), drawn);
    // Takes the marks away again before the second restart, which then shows that an emptied set
    // is kept as empty and the old marks do not return.
    form->mapActions().redoAction()->trigger();
    restart();
    EXPECT_TRUE(tools().marks().empty());
    // Removing the marks leaves the path width at 3. The next check shows that a width with no
    // path to apply to does not switch placement on.
    EXPECT_EQ(tools().marks().pathWidth, 3);
    EXPECT_TRUE(form->runPlacement().isOff());
    EXPECT_THAT(dialogs.failures, IsEmpty());
}

TEST_F(GroundToolsTest, ThePreviewTintsThePaintedLayerTheRunGrewOn) {
    driver().setText("Text5", QStringLiteral("99"));
    driver().setText("Text6", QStringLiteral("99"));
    driver().click("Command3");  // 100 × 100 cells
    QTemporaryDir dir;
    QImage image(100, 100, QImage::Format_Grayscale8);
    // Columns 0 to 49 are black and 50 to 99 white. The image has the map's own size, 100 × 100.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) image.scanLine(y)[x] = x < 50 ? 0 : 255;
    OneFile file;
    file.path = dir.filePath(QStringLiteral("half.png")).toStdString();
    ASSERT_TRUE(image.save(QString::fromStdString(file.path), "PNG"));
    form->mapActions().setFileDialogs(&file);
    form->density().importAction()->trigger();
    // The file dialogs are a local of this test while the form lives until TearDown, so the
    // pointer is taken back once the import is done.
    form->mapActions().setFileDialogs(nullptr);
    driver().setText("txtMax", QStringLiteral("300"));
    dialogs.answers.push_back("1");
    driver().click("Command2");
    ASSERT_THAT(dialogs.failures, IsEmpty());
    const Ground& ground = preview().canvas().topView()->ground();
    ASSERT_EQ(ground.density.size(), ground.greys.size());
    EXPECT_EQ(ground.density.front(), 0);   // the layer's black left
    EXPECT_EQ(ground.density.back(), 255);  // and its white right
    // No clearing or path was drawn here, so the density layer alone is enough to make the status
    // report places drawn again.
    EXPECT_THAT(previewStatus(), ::testing::HasSubstr("places drawn were drawn again"));
}

TEST_F(GroundToolsTest, WithNoneTheRunAndThePreviewAreAsBefore) {
    // The golden run's map: 5 × 4 cells at height 10x + y.
    QTemporaryDir dir;
    QImage image(5, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) image.scanLine(y)[x] = static_cast<uchar>(10 * x + y);
    OneFile file;
    file.path = dir.filePath(QStringLiteral("hills.png")).toStdString();
    ASSERT_TRUE(image.save(QString::fromStdString(file.path), "PNG"));
    form->mapActions().setFileDialogs(&file);
    form->mapActions().importAction()->trigger();
    // The tools picked and put down again, a width chosen: still nothing on the ground.
    choosePath("6");
    tools().clearingAction()->trigger();
    tools().brushAction()->trigger();
    // A chosen width of 6 does not count as a mark, so the set is still empty.
    ASSERT_TRUE(tools().marks().empty());
    EXPECT_EQ(
        testing::WindowDriver(form->mapActions().showMapView()).control<QLabel>("toolHint").text(),
        "");
    EXPECT_TRUE(form->runPlacement().isOff());

    driver().setText("txtMax", QStringLiteral("3"));
    driver().click("Check2");
    dialogs.answers.push_back("5");
    driver().click("Command2");
    ASSERT_THAT(dialogs.failures, IsEmpty());
    // The whole scene text has to equal the stored one, so picking and leaving the tools may not
    // change anything in the run's output.
    EXPECT_EQ(form->sceneText(), testing::golden::kMapSmallSeededRun);
    // With placement off the status ends after the source, without the part about places drawn
    // again that the clearing test expects.
    EXPECT_EQ(previewStatus(), "3 objects, the map window's Text1");
    EXPECT_TRUE(preview().canvas().topView()->marks().empty());
    form->mapActions().setFileDialogs(nullptr);
}

}  // namespace
}  // namespace quillow
