// SPDX-License-Identifier: MIT
// Where the preview draws a run's clearings and paths, and the colours of its ground.
#include "preview/markshapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

// Two pixels a unit from the origin, on a screen of 100 × 80 pixels.
constexpr View kView{2, 0, 0};
// At two pixels a unit the screen shows ground from 0 to 50 across and from 0 to 40 down, so the
// rows below choose points inside or outside that rectangle.
constexpr int kWidth = 100;
constexpr int kHeight = 80;

struct ClearingRow {
    const char* name;
    Clearing clearing;
    // One clearing goes in, so this holds one circle in pixels, or none where the clearing should
    // draw nothing of its own.
    std::vector<ScreenCircle> circles;
    bool covered;
};

class ClearingShapes : public ::testing::TestWithParam<ClearingRow> {};

TEST_P(ClearingShapes, AreCirclesWhereTheyReachTheScreen) {
    GroundMarks marks;
    marks.clearings = {GetParam().clearing};
    const MarkShapes shapes = markShapes(marks, kView, kWidth, kHeight);
    // The sizes must agree before the loop, which indexes the expected circles by the count of the
    // drawn ones.
    ASSERT_EQ(shapes.clearings.size(), GetParam().circles.size());
    for (std::size_t k = 0; k < shapes.clearings.size(); ++k) {
        EXPECT_DOUBLE_EQ(shapes.clearings[k].x, GetParam().circles[k].x);
        EXPECT_DOUBLE_EQ(shapes.clearings[k].y, GetParam().circles[k].y);
        EXPECT_DOUBLE_EQ(shapes.clearings[k].radius, GetParam().circles[k].radius);
    }
    EXPECT_EQ(shapes.covered, GetParam().covered);
    EXPECT_TRUE(shapes.paths.empty());
}

// Ground lengths double into pixels: {10, 20, 5} becomes {20, 40, 10}. The left clearing has its
// centre at -8 but reaches pixel 2, so it stays, while the right one spans 190 to 210, past the
// width of 100. The last is centred on the screen with a radius of 2000 pixels, far beyond the
// corners, so it gives the covered flag and no circle.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClearingShapes,
    ::testing::Values(ClearingRow{"InsideAtItsPlaceAndSize", {10, 20, 5}, {{20, 40, 10}}, false},
                      ClearingRow{"ReachingInFromTheLeft", {-4, 10, 5}, {{-8, 20, 10}}, false},
                      ClearingRow{"BeyondTheRightLeftOut", {100, 20, 5}, {}, false},
                      ClearingRow{"NoRadiusLeftOut", {10, 20, 0}, {}, false},
                      ClearingRow{"HoldingTheWholeScreenFillsIt", {25, 20, 1000}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathRow {
    const char* name;
    std::vector<GroundPoint> points;
    double width;
    // One path can give several polylines, since each stretch that stays in view becomes a line of
    // its own.
    std::vector<std::vector<ScreenPoint>> lines;
    std::vector<ScreenCircle> dots;
    double pixels;  // the band's width on the screen
};

class PathShapes : public ::testing::TestWithParam<PathRow> {};

TEST_P(PathShapes, ArePolylinesCutToTheScreen) {
    GroundMarks marks;
    marks.paths = {GroundPath{GetParam().points}};
    marks.pathWidth = GetParam().width;
    const MarkShapes shapes = markShapes(marks, kView, kWidth, kHeight);
    // A width of 3 units gives 6 pixels, while 0.1 would give 0.2 and is raised to 1.
    EXPECT_DOUBLE_EQ(shapes.pathWidth, GetParam().pixels);
    ASSERT_EQ(shapes.paths.size(), GetParam().lines.size());
    for (std::size_t k = 0; k < shapes.paths.size(); ++k) {
        ASSERT_EQ(shapes.paths[k].size(), GetParam().lines[k].size()) << "line " << k;
        for (std::size_t p = 0; p < shapes.paths[k].size(); ++p) {
            // Cut points come from interpolation along a leg, so they are compared with a small
            // tolerance and not exactly.
            EXPECT_NEAR(shapes.paths[k][p].x, GetParam().lines[k][p].x, 1e-9);
            EXPECT_NEAR(shapes.paths[k][p].y, GetParam().lines[k][p].y, 1e-9);
        }
    }
    ASSERT_EQ(shapes.dots.size(), GetParam().dots.size());
    for (std::size_t k = 0; k < shapes.dots.size(); ++k) {
        EXPECT_DOUBLE_EQ(shapes.dots[k].x, GetParam().dots[k].x);
        EXPECT_DOUBLE_EQ(shapes.dots[k].radius, GetParam().dots[k].radius);
    }
}

// Out past the right edge and back: cut where the band leaves the screen's room (4 pixels
// beyond it for a band of 6), so two pieces.
constexpr double kBackIn = 20 + 40 * (296.0 / 380.0);

// In the path cut in two, the way back runs in pixels from (400, 20) to (20, 60). It meets x = 104
// after 296 of its 380 pixels across, so y there is 20 + 40 * 296 / 380, about 51.16. The single
// point has no leg to draw and becomes a disc with half the band's width, 3 pixels, as its radius.
INSTANTIATE_TEST_SUITE_P(
    Rows, PathShapes,
    ::testing::Values(
        PathRow{"InsideOnePolyline",
                {{0, 0}, {10, 10}, {20, 0}},
                3,
                {{{0, 0}, {20, 20}, {40, 0}}},
                {},
                6},
        PathRow{"ThinBandsStillAPixelWide", {{1, 1}, {2, 2}}, 0.1, {{{2, 2}, {4, 4}}}, {}, 1},
        PathRow{"OutAndBackInTwoPieces",
                {{10, 10}, {200, 10}, {10, 30}},
                3,
                {{{20, 20}, {104, 20}}, {{104, kBackIn}, {20, 60}}},
                {},
                6},
        PathRow{"AllOffScreenLeftOut", {{200, 200}, {300, 300}}, 3, {}, {}, 6},
        PathRow{"OnePointADisc", {{5, 5}}, 3, {}, {{10, 10, 3}}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkShapes, NoMarksNoShapes) { EXPECT_TRUE(markShapes({}, kView, kWidth, kHeight).empty()); }

TEST(GroundColours, GreysAndTheDensitysGreen) {
    Ground ground;
    ground.width = 3;
    ground.height = 1;
    ground.greys = {0, 100, 200};
    // Unknown ground stays clear; the rest is grey.
    EXPECT_EQ(groundColours(ground), (std::vector<std::uint32_t>{0, 0xFF646464, 0xFFC8C8C8}));
    // Full density goes half-way to green; none leaves the grey.
    ground.density = {255, 255, 0};
    // Grey 100 moves to 70, 135 and 80, half-way to a green of about 40, 170 and 60. The first
    // cell has full density too but stays 0, because unknown ground wins over density.
    EXPECT_EQ(groundColours(ground), (std::vector<std::uint32_t>{0, 0xFF468750, 0xFFC8C8C8}));
}

}  // namespace
}  // namespace quillow
