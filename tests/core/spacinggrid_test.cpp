// SPDX-License-Identifier: MIT
#include "core/spacinggrid.h"

#include "core/randomsource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillow {
namespace {

struct Point {
    double x, y;
};

bool clearByHand(const std::vector<Point>& points, double x, double y, double spacing) {
    for (const Point& p : points)
        if (std::hypot(p.x - x, p.y - y) < spacing) return false;
    return true;
}

struct GridCase {
    const char* name;
    double width, height, spacing;
    std::size_t capacity;
};

class SpacingGridAgrees : public ::testing::TestWithParam<GridCase> {};

// Every answer of the grid against a look at every point placed.
TEST_P(SpacingGridAgrees, WithALookAtEveryPoint) {
    const GridCase& c = GetParam();
    SpacingGrid grid(-c.width / 2, -c.height / 2, c.width / 2, c.height / 2, c.spacing, c.capacity);
    RandomSource random = RandomSource::fromSeed(3);
    std::vector<Point> placed;
    for (int i = 0; i < 3000; ++i) {
        // Some candidates beyond the rectangle, which count in its edge cells.
        const double x = (random.nextRandom() * 1.1 - 0.55) * c.width;
        const double y = (random.nextRandom() * 1.1 - 0.55) * c.height;
        // Clear by hand at the spacing is clear to the grid but for the margin of its singles.
        const bool clear = grid.isClear(x, y);
        if (clear)
            ASSERT_TRUE(clearByHand(placed, x, y, c.spacing)) << i;
        else
            ASSERT_FALSE(clearByHand(placed, x, y, c.spacing + grid.margin())) << i;
        // Past the capacity too: the cells then hold more each, and the answers stay right.
        if (clear) {
            grid.add(x, y);
            placed.push_back({x, y});
        }
    }
    EXPECT_GT(placed.size(), c.spacing > c.width ? 0u : 10u);
}

INSTANTIATE_TEST_SUITE_P(Fields, SpacingGridAgrees,
                         ::testing::Values(GridCase{"Square", 100, 100, 3, 3000},
                                           GridCase{"TinySpacing", 100, 100, 0.01, 3000},
                                           GridCase{"SpacingWiderThanField", 10, 10, 25, 3000},
                                           GridCase{"Strip", 1000, 1, 2, 3000},
                                           GridCase{"FewCells", 100, 100, 1, 5}),
                         [](const auto& info) { return info.param.name; });

TEST(SpacingGrid, ClearFromTheSpacingAndItsSmallMarginOn) {
    SpacingGrid grid(0, 0, 10, 10, 2, 4);
    grid.add(5, 5);
    EXPECT_GT(grid.margin(), 0);
    EXPECT_LT(grid.margin(), 1e-4);
    EXPECT_TRUE(grid.isClear(7 + grid.margin(), 5));
    EXPECT_TRUE(grid.isClear(5, 3 - grid.margin()));
    EXPECT_FALSE(grid.isClear(6.999, 5));
    EXPECT_FALSE(grid.isClear(5, 5));
    EXPECT_EQ(grid.size(), 1u);
}

TEST(SpacingGrid, ACrowdedCellKeepsEveryPosition) {
    // Cells twice the spacing wide hold up to about a dozen positions.
    SpacingGrid grid(0, 0, 100, 100, 1, 1);
    int added = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            if (grid.isClear(i * 1.01, j * 1.01)) {
                grid.add(i * 1.01, j * 1.01);
                ++added;
            }
    EXPECT_EQ(added, 100);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            EXPECT_FALSE(grid.isClear(i * 1.01 + 0.5, j * 1.01 + 0.5)) << i << j;
    EXPECT_TRUE(grid.isClear(10.1 + grid.margin(), 5));
}

}  // namespace
}  // namespace quillow
