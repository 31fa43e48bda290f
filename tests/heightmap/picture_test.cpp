// SPDX-License-Identifier: MIT
#include "heightmap/picture.h"

#include "core/failure.h"
#include "core/memorybudget.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Checks how the two field size texts become a picture size in twips and a grid of heights, and
// how that grid is then drawn as pixels. updateMap derives both from the same texts: the picture
// takes ten twips a unit and keeps the fraction, while the grid's last index is rounded.
// showHeights later takes the map, a picture size and the twips per pixel, and draws the cells
// that lie within both picture and grid. Failure rows also check that a refused update leaves the
// old map as it was.
struct SizeRow {
    const char* name;
    const char* x;
    const char* y;
    float width, height;
    std::int32_t maxX, maxY;
};

TEST(UpdateMap, SizesThePictureAndTheGridFromTheSameTexts) {
    // Halves round to the even index: 12.5 gives 125 twips and last index 12, 13.5 gives 135 and
    // 14, 0.5 gives 5 and 0.
    const SizeRow rows[] = {
        {"defaults", "500", "500", 5000, 5000, 500, 500},
        {"12.5 keeps the fraction, rounds to even", "12.5", "2", 125, 20, 12, 2},
        {"13.5 rounds up", "13.5", "0.5", 135, 5, 14, 0},
        {"zero", "0", "0", 0, 0, 0, 0},
        {"blanks and exponent", " 1e2 ", "+7", 1000, 70, 100, 7},
        {"minus zero", "-0", "3", 0, 30, 0, 3},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        HeightMap map;
        const PictureSize picture = updateMap({row.x, row.y}, map);
        EXPECT_EQ(picture.width, row.width);
        // The text "-0" is accepted, but -0 and 0 compare equal, so the sign needs a check of its
        // own.
        EXPECT_FALSE(std::signbit(picture.width));
        EXPECT_EQ(picture.height, row.height);
        EXPECT_EQ(map.maxX(), row.maxX);
        EXPECT_EQ(map.maxY(), row.maxY);
    }
}

TEST(UpdateMap, PressedAgainClearsEveryHeight) {
    HeightMap map;
    updateMap({"500", "500"}, map);
    map.setHeight(250, 250, 255);
    map.setHeight(500, 0, 9);
    // The size is unchanged, yet the heights must not be carried over.
    updateMap({"500", "500"}, map);
    EXPECT_EQ(map.heightAt(250, 250), 0);
    EXPECT_EQ(map.heightAt(500, 0), 0);
}

// Clearing a painted map frees its memory first; only what the old map really holds counts,
// and a fresh one holds almost nothing. Above 32 MB the grid has pages of its own.
TEST(UpdateMap, CountsTheMemoryThePaintedMapGivesBack) {
    HeightMap map;
    updateMap({"5999", "5999"}, map);  // 36 MB
    // Writing every cell makes the map really hold its 36 MB; a fresh map would give back almost
    // nothing.
    for (const std::int32_t x : map.columns()) std::ranges::fill(map.column(x), 7);
    const MemoryBudget budget(10'000'000);
    // 36 MB are needed and 10 MB are free, so this passes only because the painted map's memory is
    // counted as coming back.
    updateMap({"5999", "5999"}, map, budget);
    EXPECT_EQ(map.heightAt(3000, 3000), 0);
    // The map is fresh again and this touches a single cell, so there is little to give back and
    // the same request must now fail. The cell also serves as a mark for the check after the
    // refusal.
    map.setHeight(1, 1, 9);
    EXPECT_THROW_MSG(updateMap({"5999", "5999"}, map, budget), TooLargeError,
                     ::testing::HasSubstr("would need 36.0 MB of memory, more than this "
                                          "computer has free (10.0 MB, and "));
    // The refusal must come before the old map is freed, or this height would be lost.
    EXPECT_EQ(map.heightAt(1, 1), 9);
}

struct FailureRow {
    const char* name;
    const char* x;
    const char* y;
    Failure::Kind kind;
    const char* message;
};

TEST(UpdateMap, RefusesBadTextsInOrderAndChangesNothing) {
    // The rows fix the order of the checks: x is read, then y, and only then are they fitted to 32
    // bits, so "3e9" with a bad y reports y. 2147483647.5 fails because it rounds up past the
    // limit, and the last row's 2^31 × 2^31 cells make 2^62 bytes, or 4.6 EB.
    const FailureRow rows[] = {
        {"x not a number", "abc", "500", Failure::Kind::Conversion,
         "\"Field X Size\": \"abc\" is not a number."},
        {"y not a number", "500", "", Failure::Kind::Conversion,
         "\"Field Y Size\": \"\" is not a number."},
        {"x is read first", "x", "y", Failure::Kind::Conversion,
         "\"Field X Size\": \"x\" is not a number."},
        {"negative x", "-1", "500", Failure::Kind::Conversion,
         "\"Field X Size\": \"-1\" is negative; a field size must be 0 or more."},
        {"negative fraction y", "500", "-0.3", Failure::Kind::Conversion,
         "\"Field Y Size\": \"-0.3\" is negative; a field size must be 0 or more."},
        {"y conversion before x rounding", "3e9", "abc", Failure::Kind::Conversion,
         "\"Field Y Size\": \"abc\" is not a number."},
        {"x beyond 32 bits", "3e9", "500", Failure::Kind::Overflow,
         "\"Field X Size\": \"3e9\" does not fit in a 32-bit integer (-2147483648 to "
         "2147483647)."},
        {"y beyond 32 bits", "5", "2147483647.5", Failure::Kind::Overflow,
         "\"Field Y Size\": \"2147483647.5\" does not fit in a 32-bit integer (-2147483648 to "
         "2147483647)."},
        {"too large for memory", "2147483647", "2147483647", Failure::Kind::TooLarge,
         "\"Field X Size\" \"2147483647\" by \"Field Y Size\" \"2147483647\" give a height map "
         "of 2147483648 \xC3\x97 2147483648 cells, which would need 4.6 EB of memory, more "
         "than this computer has free ("},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        HeightMap map;
        // A small known map with one marked corner, made anew for each row, shows whether a
        // refused call changed the size or the heights.
        updateMap({"4", "4"}, map);
        map.setHeight(4, 4, 42);
        EXPECT_FAILURE_MSG(updateMap({row.x, row.y}, map), row.kind,
                           ::testing::StartsWith(row.message));
        EXPECT_EQ(map.maxX(), 4);
        EXPECT_EQ(map.heightAt(4, 4), 42);
    }
}

// The cell (x, y) a pixel shows, or none, read from a small grid whose heights encode the
// cell: height = 16 x + y.
class ShowHeights : public ::testing::Test {
  protected:
    void SetUp() override {
        // The arguments are the last indices, so this makes 16 × 16 cells, and the largest height,
        // 16 × 15 + 15 = 255, just fits in a byte.
        map.recreate(15, 15);
        for (std::int32_t x = 0; x <= 15; ++x)
            for (std::int32_t y = 0; y <= 15; ++y)
                map.setHeight(x, y, static_cast<std::uint8_t>(16 * x + y));
    }
    HeightMap map;
};

TEST_F(ShowHeights, AtTenTwipsAPixelEveryCellIsOnePixel) {
    // Cell n has its point at 10n twips, so at 10 twips a pixel cell n falls in pixel n; 155 twips
    // reach the point of cell 15 at 150.
    const HeightImage image = showHeights(map, {155, 155}, 10);
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    // A drawn cell of height 0 is opaque black, which differs from the alpha 0 of a pixel that was
    // not drawn.
    EXPECT_EQ(image.at(0, 0), 0xFF000000u);
    EXPECT_EQ(image.at(3, 5), redOf(16 * 3 + 5));
    EXPECT_EQ(image.at(15, 15), 0xFFFF0000u);
}

TEST_F(ShowHeights, SeveralCellsOnAPixelShowTheLastDrawn) {
    // 15 twips a pixel (96 dpi): cells 0 and 1 share pixel 0, cell 2 has pixel 1 alone.
    const HeightImage image = showHeights(map, {150, 150}, twipsPerPixel(96));
    ASSERT_EQ(image.width, 11);  // the point of cell 15, at 150 twips, is in pixel 10
    ASSERT_EQ(image.height, 11);
    EXPECT_EQ(image.at(0, 0), redOf(16 * 1 + 1));
    EXPECT_EQ(image.at(1, 0), redOf(16 * 2 + 1));
    // Cells 3 and 4 have their points at 30 and 40 twips, both in pixel 2, and the later one
    // overwrites the earlier.
    EXPECT_EQ(image.at(2, 2), redOf(16 * 4 + 4));
    EXPECT_EQ(image.at(10, 10), redOf(16 * 15 + 15));
}

TEST_F(ShowHeights, PixelsBetweenPointsStayUntouched) {
    // Points lie two pixels apart here: cells 0 to 2 go to columns 0, 2 and 4, cells 0 and 1 to
    // rows 0 and 2, which makes the image 5 × 3.
    const HeightImage image = showHeights(map, {20, 10}, 5);
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.at(0, 0), redOf(0));
    EXPECT_EQ(image.at(1, 0), 0u);  // alpha 0: the picture beneath shows
    EXPECT_EQ(image.at(2, 0), redOf(16));
    EXPECT_EQ(image.at(4, 2), redOf(16 * 2 + 1));
    EXPECT_EQ(image.at(4, 1), 0u);
}

TEST_F(ShowHeights, FollowsThePictureAndSkipsWhatLiesBeyondTheGrid) {
    // 13.5 gives maxX 14 but 135 twips: column 14 exists without being shown.
    HeightMap fractional;
    const PictureSize picture = updateMap({"13.5", "2"}, fractional);
    fractional.setHeight(14, 0, 255);
    fractional.setHeight(13, 0, 200);
    const HeightImage shown = showHeights(fractional, picture, 10);
    // Points up to 130 twips fit in 135, so columns 0 to 13 are drawn and the bright column 14 is
    // left out.
    EXPECT_EQ(shown.width, 14);
    EXPECT_EQ(shown.at(13, 0), 0xFFC80000u);  // height 200: red 200, green and blue 0

    // A picture larger than the grid: the columns and rows beyond it are skipped.
    const HeightImage large = showHeights(map, {1000, 40.5f}, 10);
    EXPECT_EQ(large.width, 16);
    // The height is limited by the picture, with rows 0 to 4 within 40.5 twips, while the width
    // above is limited by the grid.
    EXPECT_EQ(large.height, 5);
}

TEST(ShowHeightsWithoutGrid, IsTheIndexFailureUnlessNoPointIsDue) {
    HeightMap map;
    EXPECT_THROW_MSG(showHeights(map, {3495, 3135}, 15), IndexError,
                     HasSubstr("press \"Update Map\" first"));
    // A negative width contains no point, not even the one at 0, so the grid is never needed and
    // the image is empty.
    EXPECT_EQ(showHeights(map, {-5, 100}, 15).pixels.size(), 0u);
}

TEST(ShowHeightsDefaultField, DrawsBlackOnly) {
    HeightMap map;
    const PictureSize picture = updateMap({"500", "500"}, map);
    const HeightImage image = showHeights(map, picture, 15);
    // The last point, at 5000 twips, falls in pixel 333, hence 334 pixels. With 15 twips a pixel
    // and points 10 apart no pixel is skipped, so the loop below can demand opaque black
    // everywhere.
    EXPECT_EQ(image.width, 334);
    EXPECT_EQ(image.height, 334);
    for (const std::uint32_t pixel : image.pixels) ASSERT_EQ(pixel, 0xFF000000u);
}

TEST(LastCellWithin, CountsPointsUpToAndIncludingTheEdge) {
    // The division by ten rounds down and not toward zero; otherwise a slightly negative extent
    // would give cell 0. A point exactly on the edge counts, so 10 gives cell 1 while 9.99 gives
    // 0.
    EXPECT_EQ(lastCellWithin(-0.5), -1);
    EXPECT_EQ(lastCellWithin(0), 0);
    EXPECT_EQ(lastCellWithin(9.99), 0);
    EXPECT_EQ(lastCellWithin(10), 1);
    EXPECT_EQ(lastCellWithin(135), 13);
    EXPECT_EQ(lastCellWithin(5000), 500);
}

}  // namespace
}  // namespace quillow
