// SPDX-License-Identifier: MIT
#include "view3d/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillow::view3d {
namespace {

// Where a world point lands in a width x height view, in pixels from the top left.
std::pair<double, double> pixelOf(const Camera& camera, Vec3 p, int width, int height) {
    // The view matrix is applied first and the projection second, so it stands on the right. The
    // cast keeps the aspect ratio from being an integer division.
    const Mat4 m = camera.projection(double(width) / height, 100) * camera.view();
    const Vec3 ndc = m.transformPoint(p);
    // Maps -1..1 to pixels and flips y, because rows count downwards: the centre of a 200 x 100
    // view is (100, 50).
    return {(ndc.x + 1) / 2 * width, (1 - ndc.y) / 2 * height};
}

// With both angles 0 the eye is the target moved by the distance along +z: 3 + 10 = 13. The target
// itself must land in the middle of the view.
TEST(Camera, LooksAtItsTargetFromItsDistance) {
    Camera camera;
    camera.setTarget({1, 2, 3});
    camera.setDistance(10);
    camera.setAngles(0, 0);
    // Heading 0 and level: the eye on +z of the target, looking along -z.
    EXPECT_NEAR(camera.eye().x, 1, 1e-12);
    EXPECT_NEAR(camera.eye().y, 2, 1e-12);
    EXPECT_NEAR(camera.eye().z, 13, 1e-12);
    const auto [px, py] = pixelOf(camera, {1, 2, 3}, 200, 100);
    EXPECT_NEAR(px, 100, 1e-9);
    EXPECT_NEAR(py, 50, 1e-9);
    // Up in the world is up on the screen, x to the right.
    EXPECT_LT(pixelOf(camera, {1, 3, 3}, 200, 100).second, 50);
    EXPECT_GT(pixelOf(camera, {2, 2, 3}, 200, 100).first, 100);
}

struct ZoomCase {
    const char* name;
    double px;
    double py;
    // Divides the distance: 1.25 brings 50 down to 40, and 0.8 moves it out to 62.5.
    double factor;
};

class ZoomTowardThePointer : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomTowardThePointer, KeepsThePointUnderThePointerAtTheTargetsDepth) {
    const ZoomCase c = GetParam();
    Camera camera;
    camera.setTarget({5, 0, -5});
    camera.setDistance(50);
    camera.setAngles(35, 40);
    const Vec3 ray = camera.rayThrough(c.px, c.py, 400, 300);
    // Stretches the ray until its depth along the view direction equals the distance, which puts
    // the point on the plane through the target facing the camera. If the ray has length 1 and the
    // dot product is 0.8, it is stretched to 62.5 for a depth of 50. This must be computed before
    // zooming, which changes the eye and the distance.
    const Vec3 under = camera.eye() + ray * (camera.distance() / dot(ray, camera.forward()));
    camera.zoomToward(c.px, c.py, 400, 300, c.factor);
    EXPECT_NEAR(camera.distance(), 50 / c.factor, 1e-9);
    const auto [x, y] = pixelOf(camera, under, 400, 300);
    EXPECT_NEAR(x, c.px, 1e-6);
    EXPECT_NEAR(y, c.py, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomTowardThePointer,
                         ::testing::Values(ZoomCase{"in_at_the_middle", 200, 150, 1.25},
                                           ZoomCase{"in_at_a_corner", 10, 290, 1.25},
                                           ZoomCase{"out_off_centre", 300, 40, 0.8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The old target starts in the middle, (200, 150), and must end at (230, 138) after a pan of 30
// right and 12 up. It is copied first because pan moves the camera's target. The 300 passed to pan
// is the height of the view used for the projection.
TEST(Camera, PanMovesThePointUnderThePointerWithIt) {
    Camera camera;
    camera.setDistance(20);
    camera.setAngles(-60, 25);
    const Vec3 target = camera.target();
    camera.pan(30, -12, 300);
    const auto [x, y] = pixelOf(camera, target, 400, 300);
    EXPECT_NEAR(x, 200 + 30, 1e-6);
    EXPECT_NEAR(y, 150 - 12, 1e-6);
}

TEST(Camera, OrbitTurnsAboutTheTargetAndStopsShortOfStraightDown) {
    Camera camera;
    camera.setTarget({3, 4, 5});
    camera.setAngles(0, 0);
    camera.orbit(100, 0);
    // 100 pixels turn the camera by 40 degrees, 0.4 a pixel, and dragging right lowers the yaw.
    EXPECT_NEAR(camera.yaw(), -40, 1e-9);
    EXPECT_NEAR((camera.eye() - camera.target()).length(), camera.distance(), 1e-9);
    // Far more than a full turn, so the pitch has to stop at its limit of 89. At 90 the view
    // direction would be parallel to the world's up axis, which then could not fix which way is up
    // on the screen.
    camera.orbit(0, 10'000);
    EXPECT_EQ(camera.pitch(), 89);
    EXPECT_GT(camera.eye().y, camera.target().y);
}

TEST(Camera, FrameShowsTheWholeBox) {
    Box3 box;
    box.add({-100, 0, -50});
    box.add({300, 80, 250});
    // A view taller than wide, a square one and a wide one: the side that limits the framing
    // changes with the aspect ratio.
    for (const double aspect : {0.5, 1.0, 2.0}) {
        Camera camera;
        camera.setAngles(20, 30);
        camera.frame(box, aspect);
        const Mat4 m = camera.projection(aspect, box.radius()) * camera.view();
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner pick max or min for x, y and z: corner 5 is binary 101,
            // giving (300, 0, 250).
            const Vec3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                         corner & 4 ? box.max.z : box.min.z};
            const Vec3 ndc = m.transformPoint(p);
            EXPECT_LE(std::abs(ndc.x), 1) << aspect << " " << corner;
            EXPECT_LE(std::abs(ndc.y), 1) << aspect << " " << corner;
            // Depth is checked as well: the near and far planes that projection derives from the
            // radius must not cut off a corner.
            EXPECT_LE(std::abs(ndc.z), 1) << aspect << " " << corner;
        }
    }
}

TEST(Camera, WalkingKeepsTheEyeAtItsHeightOverTheGround) {
    Camera camera;
    camera.setTarget({10, 0, 10});
    camera.setAngles(90, 45);
    const auto hill = [](double x, double z) { return x * 0.5 + z * 0.25; };
    // Walking starts above the target's x and z, not at the old eye. The hill is 7.5 high at (10,
    // 10), so the eye goes to 9.2, and the pitch of 45 is levelled to 0.
    camera.startWalking(hill, 1.7);
    EXPECT_TRUE(camera.walking());
    EXPECT_NEAR(camera.eye().y, hill(10, 10) + 1.7, 1e-12);
    EXPECT_EQ(camera.pitch(), 0);
    // Heading 90 looks along -x.
    camera.walk(4, 0, hill, 1.7);
    EXPECT_NEAR(camera.eye().x, 6, 1e-9);
    EXPECT_NEAR(camera.eye().z, 10, 1e-9);
    // Four units along -x lead to x = 6, where the hill is 5.5 high, so the eye comes down to 7.2.
    EXPECT_NEAR(camera.eye().y, hill(6, 10) + 1.7, 1e-9);
    const Vec3 eye = camera.eye();
    // Leaving the walk must not make the picture jump: the eye stays where it was.
    camera.stopWalking();
    EXPECT_FALSE(camera.walking());
    EXPECT_NEAR((camera.eye() - eye).length(), 0, 1e-9);
}

TEST(Camera, SavedTextRestoresTheSameCamera) {
    Camera camera;
    // A third of a million has no short decimal form, so the exact comparisons below pass only if
    // the text keeps enough digits to give back the same double.
    camera.setTarget({1.5, -2.25, 1e6 / 3});
    camera.setDistance(123.456);
    camera.setAngles(-33.3, 12.5);
    const auto back = Camera::restore(camera.save());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->save(), camera.save());
    EXPECT_EQ(back->eye().z, camera.eye().z);

    camera.startWalking([](double, double) { return 3.0; }, 2);
    const auto walking = Camera::restore(camera.save());
    ASSERT_TRUE(walking);
    EXPECT_TRUE(walking->walking());
    // restore gets no ground function, so the eye's height of 3 + 2 must come from the text alone.
    EXPECT_EQ(walking->eye().y, 5);
}

TEST(Camera, OtherTextsRestoreNothing) {
    // Refused in turn: an empty text, missing fields, a distance of 0, a walking flag other than 0
    // or 1, a word for a number, extra text at the end, and an infinite distance.
    for (const char* text : {"", "target 1 2 3", "target 1 2 3 distance 0 yaw 0 pitch 0 walking 0",
                             "target 1 2 3 distance 5 yaw 0 pitch 0 walking 2",
                             "target 1 2 x distance 5 yaw 0 pitch 0 walking 0",
                             "target 1 2 3 distance 5 yaw 0 pitch 0 walking 0 more",
                             "target 1 2 3 distance inf yaw 0 pitch 0 walking 0"})
        EXPECT_FALSE(Camera::restore(text)) << text;
}

}  // namespace
}  // namespace quillow::view3d
