// SPDX-License-Identifier: MIT
// The density layer beside the heights: painting it with the circle brush, taking a stroke
// back, and what a map run takes from it.
#include "heightmap/densitybrush.h"

#include "core/failure.h"
#include "heightmap/heightmap.h"
#include "heightmap/picture.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace quillow {
namespace {

// Paints a map's density layer, takes strokes back, and combines the layer with an image into the
// mask a run uses. A layer belongs to its map and follows its size, where the numbers given to
// recreate are the highest indices, so 40 by 30 makes 41 columns and 31 rows. A cell at 255 is not
// thinned, and a layer holding nothing else takes no memory. Undo goes through DensityPatch, which
// has to be given the box of a stroke and run the stroke itself.
HeightMap mapOf(std::int32_t maxX, std::int32_t maxY) {
    HeightMap map;
    map.recreate(maxX, maxY);
    return map;
}

// Flattens the layer column by column, so two snapshots compare equal only if all cells match.
std::vector<std::uint8_t> valuesOf(const DensityLayer& layer) {
    std::vector<std::uint8_t> out;
    for (std::int32_t x = 0; x < layer.columns(); ++x)
        for (std::int32_t y = 0; y < layer.rows(); ++y) out.push_back(layer.at(x, y));
    return out;
}

TEST(DensityLayer, ANewMapIsDenseEverywhereAndHoldsNoLayer) {
    HeightMap map = mapOf(40, 30);
    EXPECT_EQ(map.density().columns(), 41);
    EXPECT_EQ(map.density().rows(), 31);
    EXPECT_FALSE(map.density().isPainted());
    EXPECT_EQ(map.density().bytes(), 0u);
    map.density().set(3, 4, 255);  // painting "no thinning" takes no memory either
    EXPECT_EQ(map.density().bytes(), 0u);
    EXPECT_EQ(map.density().at(3, 4), 255);
    EXPECT_TRUE(HeightMap().density().columns() == 0);
}

TEST(DensityLayer, ACopyKeepsTheLayerAndANewGridStartsAgain) {
    HeightMap map = mapOf(10, 10);
    map.density().set(2, 3, 7);
    const HeightMap copy = map.copied();
    EXPECT_EQ(copy.density().at(2, 3), 7);
    EXPECT_EQ(copy.density().thinnedCells(), 1u);
    // Recreating drops the paint along with the old size, so a stroke never carries over to cells
    // of another grid.
    map.recreate(20, 5);
    EXPECT_FALSE(map.density().isPainted());
    EXPECT_EQ(map.density().columns(), 21);
    EXPECT_EQ(map.density().rows(), 6);
}

TEST(DensityLayer, ThinnedCellsCountWhatIsBelow255) {
    DensityLayer layer(4, 4);
    layer.set(1, 1, 0);
    // Overwriting a cell that is already thinned must not count it twice; the count changes only
    // when a cell crosses 255.
    layer.set(1, 1, 10);
    layer.set(2, 2, 100);
    EXPECT_EQ(layer.thinnedCells(), 2u);
    layer.set(1, 1, 255);
    EXPECT_EQ(layer.thinnedCells(), 1u);
    layer.set(9, 9, 0);  // outside: nothing
    EXPECT_EQ(layer.thinnedCells(), 1u);
}

struct PaintRow {
    const char* name;
    float x, y;  // twips
    const char* radius;
    std::uint8_t value;
};

class PaintDensity : public ::testing::TestWithParam<PaintRow> {};

TEST_P(PaintDensity, SetsExactlyTheBrushDiscAndLeavesTheHeights) {
    const PaintRow& row = GetParam();
    HeightMap map = mapOf(50, 40);
    // 500 twips over 50 and 400 over 40 make a cell 10 twips wide, the divisor used below.
    const PictureSize picture{500, 400};
    paintDensity(row.x, row.y, row.radius, picture, row.value, map);
    // An independent disc: the cells closer to the press's cell than the radius in cells.
    const long cx = std::lround(row.x) / 10;
    const long cy = std::lround(row.y) / 10;
    char* end = nullptr;
    const double typed = std::strtod(row.radius, &end);
    // Text that is not wholly a number gives radius 0. Integer division does the same to "9", as 9
    // / 10 is 0, and no distance is below 0.
    const long r = *end == '\0' ? std::lround(typed) / 10 : 0;
    std::uint64_t inside = 0;
    for (std::int32_t x = 0; x <= 50; ++x)
        for (std::int32_t y = 0; y <= 40; ++y) {
            // The distance is rounded before it is compared. With r = 5, offset (4, 2) is 4.47
            // away, rounds to 4 and is inside, while (5, 0) is outside.
            const bool in = std::lround(std::hypot(x - cx, y - cy)) < r;
            inside += in;
            ASSERT_EQ(map.density().at(x, y), in ? row.value : 255) << x << ", " << y;
            ASSERT_EQ(map.heightAt(x, y), 0);
        }
    EXPECT_EQ(map.density().thinnedCells(), row.value == 255 ? 0 : inside);
}

// The corner press at 4, 6 falls in cell (0, 0) with a radius of 12 cells, so much of its disc is
// off the map. The far press falls in cell (49, 39), one short of the last.
INSTANTIATE_TEST_SUITE_P(
    Rows, PaintDensity,
    ::testing::Values(PaintRow{"a disc in the middle", 250, 200, "50", 0},
                      PaintRow{"a disc cut by the corner", 4, 6, "120", 128},
                      PaintRow{"a disc past the far edge", 498, 398, "80", 1},
                      PaintRow{"255 leaves the layer unpainted", 250, 200, "50", 255},
                      PaintRow{"a radius below a cell paints nothing", 250, 200, "9", 0},
                      PaintRow{"a radius that is no number paints nothing", 250, 200, "abc", 0}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must stay distinct after the replacement.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PaintDensity, ARadiusBeyond32BitsFailsNamingTheField) {
    HeightMap map = mapOf(10, 10);
    EXPECT_THROW_MSG(paintDensity(50, 50, "1e12", {100, 100}, 0, map), OverflowError,
                     "\"Radius\": \"1e12\" does not fit in a 32-bit integer (-2147483648 to "
                     "2147483647).");
    // The radius is refused before the first cell changes, so a failed press leaves no partial
    // stroke.
    EXPECT_FALSE(map.density().isPainted());
}

TEST(DensityPatch, UndoAndRedoGiveTheLayerBackCellForCell) {
    HeightMap map = mapOf(30, 30);
    // An earlier stroke overlaps the next one, so undo has to bring back 40 in some cells and 255
    // in others.
    paintDensity(100, 100, "60", {300, 300}, 40, map);
    const std::vector<std::uint8_t> before = valuesOf(map.density());
    const CellBox box = pressBox(150, 120, "80", {300, 300}, map);
    // The stroke runs inside record, and the box must cover all cells it changes, or undo would
    // miss those outside.
    DensityPatch patch = DensityPatch::record(map.density(), box, [&] {
        paintDensity(150, 120, "80", {300, 300}, 200, map);
    });
    ASSERT_FALSE(patch.empty());
    const std::vector<std::uint8_t> after = valuesOf(map.density());
    const std::uint64_t thinnedAfter = map.density().thinnedCells();
    // The swap trades the patch's values for the layer's, so the same call undoes the stroke and,
    // made again, redoes it.
    patch.swap(map.density());
    EXPECT_EQ(valuesOf(map.density()), before);
    patch.swap(map.density());
    EXPECT_EQ(valuesOf(map.density()), after);
    EXPECT_EQ(map.density().thinnedCells(), thinnedAfter);

    // A stroke that changes nothing keeps nothing.
    EXPECT_TRUE(DensityPatch::record(map.density(), box, [] {}).empty());
}

struct MaskRow {
    const char* name;
    std::optional<std::uint8_t> image;    // the Options → Density Map image, one value
    std::optional<std::uint8_t> painted;  // cell (0, 0) painted so
    std::optional<std::uint8_t> want;     // none: no mask
};

TEST(WithPaintedDensity, TheImageAndTheLayerMultiply) {
    const MaskRow rows[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"an image alone", 128, std::nullopt, 128},
        {"a layer alone", std::nullopt, 100, 100},
        {"both multiply", 128, 128, 64},
        {"a zero in either keeps nothing", 255, 0, 0},
    };
    for (const MaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        DensityLayer layer(2, 1);
        if (row.painted) layer.set(0, 0, *row.painted);
        std::shared_ptr<const DensityMask> image;
        // The image is 3 by 2, so (2, 1), read below, is its last pixel.
        if (row.image)
            image = std::make_shared<DensityMask>(3, 2, std::vector<std::uint8_t>(6, *row.image));
        const auto mask = withPaintedDensity(image, layer);
        if (!row.want) {
            EXPECT_EQ(mask, nullptr);
            continue;
        }
        ASSERT_NE(mask, nullptr);
        // Values multiply as fractions of 255: 128 * 128 / 255 is 64.25, stored as 64.
        EXPECT_EQ(mask->at(0, 0), *row.want);
        EXPECT_EQ(mask->at(2, 1), row.image.value_or(255));  // an unpainted cell
        if (!row.painted) {
            // Without paint the image itself comes back, the same object and not an equal copy.
            EXPECT_EQ(mask, image);
        }
    }
}

TEST(DensityTint, ClearAtFullDensityBlueBelow) {
    EXPECT_EQ(densityTint(255), 0u);
    EXPECT_EQ(densityTint(0) >> 24, 191u);
    // Premultiplied channels cannot exceed alpha, so full blue at alpha 191 is stored as 191.
    EXPECT_EQ(densityTint(0) & 0xFFu, 191u);  // premultiplied: blue at its alpha
    EXPECT_GT(densityTint(0) >> 24, densityTint(128) >> 24);
}

}  // namespace
}  // namespace quillow
