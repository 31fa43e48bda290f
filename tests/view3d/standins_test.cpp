// SPDX-License-Identifier: MIT
#include "view3d/standins.h"

#include "core/objectelement.h"
#include "core/placement.h"
#include "core/randomsource.h"
#include "preview/topview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>

namespace quillow::view3d {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The values go through the text format and back, so tests compare with what the reader yields,
// not with the literals they wrote.
scene::SceneRecords recordsOf(std::initializer_list<FieldElementValues> values) {
    std::string text;
    for (const FieldElementValues& v : values) appendObjectElement(text, v);
    return scene::readSceneRecords(text);
}

// Angles are in degrees, as orientationFor takes them. The name becomes the test's name.
struct LeanCase {
    const char* name;
    double heading;
    double tilt;
    double axis;
};

class UpVector : public ::testing::TestWithParam<LeanCase> {};

// A lean of t about the horizontal axis at a from x towards z tips the up axis to
// (-sin a sin t, cos t, cos a sin t), whatever the heading.
TEST_P(UpVector, IsTheUpAxisTippedByTheLean) {
    const LeanCase c = GetParam();
    const Vec3 up = upOf(orientationFor(c.heading, c.tilt, c.axis));
    // The standard sine and cosine take radians. A tilt of 30 about axis 90 gives (-0.5, 0.866,
    // 0): a lean wholly towards minus x, with the heading of 45 leaving no trace.
    const double t = radians(c.tilt), a = radians(c.axis);
    EXPECT_NEAR(up.x, -std::sin(a) * std::sin(t), 1e-6);
    EXPECT_NEAR(up.y, std::cos(t), 1e-6);
    EXPECT_NEAR(up.z, std::cos(a) * std::sin(t), 1e-6);
    // The same angle with the vertical as the interop checks read from 1 - 2 (x² + z²).
    const Orientation q = orientationFor(c.heading, c.tilt, c.axis);
    // Widening one factor makes each product a double, so the squares add no single-precision
    // rounding to the comparison. For a tilt of 20 the bracket is sin² 10°, and 1 - 2 sin² 10° is
    // cos 20°.
    EXPECT_NEAR(up.y, 1 - 2 * (double{q.x} * q.x + double{q.z} * q.z), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Leans, UpVector,
                         ::testing::Values(LeanCase{"upright", 0, 0, 0},
                                           LeanCase{"heading alone", 90, 0, 0},
                                           LeanCase{"towards z", 0, 20, 0},
                                           LeanCase{"towards minus x", 45, 30, 90},
                                           LeanCase{"steep and turned", -170, 80, 237.5}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "towards minus x" becomes "towards_minus_x".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// One colour whatever the name, for tests in which colour plays no part.
std::uint32_t grey(std::uint32_t) { return 0xFF808080; }

TEST(StandIns, StandAtTheRecordsPositionSizedByScaleAndLeaningAsTheyAreTurned) {
    const Orientation lean = orientationFor(30, 25, 60);
    const scene::SceneRecords records = recordsOf({
        {0, "oak", 10, 5, 20, 2, false, false, lean},
        {1, "pine", 90, 0, 80, 0.5, false, false, std::nullopt},
        {2, "oak", 50, -3, 40, 1, false, false, std::nullopt},
    });
    const StandIns s = standInsOf(records, &TopView::colourOf);
    ASSERT_EQ(s.size(), 3u);
    // Three objects over 80 x 60: the unit is the mean distance, capped at a twentieth of 80.
    EXPECT_DOUBLE_EQ(s.unitHeight, 4);
    for (const StandIn& item : s.items) {
        // Items may come in another order than the records because they are grouped by cell, so
        // each is matched by x. That needs every x to be different and exact in single precision,
        // as 10, 90 and 50 are.
        const auto& o = *std::find_if(records.objects.begin(), records.objects.end(),
                                      [&](const scene::SceneObject& r) { return r.x == item.x; });
        const Mat4 m = transformOf(item);
        // The shape's foot is its origin, so the transform must carry it to the object's place.
        // The record's y is the second ground axis and lands on z, while the altitude lands on y.
        const Vec3 foot = m.transformPoint({0, 0, 0});
        EXPECT_NEAR(foot.x, o.x, 1e-5);
        EXPECT_NEAR(foot.y, o.altitude, 1e-5);
        EXPECT_NEAR(foot.z, o.y, 1e-5);
        const Vec3 up = upOf(o.orientation.value_or(Orientation{}));
        const Vec3 top = m.transformPoint({0, 1, 0});
        // With a unit of 4 the scales 2, 0.5 and 1 give heights of 8, 2 and 4.
        const double height = o.scale * s.unitHeight;
        EXPECT_NEAR(top.x, o.x + up.x * height, 1e-3);
        EXPECT_NEAR(top.y, o.altitude + up.y * height, 1e-3);
        EXPECT_NEAR(top.z, o.y + up.z * height, 1e-3);
        const std::uint32_t rgb = TopView::colourOf(o.name);
        // The bytes are stored from bits 16 to 23 downwards: 0xFF123456 would give 0x12, 0x34,
        // 0x56. The top byte is not compared.
        EXPECT_EQ(item.colour[0], (rgb >> 16) & 0xFF);
        EXPECT_EQ(item.colour[1], (rgb >> 8) & 0xFF);
        EXPECT_EQ(item.colour[2], rgb & 0xFF);
    }
    // Scenes can hold many objects: at 32 bytes each, 300,000 of them take 9.6 MB.
    EXPECT_LE(sizeof(StandIn), 32u);
}

TEST(StandIns, TheTreeShapeGrowsFromItsFootToHeightOne) {
    const TreeShape shape = treeShape(8);
    ASSERT_EQ(shape.indices.size() % 3, 0u);
    // Asserted before the vertices are used: an index past the end would make a triangle read
    // outside the array.
    for (const std::uint16_t i : shape.indices) ASSERT_LT(i, shape.vertexCount());
    // The limits start the wrong way round, so a shape without vertices, or one that never reaches
    // 0 and 1, fails below.
    double low = 1, high = 0;
    for (std::size_t v = 0; v < shape.vertexCount(); ++v) {
        // A vertex takes six numbers, with the height second: that of vertex 2 is element 13.
        low = std::min<double>(low, shape.vertices[v * 6 + 1]);
        high = std::max<double>(high, shape.vertices[v * 6 + 1]);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
    // crownFirst divides the vertices in two, and neither part may be empty.
    EXPECT_GT(shape.crownFirst, 0u);
    EXPECT_LT(shape.crownFirst, shape.vertexCount());
}

// A square field of 100 x 100 objects a unit apart.
StandIns gridOfObjects() {
    std::string text;
    std::int64_t k = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            appendObjectElement(text, FieldElementValues{k++, "oak", double(i), 0.0, double(j), 1.0,
                                                         false, false, std::nullopt});
    return standInsOf(scene::readSceneRecords(text), &grey);
}

struct DetailCase {
    const char* name;
    std::size_t budget;
    bool reduced;
};

class Detail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(Detail, DrawsTheNearestCellsAsTreesWithinTheBudgetAndEveryObjectOnce) {
    // Static, so that the 10,000 objects are built once and shared by the cases; being const, no
    // case can disturb another.
    static const StandIns s = gridOfObjects();
    const DetailCase c = GetParam();
    const Vec3 eye{0, 2, 0};
    const DetailPlan plan = planDetail(s, eye, c.budget);
    EXPECT_EQ(plan.reduced(), c.reduced);
    EXPECT_EQ(plan.treeCount + plan.pointCount, s.size());
    // The nearest cell becomes trees even if it holds more than the budget, as with a budget of 1.
    // The eye is over the grid's corner, so the size of cell 0 stands for it.
    EXPECT_LE(plan.treeCount, std::max(c.budget, std::size_t{s.cellStart[1]}));
    // Counts how often the ranges cover each item: a gap leaves 0 and an overlap gives 2, and both
    // fail the count of ones below.
    std::vector<int> seen(s.size(), 0);
    double farthestTree = 0, nearestPoint = 1e9;
    for (const DrawRange& r : plan.trees)
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            ++seen[k];
            const StandIn& o = s.items[k];
            // The eye is above x = 0, z = 0, so the distance from the origin is the ground
            // distance from the eye.
            farthestTree = std::max(farthestTree, std::hypot(double{o.x}, double{o.z}));
        }
    for (const DrawRange& r : plan.points)
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            ++seen[k];
            const StandIn& o = s.items[k];
            nearestPoint = std::min(nearestPoint, std::hypot(double{o.x}, double{o.z}));
        }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(s.size()));
    if (c.reduced) {
        // Trees near the eye, points far from it: no point stands in the trees' midst.
        EXPECT_GT(plan.treeCount, 0u);
        EXPECT_GE(farthestTree, 1);  // more than the object under the eye
        // Cells go whole to trees or to points, so a tree may be farther than the nearest point,
        // but by no more than a cell's diagonal. Ten columns would allow about 14.1.
        const double cellDiagonal = std::sqrt(2.0) * 100.0 / static_cast<double>(s.cellColumns);
        EXPECT_LE(farthestTree, nearestPoint + cellDiagonal);
    }
}

// A budget of 10,000 equals the number of objects, the edge at which nothing is reduced yet.
INSTANTIATE_TEST_SUITE_P(Budgets, Detail,
                         ::testing::Values(DetailCase{"all_fit", 10'000, false},
                                           DetailCase{"more_than_all", 1'000'000, false},
                                           DetailCase{"a_tenth", 1'000, true},
                                           DetailCase{"less_than_one_cell", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Detail, NoObjectsGiveNoRanges) {
    const DetailPlan plan = planDetail(StandIns{}, {0, 0, 0}, 10);
    EXPECT_TRUE(plan.trees.empty());
    EXPECT_TRUE(plan.points.empty());
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

// A pasted text may hold any finite number: the cells still hold every object once.
TEST(StandIns, ObjectsFarApartStillFallIntoCells) {
    std::string text;
    // These are finite as doubles but far beyond the largest float, about 3.4e38, and the product
    // of two such extents overflows even a double. Cell numbers worked out from them must still
    // come out in range.
    const double far[][2] = {{-1e300, 0}, {1e300, 5}, {0, 1e300}, {3, -1e300}, {1, 1}};
    std::int64_t k = 0;
    for (const auto& p : far)
        appendObjectElement(text, FieldElementValues{k++, "oak", p[0], 1e300, p[1], 1.0, false,
                                                     false, std::nullopt});
    const scene::SceneRecords records = scene::readSceneRecords(text);
    const StandIns s = standInsOf(records, &grey);
    ASSERT_EQ(s.size(), 5u);
    // cellStart holds running totals, so its last entry is the number of objects in all cells.
    EXPECT_EQ(s.cellStart.back(), 5u);
    EXPECT_EQ(planDetail(s, {0, 0, 0}, 2).treeCount + planDetail(s, {0, 0, 0}, 2).pointCount, 5u);
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

TEST(Detail, FarCellsDrawAboutOnePointAPixelAndAtLeastOne) {
    static const StandIns s = gridOfObjects();
    const Vec3 eye{50, 500, 50};
    // Without a last argument nothing is thinned: every object given to the points is drawn.
    const DetailPlan all = planDetail(s, eye, 0);
    EXPECT_EQ(all.pointsDrawn, all.pointCount);
    const DetailPlan thinned = planDetail(s, eye, 0, nullptr, 100);
    // pointCount is how many objects fall to the points, pointsDrawn how many of them are drawn.
    // Thinning may lower only the second.
    EXPECT_EQ(thinned.pointCount, all.pointCount);
    EXPECT_LT(thinned.pointsDrawn, all.pointCount / 4);
    // Every cell still shows, and only what it holds.
    std::size_t drawn = 0;
    for (const DrawRange& r : thinned.points) {
        drawn += r.count;
        // The first start beyond r.first belongs to the next cell, so one less is the cell that
        // holds it. With starts 0, 100, 200 and a first of 100, the search stops at index 2 and
        // gives cell 1.
        const auto cell = std::upper_bound(s.cellStart.begin(), s.cellStart.end(), r.first) -
                          s.cellStart.begin() - 1;
        EXPECT_GE(r.count, 1u);
        EXPECT_LE(r.first + r.count, s.cellStart[static_cast<std::size_t>(cell) + 1]);
    }
    EXPECT_EQ(drawn, thinned.pointsDrawn);
    // One range per cell: thinned ranges of neighbouring cells cannot merge, as the objects left
    // out lie between them.
    EXPECT_EQ(thinned.points.size(), s.cellCount() - 1);  // the nearest cell is trees
    // Near enough, a cell covers more pixels than it holds objects: all of them are drawn.
    const DetailPlan near = planDetail(s, {50, 20, 50}, 0, nullptr, 1000);
    EXPECT_EQ(near.pointsDrawn, near.pointCount);
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

TEST(StandIns, AreTheSameOnAnyNumberOfThreads) {
    std::string text;
    // A fixed seed gives the same scene on every run.
    RandomSource random = RandomSource::fromSeed(9);
    PlacementOptions options;
    options.tilt = 20;
    const std::string_view names[] = {"oak", "pine", "fir"};
    // The values stand in a braced list, which C++ evaluates from left to right, so the random
    // draws are taken in a fixed order.
    for (std::int64_t k = 0; k < 300'000; ++k)
        appendObjectElement(
            text, FieldElementValues{k, names[k % 3], random.nextRandom() * 900.0,
                                     random.nextRandom() * 9.0, random.nextRandom() * 400.0, 1.0,
                                     false, false, drawOrientation(options, random)});
    const scene::SceneRecords records = scene::readSceneRecords(text);
    const StandIns one = standInsOf(records, &TopView::colourOf, 0.25, 1);
    for (const unsigned threads : {2u, 5u}) {
        const StandIns many = standInsOf(records, &TopView::colourOf, 0.25, threads);
        EXPECT_EQ(many.cellStart, one.cellStart) << threads;
        ASSERT_EQ(many.size(), one.size());
        // Compares bytes, which is stricter than comparing values: 0.0 and -0.0 differ here. The
        // size is asserted first so that the comparison cannot run past the shorter array.
        EXPECT_EQ(std::memcmp(many.items.data(), one.items.data(), one.size() * sizeof(StandIn)), 0)
            << threads;
        for (std::size_t c = 0; c < one.cellCount(); ++c) {
            EXPECT_EQ(many.cellBounds[c].min.y, one.cellBounds[c].min.y);
            EXPECT_EQ(many.cellBounds[c].max.x, one.cellBounds[c].max.x);
        }
    }
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

// One frame's time, the trees it drew and whether the budget held trees back, with the budget
// expected afterwards.
struct BudgetCase {
    const char* name;
    double seconds;
    std::size_t drawn;
    bool heldBack;
    std::size_t after;
};

class DetailBudgetAfter : public ::testing::TestWithParam<BudgetCase> {};

// A budget of 20,000 trees for frames of 10 ms.
TEST_P(DetailBudgetAfter, AFrameFollowsWhatItTook) {
    DetailBudget budget(20'000, 0.010);
    const BudgetCase c = GetParam();
    budget.frameTook(c.seconds, c.drawn, c.heldBack);
    EXPECT_EQ(budget.trees(), c.after);
}

// Growth is by a quarter, 20,000 to 25,000, and a cut is by half, to 10,000. Neither happens where
// the budget was not the cause: a quick frame with nothing held back gains nothing from more, and
// a slow one that drew 2,000 trees was not slowed by a limit of 20,000.
INSTANTIATE_TEST_SUITE_P(
    Frames, DetailBudgetAfter,
    ::testing::Values(BudgetCase{"quick_and_held_back_grows", 0.004, 19'000, true, 25'000},
                      BudgetCase{"quick_with_all_in_sight_stays", 0.004, 3'000, false, 20'000},
                      BudgetCase{"slow_with_the_budget_used_halves", 0.020, 19'000, true, 10'000},
                      BudgetCase{"slow_with_few_trees_stays", 0.020, 2'000, false, 20'000},
                      BudgetCase{"in_time_stays", 0.010, 19'000, true, 20'000}),
    [](const auto& info) { return std::string(info.param.name); });

// Each budget starts at a limit and gets a frame that would push it past: a whole second at the
// least, and a tenth of the target time at the most.
TEST(DetailBudget, StaysWithinItsLimits) {
    DetailBudget low(DetailBudget::kLeast, 0.010);
    low.frameTook(1, DetailBudget::kLeast, true);
    EXPECT_EQ(low.trees(), DetailBudget::kLeast);
    DetailBudget high(DetailBudget::kMost, 0.010);
    high.frameTook(0.001, DetailBudget::kMost, true);
    EXPECT_EQ(high.trees(), DetailBudget::kMost);
}

}  // namespace
}  // namespace quillow::view3d
