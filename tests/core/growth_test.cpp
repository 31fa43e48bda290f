// SPDX-License-Identifier: MIT
// The placement primitives that decide where objects may grow: slopes, standing on the
// ground, density masks, groves, clearings and path files.
#include "core/clearings.h"
#include "core/clumpnoise.h"
#include "core/densitymask.h"
#include "core/failure.h"
#include "core/groundslope.h"
#include "core/placement.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace quillow {
namespace {

// Radians in one degree: dividing an angle in radians by it gives degrees.
constexpr double kDegree = std::numbers::pi / 180;

// The object's up axis (0, 1, 0) turned by q.
std::array<double, 3> upAxis(const Orientation& q) {
    // The middle column of q's rotation matrix.
    return {2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z),
            2 * (q.y * q.z + q.w * q.x)};
}

// The angle in degrees between two vectors of any length but zero, which would divide by zero.
// Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, hence the
// clamp.
double angleBetween(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) / kDegree;
}

TEST(GroundSlope, SlopeIsTheGradientsAngle) {
    // The slope is the arctangent of the gradient's length: sqrt(1.5) both ways gives sqrt(1.5 +
    // 1.5) = sqrt 3, so 60 degrees. A rise of 1e9 is about 6e-8 degrees short of 90, within the
    // tolerance.
    const struct {
        const char* name;
        GroundGradient g;
        double degrees;
    } rows[] = {
        {"flat", {0, 0}, 0},
        {"rise 1 along x", {1, 0}, 45},
        {"rise 1 along y, falling", {0, -1}, 45},
        {"rise sqrt 3", {std::sqrt(1.5), std::sqrt(1.5)}, 60},
        {"nearly a wall", {1e9, 0}, 90},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(slopeDegrees(row.g), row.degrees, 1e-6);
    }
}

TEST(GroundSlope, AlignmentTurnsTheUpAxisTowardTheNormalByItsShareAndAtMostTheLimit) {
    const struct {
        const char* name;
        GroundGradient g;
        double align, alignMax;
        // The slope times align, but at most alignMax: half of 45 is 22.5, while the gradient (2,
        // 1) slopes about 65.9 degrees and is cut to 15.
        double expectedLean;  // from the vertical, toward the normal
    } rows[] = {
        {"full on 45 degrees", {1, 0}, 1, 90, 45},
        {"full on a diagonal slope", {0.3, -0.7}, 1, 90, std::atan(std::hypot(0.3, 0.7)) / kDegree},
        {"half on 45 degrees", {0, 1}, 0.5, 90, 22.5},
        {"capped at 15", {2, 1}, 1, 15, 15},
        {"off", {2, 1}, 0, 90, 0},
        {"flat ground", {0, 0}, 1, 90, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Orientation q = alignToGround(Orientation{}, row.g, row.align, row.alignMax);
        const auto up = upAxis(q);
        // The ground's y runs along the object's z, since the object's y points up. Ground that
        // rises along x therefore has a normal tipped toward negative x.
        const std::array<double, 3> normal{-row.g.x, 1, -row.g.y};
        EXPECT_NEAR(angleBetween(up, {0, 1, 0}), row.expectedLean, 1e-4);
        // Leaning toward the normal: the rest of the angle is what is left to it.
        EXPECT_NEAR(angleBetween(up, normal), angleBetween(normal, {0, 1, 0}) - row.expectedLean,
                    1e-4);
    }
}

TEST(GroundSlope, TheHeadingStaysAboutTheGroundsUp) {
    // A heading of 90 degrees, then full alignment: the up axis is still the normal.
    const Orientation heading = orientationFor(90, 0, 0);
    const GroundGradient g{0.5, 0.25};
    const Orientation q = alignToGround(heading, g, 1, 90);
    EXPECT_NEAR(angleBetween(upAxis(q), {-g.x, 1, -g.y}), 0, 1e-4);
    // The turn must stay a unit quaternion, since upAxis uses a matrix formula that holds only for
    // unit length.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6);
}

TEST(DensityMask, BilinearBetweenPixelCentresAndTheEdgesBeyond) {
    // 0 and 255 side by side, 255 and 255 below.
    const DensityMask mask(2, 2, {0, 255, 255, 255});
    // With two pixels a side the centres lie at 0.25 and 0.75. The middle of all four averages 0,
    // 1, 1 and 1 to 0.75; outside the centres the nearest edge pixels hold, so v = 7 reads the
    // bottom row.
    const struct {
        const char* name;
        double u, v, chance;
    } rows[] = {
        {"first centre", 0.25, 0.25, 0},
        {"halfway along the top row", 0.5, 0.25, 0.5},
        {"left edge, beyond the centre", 0, 0, 0},
        {"middle of all four", 0.5, 0.5, 0.75},
        {"right edge", 1, 0, 1},
        {"below the image", 0.25, 7, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(mask.chanceOver(row.u, row.v), row.chance, 1e-12);
    }
    // One pixel above black is enough for the mask to keep something.
    EXPECT_FALSE(mask.keepsNothing());
    EXPECT_TRUE(DensityMask(3, 1, {0, 0, 0}).keepsNothing());
    EXPECT_DOUBLE_EQ(mask.chanceAt(1, 0), 1);
}

TEST(ClumpNoise, TheSameSeedGivesTheSameGrovesAndAnotherOthers) {
    const ClumpNoise a(7, 40, 1);
    const ClumpNoise b(7, 40, 1);
    const ClumpNoise c(8, 40, 1);
    int differ = 0;
    // Both start at the opposite end of the range, so each must be moved by a sampled chance to
    // reach its expected value.
    double low = 1, high = 0;
    for (int i = 0; i < 2000; ++i) {
        // The samples run from x = -2000 to about 5396, far more than the size of 40, so they
        // cross many groves and include negative coordinates.
        const double x = i * 3.7 - 2000;
        const double y = i * 1.3;
        EXPECT_EQ(a.chanceAt(x, y), b.chanceAt(x, y));
        if (a.chanceAt(x, y) != c.chanceAt(x, y)) ++differ;
        low = std::min(low, a.chanceAt(x, y));
        high = std::max(high, a.chanceAt(x, y));
    }
    EXPECT_GT(differ, 500);
    // At contrast 1 both ends are reached: groves and nothing between them.
    EXPECT_EQ(low, 0);
    // An exact comparison: the chance must reach 1 itself, not merely come near it.
    EXPECT_EQ(high, 1);
    // Contrast 0 keeps everything.
    EXPECT_EQ(ClumpNoise(7, 40, 0).chanceAt(12, 34), 1);
}

TEST(Clearings, APointIsClearOutsideEveryClearingAndHalfAPathsWidthAway) {
    const std::vector<Clearing> circles{{10, 10, 5}};
    const std::vector<GroundPath> paths{{{{0, -20}, {40, -20}, {40, 20}}}, {{{-30, 0}}}};
    const Clearings clearings(circles, paths, 4);
    // The paths are 4 wide, so a point closer than 2 to one is not clear: 1.9 from the first leg
    // fails and 2.1 passes. The point past the corner is hypot(2.5, 2.5), about 3.5, away. A
    // one-point path acts as a disc: (-31, 1) is about 1.4 from its point. The rim itself, at
    // exactly the radius, is clear.
    const struct {
        const char* name;
        double x, y;
        bool clear;
    } rows[] = {
        {"in the clearing", 12, 12, false},
        {"on its rim", 15, 10, true},
        {"on the path's first leg", 20, -21.9, false},
        {"beside the first leg", 20, -22.1, true},
        {"past the corner, outside", 42.5, -22.5, true},
        {"on the second leg", 41.9, 0, false},
        {"beyond the path's end", 40, 22.1, true},
        {"at a one-point path", -31, 1, false},
        {"far away", 1000, 1000, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clearings.isClear(row.x, row.y), row.clear);
    }
}

// Checks isClear against a plain search through all circles and path legs, so a shape that the
// lookup overlooks near a point shows up as a difference.
TEST(Clearings, TheBucketsAnswerAsALookAtEveryShape) {
    // A fixed seed repeats the same shapes and points on each run with the same standard library,
    // so a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0, 1000);
    std::vector<Clearing> circles;
    for (int i = 0; i < 100; ++i)
        circles.push_back({place(random), place(random), 5 + place(random) / 50});
    std::vector<GroundPath> paths(20);
    for (GroundPath& p : paths)
        for (int i = 0; i < 100; ++i) p.points.push_back({place(random), place(random)});
    const double width = 3;
    const Clearings clearings(circles, paths, width);
    for (int i = 0; i < 5000; ++i) {
        // The points reach from -50 to 1050, beyond the square that holds the centres and path
        // points, to try places at and past its border.
        const double x = place(random) * 1.1 - 50;
        const double y = place(random) * 1.1 - 50;
        bool clear = true;
        for (const Clearing& c : circles)
            if (std::hypot(x - c.x, y - c.y) < c.radius) clear = false;
        for (const GroundPath& p : paths)
            for (std::size_t k = 1; k < p.points.size(); ++k) {
                const GroundPoint a = p.points[k - 1];
                const GroundPoint b = p.points[k];
                const double dx = b.x - a.x, dy = b.y - a.y;
                // The nearest point's share of the way along the leg, held to its ends. From (0,
                // 0) to (10, 0), the point (12, 1) gives 120 / 100 = 1.2, cut to 1, so the
                // distance is measured to the end.
                const double t =
                    std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                // Strictly less, as for the circles: a point exactly half a width away stays
                // clear.
                if (std::hypot(x - a.x - t * dx, y - a.y - t * dy) < width / 2) clear = false;
            }
        ASSERT_EQ(clearings.isClear(x, y), clear) << x << " " << y;
    }
}

TEST(PathText, ReadsAPolylineALine) {
    const std::vector<GroundPath> paths = readPathText(
        "# a road\n0 0 10 0\r\n\n  5,5, 6,7 \t-1e1 +2\n3 4\n", "\"Path\" \"road.txt\"");
    // The note and the blank line make no path, and the carriage return is no part of a number.
    // Commas, spaces and tabs all separate, and signs and exponents are read, so -1e1 is -10.
    ASSERT_EQ(paths.size(), 3u);
    ASSERT_EQ(paths[0].points.size(), 2u);
    EXPECT_EQ(paths[0].points[1].x, 10);
    ASSERT_EQ(paths[1].points.size(), 3u);
    EXPECT_EQ(paths[1].points[2].x, -10);
    EXPECT_EQ(paths[1].points[2].y, 2);
    EXPECT_EQ(paths[2].points.size(), 1u);
}

TEST(PathText, BadLinesAreNamed) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } rows[] = {
        {"odd count", "0 0 1 1\n1 2 3\n",
         "\"Path\" \"r.txt\" line 2 has 3 numbers; a path is x y pairs, an even count."},
        {"a word", "0 0\n\n1 two\n", "\"Path\" \"r.txt\" line 3: \"two\" is not a number."},
        {"not finite", "0 inf\n", "\"Path\" \"r.txt\" line 1: \"inf\" is not a number."},
        {"nothing", "# only a note\n\n", "\"Path\" \"r.txt\" holds no path (x y pairs)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW_MSG(readPathText(row.text, "\"Path\" \"r.txt\""), ConversionError,
                         row.message);
    }
}

TEST(GrowthOptions, BadValuesNameTheOption) {
    // Starts from the defaults and changes one option, so each row has a single fault and its
    // message does not depend on the order of the checks.
    const auto with = [](auto change) {
        PlacementOptions o;
        change(o);
        return o;
    };
    const struct {
        const char* name;
        PlacementOptions options;
        const char* message;
    } rows[] = {
        {"slope above 90", with([](auto& o) {
             o.slope = SlopeRange{0, 95};
         }),
         "\"Slope range\": 95 lies outside 0 to 90 degrees."},
        {"slope reversed", with([](auto& o) {
             // Both ends lie within 0 to 90, so only their order can be refused.
             o.slope = SlopeRange{40, 30};
         }),
         "\"Slope range\": the low slope 40 lies above the high slope 30."},
        {"align above 1", with([](auto& o) { o.align = 1.5; }),
         "\"Align\": 1.5 lies outside 0 to 1."},
        {"align max negative", with([](auto& o) { o.alignMax = -1; }),
         "\"Align max\": -1 lies outside 0 to 90 degrees."},
        {"clumps negative", with([](auto& o) { o.clumpSize = -3; }),
         "\"Clumps\": -3 is not a distance (0 or more, 0 for off)."},
        {"contrast above 1", with([](auto& o) { o.clumpContrast = 2; }),
         "\"Clump contrast\": 2 lies outside 0 to 1."},
        {"clearing radius negative", with([](auto& o) {
             o.clearings = {{0, 0, -1}};
         }),
         "\"Clearing\": -1 is not a distance (0 or more, 0 for off)."},
        {"black density map", with([](auto& o) {
             o.density = std::make_shared<DensityMask>(2, 1, std::vector<std::uint8_t>{0, 0});
         }),
         "\"Density map\": every pixel is black (0), so no object could be kept."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW_MSG(checkPlacement(row.options), ConversionError, row.message);
    }
}

TEST(GrowthOptions, AllOffByDefaultAndEachTurnsPlacingOn) {
    PlacementOptions o;
    EXPECT_TRUE(o.isOff());
    // placesEach covers both filtering and turning: the aligned options below filter nothing, yet
    // each object still has to be handled.
    EXPECT_FALSE(o.placesEach());
    o.slope = SlopeRange{0, 30};
    EXPECT_FALSE(o.isOff());
    EXPECT_TRUE(o.filters());
    PlacementOptions aligned;
    aligned.align = 0.5;
    EXPECT_TRUE(aligned.orients());
    EXPECT_TRUE(aligned.placesEach());
    EXPECT_FALSE(aligned.filters());
}

TEST(GrowthOptions, TheShortfallListsWhatKeepsObjectsOff) {
    PlacementOptions o;
    o.spacing = 5;
    // With spacing as the only limit the sentence says "5 apart"; once others join, spacing moves
    // into the list with them.
    EXPECT_EQ(placementShortfall(812, 1001, o, "a 500 × 500 field"),
              "Only 812 of 1001 objects fit 5 apart on a 500 × 500 field.");
    o.slope = SlopeRange{0, 30};
    o.clearings = {{1, 2, 3}};
    // Two paths beside one clearing check plural and singular in the same sentence. The width is
    // given once, for all paths.
    o.paths = {GroundPath{{{0, 0}}}, GroundPath{{{1, 1}}}};
    o.pathWidth = 6;
    EXPECT_EQ(placementShortfall(812, 1001, o, "a 500 × 500 field"),
              "Only 812 of 1001 objects fit on a 500 × 500 field with spacing 5, slopes 0° to "
              "30°, 1 clearing, 2 paths 6 wide.");
}

}  // namespace
}  // namespace quillow
