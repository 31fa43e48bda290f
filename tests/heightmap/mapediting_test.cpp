// SPDX-License-Identifier: MIT
// Cell patches for undo, presses by cell, image rows and the heights by part.
#include "heightmap/cellpatch.h"
#include "heightmap/circlebrush.h"
#include "heightmap/heightview.h"
#include "heightmap/imagegrid.h"
#include "heightmap/presses.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Checks the ways a height map is edited and drawn: brush presses recorded for undo, presses
// listed by cell, conversion to and from image rows, and images drawn in parts. Most tests run two
// routes to the same result and compare them, such as a patch swapped twice or a part against the
// whole image. The heights are laid end to end here, column after column, so that whole maps can
// be compared byte for byte. Maps are compared this way only when they have the same size, as the
// bytes carry no extents.
std::vector<std::uint8_t> cellsOf(const HeightMap& map) {
    std::vector<std::uint8_t> cells;
    for (const std::int32_t x : map.columns())
        cells.insert(cells.end(), map.column(x).begin(), map.column(x).end());
    return cells;
}

// The standard fixes the sequence of mt19937 for a given seed, and taking the remainder keeps it
// the same with every library, so a failing map can be made again.
void fillRandom(HeightMap& map, unsigned seed) {
    std::mt19937 random(seed);
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random() % 256);
}

// Starts each test with a map of random heights and a brush whose radius the tests replace.
// updateMap() has to come before fillRandom(), which walks only the columns that already exist.
class PressPatch : public ::testing::Test {
  protected:
    PressPatch() {
        picture = updateMap({"60", "40"}, map);
        fillRandom(map, 7);
        brush = {"200", "150"};
    }
    // The box is worked out before the edit, from the same point and radius the press uses. The
    // edit changes the very map handed to record(), which can look after only the cells in that
    // box.
    CellPatch pressRecorded(float x, float y) {
        const CellBox box = pressBox(x, y, brush.radius, picture, map);
        return CellPatch::record(
            map, box, [&] { pressPicture(brush, x, y, picture, kStartPeaksFactor, map, {}); });
    }

    HeightMap map;
    PictureSize picture;
    BrushInputs brush;
};

TEST_F(PressPatch, UndoAndRedoRestoreEveryByteAndKeepOnlyChangedCells) {
    struct Row {
        const char* name;
        float x, y;
        const char* radius;
    };
    const Row rows[] = {{"middle", 300, 200, "150"},
                        {"corner, cut by the grid", 0, 0, "150"},
                        {"far edge, cut by the picture", 600, 400, "95"},
                        {"radius beyond the whole map", 300, 200, "100000"},
                        {"off the map", -500, -500, "150"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        brush.radius = row.radius;
        // Taken afresh for each row: the row before ends with its press redone, so the map is not
        // the one the fixture made.
        const auto before = cellsOf(map);
        CellPatch patch = pressRecorded(row.x, row.y);
        const auto after = cellsOf(map);
        std::size_t changed = 0;
        // Counts cells whose byte differs, not cells the press wrote to. A cell stamped with the
        // height it already had must not be counted by the patch either.
        for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
        EXPECT_EQ(patch.changedCells(), changed);
        // One call serves both ways: after the first swap the patch holds the pressed heights, so
        // the second puts them back.
        patch.swap(map);
        EXPECT_EQ(cellsOf(map), before);
        patch.swap(map);
        EXPECT_EQ(cellsOf(map), after);
    }
}

TEST_F(PressPatch, BoxHoldsEveryCellAPressChanges) {
    // A box one cell short on each side would miss the cells the press changes at its rim.
    for (const char* radius : {"10", "15", "99", "150", "155.5"}) {
        SCOPED_TRACE(radius);
        brush.radius = radius;
        // Cell points lie 10 apart, so 305 is midway between columns 30 and 31, and 195 midway
        // between rows 19 and 20.
        const CellBox box = pressBox(305, 195, radius, picture, map);
        // On a grid of zeros, each non-zero cell was set by the press. On the random map, a cell
        // that already had the stamped height would go unnoticed. The extents must match, since
        // the box was cut to those of the other map.
        HeightMap copy;
        copy.recreate(map.maxX(), map.maxY());
        pressPicture(brush, 305, 195, picture, kStartPeaksFactor, copy, {});
        for (const std::int32_t x : copy.columns())
            for (const std::int32_t y : copy.rows())
                if (copy.heightAt(x, y) != 0) {
                    // Tests one direction only: a box larger than needed would pass.
                    EXPECT_TRUE(x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1)
                        << x << ", " << y;
                }
    }
}

TEST_F(PressPatch, FailingEditLeavesTheBoxAsItWas) {
    const auto before = cellsOf(map);
    const CellBox box{5, 5, 20, 20};
    EXPECT_THROW(CellPatch::record(map, box,
                                   [&] {
                                       // The cast wraps 255 to 0, so the cell differs from its old
                                       // height whatever the random fill put there.
                                       map.setHeight(
                                           6, 6, static_cast<std::uint8_t>(map.heightAt(6, 6) + 1));
                                       // Thrown after the cell has changed, so record() has to put
                                       // the old height back and let the same exception through.
                                       throw OverflowError("stop");
                                   }),
                 OverflowError);
    EXPECT_EQ(cellsOf(map), before);
}

TEST(PressesByCell, StampAsAPressOnTheCellsPointDoes) {
    HeightMap byCell;
    HeightMap byPicture;
    const PictureSize picture = updateMap({"80", "50"}, byCell);
    // Called only to build a grid of the same size; the picture from the first call serves both
    // maps.
    updateMap({"80", "50"}, byPicture);
    const std::vector<CellPress> presses = {
        {10, 10, "200", "150"}, {70, 45, "90", "300"},
        {0, 0, "255", "55"},    {40, 25, "300", "150"},  // above 255: ignored
        {40, 25, "100", "abc"},                          // radius text: ignored
        {41, 26, "30", "75"}};
    // Both routes share one factor, so a difference can come only from how the cell is turned into
    // a point.
    const std::uint8_t peaks = peaksFactorFor("3", kStartPeaksFactor);
    applyPresses(presses, picture, peaks, byCell);
    for (const CellPress& press : presses) {
        pressPicture(press.brush, 10.0f * static_cast<float>(press.cellX),
                     10.0f * static_cast<float>(press.cellY), picture, peaks, byPicture, {});
    }
    EXPECT_EQ(cellsOf(byCell), cellsOf(byPicture));
    // Two untouched maps would be equal as well; the height at the first press's centre shows that
    // the presses landed.
    EXPECT_EQ(byCell.heightAt(10, 10), 200);
}

TEST(PressesByCell, AFailingPressNamesItselfAndKeepsThoseBefore) {
    HeightMap map;
    const PictureSize picture = updateMap({"20", "20"}, map);
    // A radius of 1e12 is a number but too large, and raises an error, whereas a radius that is no
    // number is skipped. The message counts presses from 1, so index 1 is "press 2".
    const std::vector<CellPress> presses = {{5, 5, {"100", "30"}}, {6, 6, {"100", "1e12"}}};
    EXPECT_THROW_MSG(applyPresses(presses, picture, kStartPeaksFactor, map), OverflowError,
                     HasSubstr("\"press 2 at cell (6, 6)\": \"Radius\""));
    // The list is not undone as a whole: the first press stays on the map.
    EXPECT_EQ(map.heightAt(5, 5), 100);
}

TEST(ImageRows, GreyLevelsScaleAndLuminanceRound) {
    struct Row {
        std::uint16_t level;
        std::uint8_t grey;
    };
    // 65535 / 255 is 257, so a grey is the level divided by 257 and rounded: 128 / 257 is 0.498
    // and gives 0, 129 / 257 is 0.502 and gives 1.
    for (const Row row : {Row{0, 0}, Row{65535, 255}, Row{257, 1}, Row{128, 0}, Row{129, 1},
                          Row{32767, 127}, Row{32896, 128}, Row{65278, 254}})
        EXPECT_EQ(greyOf16(row.level), row.grey) << row.level;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int v = 0; v < 256; ++v) {
        const auto g = static_cast<std::uint8_t>(v);
        ASSERT_EQ(luminanceOf(g, g, g), g);
    }
    // These agree with weights of 0.299, 0.587 and 0.114: 255 times each is 76.2, 149.7 and 29.1
    // before rounding.
    EXPECT_EQ(luminanceOf(255, 0, 0), 76);
    EXPECT_EQ(luminanceOf(0, 255, 0), 150);
    EXPECT_EQ(luminanceOf(0, 0, 255), 29);
}

TEST(ImageRows, PixelXYIsCellXYBothWaysAcrossBands) {
    // 130 rows cross two band edges; width 3 and 1 keep columns short and single.
    for (const auto& [width, height] : {std::pair{3, 130}, std::pair{1, 1}, std::pair{200, 64}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // Pixels are stored row by row, so row y starts at y * width, whereas the grid is stored
        // by column. The callback returns the start of a row inside pixels, which outlives the
        // call.
        const HeightMap map = gridFromRows(width, height, PixelKind::Grey8, [&](std::int32_t y) {
            return static_cast<const void*>(pixels.data() + static_cast<std::size_t>(y) * width);
        });
        ASSERT_EQ(map.maxX(), width - 1);
        ASSERT_EQ(map.maxY(), height - 1);
        // Opposite corners reveal a transposed or flipped grid. For 3 x 130 they are pixels 2 and
        // 387, with the values 17 and 152.
        EXPECT_EQ(map.heightAt(width - 1, 0), pixels[static_cast<std::size_t>(width) - 1]);
        EXPECT_EQ(map.heightAt(0, height - 1),
                  pixels[static_cast<std::size_t>(height - 1) * width]);
        std::vector<std::uint8_t> back(pixels.size(), 0);
        rowsFromGrid(
            map, [&](std::int32_t y) { return back.data() + static_cast<std::size_t>(y) * width; });
        EXPECT_EQ(back, pixels);
    }
}

TEST(ImageRows, SixteenBitAndColourRowsConvert) {
    const std::uint16_t grey16[] = {0, 65535, 257};
    const HeightMap fromGrey = gridFromRows(
        3, 1, PixelKind::Grey16, [&](std::int32_t) { return static_cast<const void*>(grey16); });
    EXPECT_EQ(fromGrey.heightAt(1, 0), 255);
    EXPECT_EQ(fromGrey.heightAt(2, 0), 1);
    // Opaque red, then a grey of 128 with an alpha of zero.
    const std::uint32_t argb[] = {0xFFFF0000u, 0x00808080u};
    const HeightMap fromColour = gridFromRows(
        2, 1, PixelKind::Argb32, [&](std::int32_t) { return static_cast<const void*>(argb); });
    EXPECT_EQ(fromColour.heightAt(0, 0), 76);
    EXPECT_EQ(fromColour.heightAt(1, 0), 128);  // alpha plays no part
    // No row source is given, so the width of 0 has to be refused before a row is asked for.
    EXPECT_THROW(gridFromRows(0, 5, PixelKind::Grey8, {}), IndexError);
}

TEST(HeightsByPart, EveryPartIsThatWindowOfTheWholeImage) {
    HeightMap map;
    const PictureSize picture = updateMap({"97", "61"}, map);
    fillRandom(map, 3);
    // With cells 10 twips apart, 15 and 33.3 put several cells in a pixel, 10 matches them one to
    // one, and 7.5 and 4 spread a cell over several pixels.
    for (const double twipsPerPixel : {15.0, 10.0, 7.5, 4.0, 33.3}) {
        SCOPED_TRACE(twipsPerPixel);
        const HeightImage whole = showHeights(map, picture, twipsPerPixel);
        const PixelExtent extent = heightsExtent(map, picture, twipsPerPixel);
        EXPECT_EQ(extent.width, whole.width);
        EXPECT_EQ(extent.height, whole.height);
        // The whole image, a window inside it, and one hanging over the far corner: of its 10 x 10
        // pixels, 5 columns and 4 rows lie within the image.
        for (const auto [left, top, width, height] :
             {std::array{0, 0, whole.width, whole.height}, std::array{7, 3, 16, 9},
              std::array{whole.width - 5, whole.height - 4, 10, 10}}) {
            const HeightImage part =
                showHeightsPart(map, picture, twipsPerPixel, left, top, width, height);
            for (int j = 0; j < height; ++j)
                for (int i = 0; i < width; ++i) {
                    // Only the far edges need testing, as no window starts at a negative offset.
                    // Pixels past them must be 0 rather than a repeated edge.
                    const bool inside = left + i < whole.width && top + j < whole.height;
                    ASSERT_EQ(part.at(i, j), inside ? whole.at(left + i, top + j) : 0u)
                        << left + i << ", " << top + j;
                }
        }
    }
}

}  // namespace
}  // namespace quillow
