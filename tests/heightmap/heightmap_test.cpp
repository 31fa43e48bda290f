// SPDX-License-Identifier: MIT
#include "heightmap/heightmap.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Follows a grid of byte heights through its life: absent until recreate() builds it, all zero
// afterwards, and replaced by the next recreate(). The arguments of recreate() are last indices,
// not counts. Access before a grid exists or beyond its ends must throw IndexError, while a
// recreate() that throws must leave the previous grid in place. Each test builds its own map, so
// they can run in any order.
TEST(HeightMap, HasNoGridUntilRecreated) {
    HeightMap map;
    EXPECT_FALSE(map.hasGrid());
    EXPECT_THROW_MSG(map.heightAt(0, 0), IndexError,
                     "There is no height map yet: press \"Update Map\" first.");
    EXPECT_THROW(map.setHeight(0, 0, 1), IndexError);
}

TEST(HeightMap, FreshGridIsAllZeroWithBothEndsIncluded) {
    HeightMap map;
    map.recreate(500, 500);
    ASSERT_TRUE(map.hasGrid());
    EXPECT_EQ(map.maxX(), 500);
    EXPECT_EQ(map.maxY(), 500);
    for (std::int32_t x = 0; x <= 500; ++x)
        for (const std::uint8_t h : map.column(x)) ASSERT_EQ(h, 0);
    EXPECT_EQ(map.column(500).size(), 501u);
}

TEST(HeightMap, SetHeightChangesOneCellOnly) {
    HeightMap map;
    // Unequal sides and a cell off the diagonal expose swapped axes: the 200 would then turn up at
    // (2, 1).
    map.recreate(2, 3);
    map.setHeight(1, 2, 200);
    for (std::int32_t x = 0; x <= 2; ++x)
        for (std::int32_t y = 0; y <= 3; ++y)
            EXPECT_EQ(map.heightAt(x, y), x == 1 && y == 2 ? 200 : 0) << x << "," << y;
    // A column is indexed by y, so offset 2 in column 1 is cell (1, 2).
    EXPECT_EQ(map.column(1)[2], 200);
}

TEST(HeightMap, EveryAccessOutsideTheGridIsTheIndexFailure) {
    HeightMap map;
    map.recreate(500, 400);
    struct Row {
        const char* name;
        std::int32_t x, y;
    };
    // The first four rows lie one step beyond each edge. The last takes both ends of the 32-bit
    // range; its minimum is written as a subtraction because 2147483648 does not fit an int.
    const Row rows[] = {{"x -1", -1, 0},
                        {"y -1", 0, -1},
                        {"x past maxX", 501, 0},
                        {"y past maxY", 0, 401},
                        {"both far", -2147483647 - 1, 2147483647}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW_MSG(map.heightAt(row.x, row.y), IndexError,
                         "Cell (" + std::to_string(row.x) + ", " + std::to_string(row.y) +
                             ") lies outside the height map, whose cells run from (0, 0) to "
                             "(500, 400).");
        EXPECT_THROW(map.setHeight(row.x, row.y, 9), IndexError);
    }
    EXPECT_NO_THROW(map.heightAt(500, 400));
}

TEST(HeightMap, RecreateDiscardsTheOldHeights) {
    HeightMap map;
    map.recreate(3, 3);
    map.setHeight(3, 3, 77);
    // The same size on purpose: a recreate() that reused the cells without clearing them would
    // still show 77.
    map.recreate(3, 3);
    EXPECT_EQ(map.heightAt(3, 3), 0);
    map.recreate(1, 5);
    EXPECT_EQ(map.maxX(), 1);
    EXPECT_EQ(map.maxY(), 5);
    EXPECT_THROW(map.heightAt(3, 3), IndexError);
}

TEST(HeightMap, RefusedRecreateKeepsTheOldGrid) {
    HeightMap map;
    map.recreate(4, 4);
    map.setHeight(2, 2, 50);
    EXPECT_THROW_MSG(map.recreate(-1, 4), IndexError, HasSubstr("cannot end at cell (-1, 4)"));
    // Counts are one more than the last index, so each side is 2^31 and no longer fits 32 bits. At
    // one byte per cell that is 2^62 bytes, about 4.6e18.
    EXPECT_THROW_MSG(map.recreate(2147483647, 2147483647), TooLargeError,
                     HasSubstr("A height map of 2147483648 \xC3\x97 2147483648 cells "
                               "would need 4.6 EB of memory"));
    EXPECT_EQ(map.maxX(), 4);
    EXPECT_EQ(map.heightAt(2, 2), 50);
}

}  // namespace
}  // namespace quillow
