// SPDX-License-Identifier: MIT
// The 3-D view. Qt's offscreen platform has no OpenGL on most systems: there the menu entry
// must say why and the drawing tests skip; ctest runs them again under Xvfb (QT_QPA_PLATFORM=xcb),
// where Mesa's software renderer draws.
#include "ui/view3dwindow.h"

#include "core/placement.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/placementactions.h"
#include "ui/previewwindow.h"
#include "ui/quillowapp.h"
#include "ui/view3dcanvas.h"
#include "view3d/camera.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body, before the first use of canvas, which stays null without OpenGL. The do-while makes the
// macro a single statement that takes a semicolon.
#define REQUIRE_OPENGL()                                                 \
    do {                                                                 \
        if (!View3DWindow::openGLProblem().isEmpty())                    \
            GTEST_SKIP() << View3DWindow::openGLProblem().toStdString(); \
    } while (false)

// Matches the object name rather than the text, because the text of the 3-D entry changes when
// OpenGL is unavailable. It looks at the menu's own actions, not those of submenus, and gives
// nullptr when none matches.
QAction* actionOf(QMenu* menu, const char* name) {
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

// The canvas alone, with a scene made by hand.
class CanvasTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    // Without OpenGL this returns early and leaves canvas null; REQUIRE_OPENGL in the test body
    // then does the skipping. If the window is never exposed, the failed ASSERT keeps googletest
    // from running the body at all.
    void SetUp() override {
        QSettings().clear();
        if (!View3DWindow::openGLProblem().isEmpty()) return;
        canvas = std::make_unique<View3DCanvas>();
        canvas->resize(kWidth, kHeight);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }
    void TearDown() override { QSettings().clear(); }

    // One stand-in, its foot at `foot`, `height` tall, turned by `q`.
    static std::shared_ptr<const view3d::StandIns> oneTree(view3d::Vec3 foot, double height,
                                                           Orientation q = {}) {
        auto s = std::make_shared<view3d::StandIns>();
        view3d::StandIn tree;
        tree.x = static_cast<float>(foot.x);
        tree.y = static_cast<float>(foot.y);
        tree.z = static_cast<float>(foot.z);
        tree.height = static_cast<float>(height);
        const float parts[4] = {q.x, q.y, q.z, q.w};
        // Each quaternion part in -1..1 is stored as a 16-bit integer scaled by 32767: 1 becomes
        // 32767 and 0.5 becomes 16384, as lround rounds 16383.5 away from zero.
        for (int k = 0; k < 4; ++k)
            tree.rotation[k] = static_cast<std::int16_t>(std::lround(parts[k] * 32767));
        tree.colour[0] = 200;
        tree.colour[1] = 40;
        tree.colour[2] = 40;
        s->items = {tree};
        // One cell holding one item: the two entries are the start and the end of the cell's range
        // in items.
        s->cellStart = {0, 1};
        s->cellColumns = s->cellRows = 1;
        view3d::Box3 box;
        box.add(foot);
        // The top is taken along the turned up axis, so the bounds of a leaning tree follow its
        // tip. They cover the line from foot to tip, not the width of the crown.
        box.add(foot + view3d::upOf(q) * height);
        s->cellBounds = {box};
        s->bounds = box;
        s->unitHeight = height;
        return s;
    }
    // A ridge along z: height 10 - |x| / 2, from -20 to 20 both ways.
    static scene::TerrainGrid ridge() {
        // Gives 41 x 41 points a unit apart; the height is 10 at x = 0 and 0 at x = -20 and 20.
        scene::TerrainGrid g;
        for (int k = -20; k <= 20; ++k) {
            g.xs.push_back(k);
            g.ys.push_back(k);
        }
        // Heights are stored with x as the outer index and y as the inner one, so point (i, j) is
        // at i * ys.size() + j. Swapping the loops would turn the ridge to run along x.
        for (const double x : g.xs)
            for (std::size_t j = 0; j < g.ys.size(); ++j) g.heights.push_back(10 - std::abs(x) / 2);
        return g;
    }
    // Looking along -z from the side, level, at `target`.
    static view3d::Camera sideView(view3d::Vec3 target, double distance) {
        view3d::Camera c;
        c.setTarget(target);
        c.setDistance(distance);
        c.setAngles(0, 0);
        return c;
    }
    // Predicts where the canvas should draw a world point, using the canvas's current camera, so
    // it must be called after setCamera. Normalised coordinates run from -1 to 1 with y upwards
    // while image rows run downwards, hence 1 - ndc.y: (0, 0) becomes pixel (160, 120) and (1, 1)
    // becomes (320, 0).
    QPointF pixelOf(view3d::Vec3 p) const {
        const view3d::Camera& c = canvas->camera();
        const view3d::Vec3 ndc =
            (c.projection(double(kWidth) / kHeight, 100) * c.view()).transformPoint(p);
        return {(ndc.x + 1) / 2 * kWidth, (1 - ndc.y) / 2 * kHeight};
    }
    // The background colour, with a tolerance of 3 in each channel. A pixel further off in one
    // channel counts as ground or tree.
    static bool isSky(QRgb pixel) {
        return std::abs(qRed(pixel) - 168) <= 3 && std::abs(qGreen(pixel) - 199) <= 3 &&
               std::abs(qBlue(pixel) - 230) <= 3;
    }
    // The first row from the top of `column` that is not sky; the height without one.
    static int topOf(const QImage& image, int column) {
        // The height returned for an all-sky column is larger than a real row, so such a column
        // loses a search for the smallest row.
        for (int y = 0; y < image.height(); ++y)
            if (!isSky(image.pixel(column, y))) return y;
        return image.height();
    }

    // Made only where OpenGL can be had.
    std::unique_ptr<View3DCanvas> canvas;
};

// The tree's foot is on the crest at y = 10 and it is 6 tall, so its tip is at y = 16. The rows
// are compared with pixelOf to within 2 pixels, which checks the drawing against the camera's own
// matrices.
TEST_F(CanvasTest, ATreeOnAHillSeenFromTheSideStandsAtTheExpectedRows) {
    REQUIRE_OPENGL();
    canvas->setGround(ridge());
    canvas->setStandIns(oneTree({0, 10, 0}, 6));
    canvas->setCamera(sideView({0, 9, 0}, 60));
    const QImage image = canvas->grabFramebuffer();
    // pixelOf works in kWidth x kHeight pixels; a framebuffer scaled by a device pixel ratio would
    // put the expected rows and columns elsewhere.
    ASSERT_EQ(image.width(), kWidth);
    const int middle = kWidth / 2;
    // The tree's top, then the ridge's skyline beside it: 10 - |x| / 2 high.
    EXPECT_NEAR(topOf(image, middle), pixelOf({0, 16, 0}).y(), 2);
    for (const double x : {-12.0, 6.0, 14.0}) {
        // The skyline is at the near edge, z = 20. Along one pixel column |x| grows with the
        // distance, so the ridge falls away behind that edge. For x = -12 the height there is 4,
        // for 6 it is 7 and for 14 it is 3.
        const QPointF at = pixelOf({x, 10 - std::abs(x) / 2, 20});
        EXPECT_NEAR(topOf(image, static_cast<int>(at.x())), at.y(), 2) << x;
    }
    // The crown is the tree's colour, red more than green.
    const QRgb crown = image.pixel(middle, static_cast<int>(pixelOf({0, 14, 0}).y()));
    // The tree was given red 200 and green 40. Asking for a gap of just 40 leaves room for shading
    // to darken both.
    EXPECT_GT(qRed(crown), qGreen(crown) + 40);
    EXPECT_THAT(canvas->detailText().toStdString(), HasSubstr("1 objects, each as a tree"));
}

struct LeanCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
    // must differ between cases.
    const char* name;
    double axis;  // the lean's axis, degrees from x towards z
    int side;     // where the top goes on the screen: -1 left, 0 above the foot, 1 right
};

class LeaningTree : public CanvasTest, public ::testing::WithParamInterface<LeanCase> {};

// Compares the drawn tip with the projection of upOf(q), then checks the side separately. Without
// the second check, a sign error shared by upOf and the drawing would move both the same way and
// go unnoticed.
TEST_P(LeaningTree, LeansTheWayItsOrientationTurnsItsUpAxis) {
    REQUIRE_OPENGL();
    const LeanCase c = GetParam();
    // The axis is measured from x towards z, so -90 is the -z axis, and turning the up axis about
    // it tips the tree towards +x. A lean of 30 degrees puts the tip of a tree 10 tall at about x
    // = 5, y = 8.7. The upright case uses the default orientation instead.
    const Orientation q = c.side == 0 ? Orientation{} : orientationFor(0, 30, c.axis);
    scene::TerrainGrid flat;
    flat.xs = {-30, 30};
    flat.ys = {-30, 30};
    flat.heights = {0, 0, 0, 0};
    canvas->setGround(flat);
    canvas->setStandIns(oneTree({0, 0, 0}, 10, q));
    canvas->setCamera(sideView({0, 5, 0}, 40));
    const QImage image = canvas->grabFramebuffer();
    // The highest pixel that is not sky is the tree's top.
    int topRow = kHeight, topColumn = -1;
    // The level camera is 5 above the flat ground, so the ground stays in the lower half of the
    // image and cannot beat the tip. With nothing drawn topColumn stays -1 and the comparison
    // below fails. On a tie the leftmost column is kept.
    for (int x = 0; x < kWidth; ++x)
        if (const int y = topOf(image, x); y < topRow) {
            topRow = y;
            topColumn = x;
        }
    // The foot is at the origin, so the up axis times the height is already the tip's world
    // position.
    const QPointF expected = pixelOf(view3d::upOf(q) * 10);
    EXPECT_NEAR(topColumn, expected.x(), 3);
    EXPECT_NEAR(topRow, expected.y(), 3);
    const double middle = kWidth / 2.0;
    if (c.side > 0) {
        // 20 pixels is well beyond the 3 pixels allowed above, so a tree leaning the wrong way or
        // not at all cannot pass.
        EXPECT_GT(topColumn, middle + 20);
    } else if (c.side < 0) {
        EXPECT_LT(topColumn, middle - 20);
    } else {
        EXPECT_NEAR(topColumn, middle, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Leans, LeaningTree,
                         ::testing::Values(LeanCase{"upright", 0, 0},
                                           LeanCase{"towards_plus_x", -90, 1},
                                           LeanCase{"towards_minus_x", 90, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, TheMouseOrbitsPansAndZoomsAsInAModeller) {
    REQUIRE_OPENGL();
    canvas->setGround(ridge());
    canvas->setStandIns(oneTree({0, 10, 0}, 6));
    canvas->setCamera(sideView({0, 9, 0}, 60));
    // A move event has no button of its own, so Qt::NoButton comes first and the held button goes
    // in the set of pressed buttons, which is what tells a drag from a hover. sendEvent delivers
    // it at once, between press and release.
    const auto drag = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from,
                          QPoint to) {
        QTest::mousePress(canvas.get(), button, modifiers, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)),
                         Qt::NoButton, button, modifiers);
        QApplication::sendEvent(canvas.get(), &move);
        QTest::mouseRelease(canvas.get(), button, modifiers, to);
    };
    drag(Qt::LeftButton, Qt::NoModifier, {100, 100}, {150, 110});
    // The camera started at angles 0 and 0. Dragging 50 pixels right lowers the yaw and 10 pixels
    // down raises the pitch.
    EXPECT_NEAR(canvas->camera().yaw(), -50 * view3d::Camera::kDegreesPerPixel, 1e-9);
    EXPECT_NEAR(canvas->camera().pitch(), 10 * view3d::Camera::kDegreesPerPixel, 1e-9);
    const view3d::Vec3 before = canvas->camera().target();
    drag(Qt::LeftButton, Qt::ShiftModifier, {100, 100}, {130, 100});
    EXPECT_GT((canvas->camera().target() - before).length(), 1);
    const view3d::Vec3 panned = canvas->camera().target();
    // The middle button drags the same 30 pixels back, so the target returns to where it was
    // before the Shift drag only if both gestures pan by the same scale.
    drag(Qt::MiddleButton, Qt::NoModifier, {130, 100}, {100, 100});
    EXPECT_NEAR((canvas->camera().target() - before).length(), 0, 1e-9);
    EXPECT_GT((panned - before).length(), 1);

    const double distance = canvas->camera().distance();
    const QPointF at(40, 30);
    // An angle delta of 120 is one notch of an ordinary wheel. One notch forward divides the
    // distance by 1.2, so 60 becomes 50.
    QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &wheel);
    EXPECT_NEAR(canvas->camera().distance(), distance / 1.2, 1e-9);

    // Home frames everything; walking stands at eye height on the ridge's top.
    QTest::keyClick(canvas.get(), Qt::Key_Home);
    // The ridge and the tree are both symmetric about x = 0, so the middle of the scene has x = 0
    // whatever the earlier drags and the zoom did to the target.
    EXPECT_NEAR(canvas->camera().target().x, 0, 1e-9);
    canvas->setWalking(true);
    // 10 is the height of the crest and 6 the unitHeight set by oneTree; the eye stands half of
    // that above the ground, at 13.
    EXPECT_NEAR(canvas->camera().eye().y, 10 + 6 * 0.5, 0.5);
    QTest::keyClick(canvas.get(), Qt::Key_Up);
    EXPECT_TRUE(canvas->walking());
}

// The whole program: the menu entries, following runs and presses, the camera kept.
class View3DAppTest : public ::testing::Test {
  protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override {
        // The app holds a pointer to dialogs, which is declared after it and so would be destroyed
        // first; resetting here ends the app while dialogs still exists. It also comes before the
        // clearing, so settings written while closing do not reach the next test.
        app.reset();
        QSettings().clear();
    }

    void start() {
        // The scripted dialogs must be in place before the program starts.
        app->setDialogs(&dialogs);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    }
    // A 50 x 50 map, flat, and a run of five objects on it.
    void mapRun() {
        // Needs start() first. The map window has to be shown before mapWindow() can be
        // dereferenced, the size typed before Command3, and the answer queued before Command2,
        // whose click uses it.
        app->showMapWindow();
        Form2& map = *app->mapWindow();
        testing::WindowDriver driver(map);
        driver.type("Text5", QStringLiteral("50"));
        driver.type("Text6", QStringLiteral("50"));
        driver.click("Command3");
        driver.type("txtMax", QStringLiteral("5"));
        dialogs.answers = {"1"};
        driver.click("Command2");
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    }

    std::unique_ptr<QuillowApp> app = std::make_unique<QuillowApp>([] { return 42u; });
    testing::ScriptedDialogs dialogs;
};

TEST_F(View3DAppTest, BothWindowsHaveTheEntryAndWithoutOpenGLItSaysWhy) {
    start();
    app->showMapWindow();
    const auto menus = {app->mainWindow().viewMenu(), app->mapWindow()->viewMenu()};
    // The entries learn whether OpenGL can be had as their menu opens.
    for (QMenu* menu : menus) {
        ASSERT_NE(actionOf(menu, "action3DView"), nullptr);
        EXPECT_EQ(actionOf(menu, "action3DView")->text(), "&3-D View");
    }
    for (QMenu* menu : menus) {
        QAction* action = actionOf(menu, "action3DView");
        // Emitting the signal runs what is connected to it without opening a popup menu.
        emit menu->aboutToShow();
        // The answer picks the branch, so the test is meaningful on platforms with and without
        // OpenGL.
        const QString problem = View3DWindow::openGLProblem();
        if (problem.isEmpty()) {
            EXPECT_EQ(action->text(), "&3-D View");
            EXPECT_TRUE(action->isEnabled());
        } else {
            EXPECT_EQ(action->text(), "&3-D View (unavailable: " + problem + ")");
            EXPECT_FALSE(action->isEnabled());
            EXPECT_EQ(action->toolTip(), problem);
            // Nothing else changes: no window, and the preview still works.
            app->showView3d();
            EXPECT_EQ(app->view3dWindow(), nullptr);
        }
    }
    app->mainWindow().placement().previewAction()->trigger();
    EXPECT_NE(app->previewWindow(), nullptr);
}

TEST_F(View3DAppTest, FollowsEveryRunAndThePressesOnTheMap) {
    REQUIRE_OPENGL();
    start();
    mapRun();
    app->mapWindow()->placement().view3dAction()->trigger();
    View3DWindow* window = app->view3dWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    View3DCanvas& canvas = window->canvas();
    ASSERT_NE(canvas.standIns(), nullptr);
    EXPECT_EQ(canvas.standIns()->size(), 5u);
    EXPECT_THAT(testing::WindowDriver(*window).control<QLabel>("view3dSource").text().toStdString(),
                HasSubstr("5 objects, the map window's Text1"));

    // Straight down on the middle of the map.
    view3d::Camera above;
    // The middle of the 50 x 50 map. A pitch of 89 is the steepest the camera allows, as its own
    // tests show.
    above.setTarget({25, 0, 25});
    above.setDistance(120);
    above.setAngles(0, 89);
    canvas.setCamera(above);
    // Grabs a new frame at each call, so a change to the ground shows in the next reading. It
    // projects with the canvas's size but scales by the image's, which also holds when the two
    // differ by a device pixel ratio.
    const auto groundPixel = [&] {
        const QImage image = canvas.grabFramebuffer();
        const view3d::Vec3 ndc =
            (above.projection(double(canvas.width()) / canvas.height(), 100) * above.view())
                .transformPoint({25.5, 0, 25.5});
        return image.pixel(static_cast<int>((ndc.x + 1) / 2 * image.width()),
                           static_cast<int>((1 - ndc.y) / 2 * image.height()));
    };
    const QRgb before = groundPixel();
    // A press raises the cells around (25, 25): the ground there changes at the next frame.
    testing::WindowDriver map(*app->mapWindow());
    map.type("txtAlt", QStringLiteral("30"));
    map.type("txtRad", QStringLiteral("80"));
    app->mapWindow()->pressPicture(255, 255);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    const QRgb after = groundPixel();
    EXPECT_NE(before, after);

    // The next run of the main window shows at once.
    testing::WindowDriver(app->mainWindow()).type("Text2", QStringLiteral("7"));
    // The reply must be queued before the click, since the run asks while the click is being
    // handled.
    dialogs.yesNo.push_back(false);
    testing::WindowDriver(app->mainWindow()).click("Command1");
    // The main window makes one object more than the number typed: 7 gives 8, just as 1999 gives
    // 2000 blocks in the test of Text1. The map window's 5 gave exactly 5.
    EXPECT_EQ(canvas.standIns()->size(), 8u);
}

TEST_F(View3DAppTest, TheCameraIsKeptForTheNextStart) {
    REQUIRE_OPENGL();
    start();
    mapRun();
    app->showView3d();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->view3dWindow()));
    View3DCanvas& canvas = app->view3dWindow()->canvas();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, {100, 100});
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 100), canvas.mapToGlobal(QPointF(160, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, {160, 100});

    // Walk and Home are buttons too; a walk is kept as well.
    testing::WindowDriver window(*app->view3dWindow());
    window.click("walk");
    EXPECT_TRUE(canvas.walking());
    EXPECT_TRUE(window.checked("walk"));
    window.click("home");
    EXPECT_FALSE(canvas.walking());
    EXPECT_FALSE(window.checked("walk"));
    // Home ends the walk and reframes but leaves the heading alone, so the 60 pixel drag is still
    // visible in the yaw.
    EXPECT_EQ(canvas.camera().yaw(),
              view3d::Camera().yaw() - 60 * view3d::Camera::kDegreesPerPixel);
    // Walks again so that the state kept is a walking camera; the text must be taken before the
    // app is destroyed.
    window.click("walk");
    const std::string kept = canvas.camera().save();

    // The old app must be gone before the new one is built. Assigning directly would construct the
    // second while the first was still alive and had not finished saving.
    app.reset();
    app = std::make_unique<QuillowApp>([] { return 42u; });
    start();
    mapRun();
    app->showView3d();
    // Comparing the saved texts covers all that save() writes in one step, not just the angles.
    EXPECT_EQ(app->view3dWindow()->canvas().camera().save(), kept);
    EXPECT_TRUE(testing::WindowDriver(*app->view3dWindow()).checked("walk"));
    EXPECT_THAT(testing::WindowDriver(*app->view3dWindow())
                    .control<QLabel>("view3dDetail")
                    .text()
                    .toStdString(),
                HasSubstr("5 objects"));
}

}  // namespace
}  // namespace quillow
