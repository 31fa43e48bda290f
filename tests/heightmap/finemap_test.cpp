// SPDX-License-Identifier: MIT
// Fine heights: the plane of levels, the brush and undo on it, and terrains at a step.
#include "core/failure.h"
#include "heightmap/cellpatch.h"
#include "heightmap/circlebrush.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "heightmap/terrainheight.h"
#include "scene/terrain.h"
#include "tests/support/expectfailure.h"
#include "tests/support/recordreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quillow {
namespace {

// Checks maps that hold 16-bit levels beside their bytes, through the brush, undo, stepped
// terrains and the text of a map run. A level is 257 times a height, so 255 * 257 = 65535 fills
// the range exactly, and both views of a cell must agree after a write. Terrain tests compare two
// routes to one result: a height looked up directly with one from the built mesh, and streamed
// text with text held whole. Random maps depend only on size and seed, so a second call stands in
// for a copy.
HeightMap randomFineMap(std::int32_t maxX, std::int32_t maxY, unsigned seed) {
    HeightMap map;
    map.recreate(maxX, maxY);
    std::mt19937 random(seed);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows())
            map.setLevel(x, y, static_cast<std::uint16_t>(random() & 0xFFFF));
    return map;
}

TEST(FineMap, AByteMapHasNoLevelsAndReadsItsBytesAsLevels) {
    HeightMap map;
    map.recreate(3, 2);
    map.setHeight(1, 1, 200);
    EXPECT_FALSE(map.isFine());
    EXPECT_TRUE(map.levels(0).empty());
    // A byte map answers for levels by multiplying, 200 * 257 = 51,400, without storing them.
    EXPECT_EQ(map.levelAt(1, 1), 200 * 257);
    EXPECT_EQ(map.preciseHeightAt(1, 1), 200.0);
    const std::uint64_t byteMap = map.residentBytes();
    map.makeFine();
    EXPECT_TRUE(map.isFine());
    // Making the map fine adds storage but must leave each height where it was.
    EXPECT_EQ(map.levelAt(1, 1), 200 * 257);
    EXPECT_GT(map.residentBytes(), byteMap);
}

TEST(FineMap, ALevelSetsItsRoundedByte) {
    struct Row {
        std::uint16_t level;
        std::uint8_t byte;
    };
    // The byte is the level over 257, rounded: 128 / 257 is 0.498 and gives 0, 129 / 257 is 0.502
    // and gives 1. As 257 is odd, no level falls exactly halfway.
    const Row rows[] = {{0, 0},       {128, 0},     {129, 1},    {257, 1},
                        {65406, 254}, {65407, 255}, {65535, 255}};
    HeightMap map;
    map.recreate(0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        map.setLevel(0, 0, row.level);
        EXPECT_EQ(map.levelAt(0, 0), row.level);
        EXPECT_EQ(map.heightAt(0, 0), row.byte);
        EXPECT_DOUBLE_EQ(map.preciseHeightAt(0, 0), row.level / 257.0);
    }
    // A byte written on a fine map is that byte's level.
    map.setHeight(0, 0, 9);
    EXPECT_EQ(map.levelAt(0, 0), 9 * 257);
}

TEST(FineMap, TheBrushStampsTheProfileAtFullPrecision) {
    HeightMap map;
    const PictureSize picture = updateMap({"60", "60"}, map);
    map.makeFine();
    BrushInputs brush;
    brush.altitude = "200.5";
    brush.radius = "300";  // 30 cells
    UpCircle(300, 300, brush, picture, 2, map);
    for (const std::int32_t d : {0, 5, 17, 29}) {
        SCOPED_TRACE(d);
        // The profile falls with the square of the rim: at d = 0 it is the full 900 / 900, at d =
        // 29 it is 15.5 * 15.5 / 900, about 0.27.
        const double rim = 30 - d / 2.0;
        const double expected = std::nearbyint(200.5 * 257 * (rim * rim / 900.0));
        EXPECT_EQ(map.levelAt(30 + d, 30), expected);
        EXPECT_EQ(map.heightAt(30 + d, 30), byteOfLevel(map.levelAt(30 + d, 30)));
    }
    // The disc ends abruptly: the formula would still give a quarter of the height at d = 30, but
    // that cell is outside and stays 0.
    EXPECT_EQ(map.levelAt(30 + 30, 30), 0);
    // A press on higher ground pulls it halfway down, at full precision.
    brush.altitude = "0";
    UpCircle(300, 300, brush, picture, 2, map);
    const double rim = 30;
    // The centre held 51,528, and halfway to altitude 0 is 25,764.
    EXPECT_EQ(map.levelAt(30, 30), std::nearbyint(200.5 * 257 * (rim * rim / 900.0) / 2));
}

TEST(FineMap, TheBrushOnAFineCopyOfAByteMapLandsWithinTheBytesRounding) {
    HeightMap bytes;
    const PictureSize picture = updateMap({"80", "50"}, bytes);
    HeightMap fine;
    updateMap({"80", "50"}, fine);
    fine.makeFine();
    BrushInputs brush;
    const struct {
        float x, y;
        const char* altitude;
        const char* radius;
    } presses[] = {{400, 250, "255", "400"}, {100, 100, "90", "250"}, {700, 300, "30", "600"}};
    for (const auto& press : presses) {
        brush.altitude = press.altitude;
        brush.radius = press.radius;
        UpCircle(press.x, press.y, brush, picture, 3, bytes);
        UpCircle(press.x, press.y, brush, picture, 3, fine);
    }
    // The byte map rounds to whole heights as it goes, so the two drift apart. The bound of 1.5
    // equals half a unit for each of the three presses.
    for (const std::int32_t x : bytes.columns())
        for (const std::int32_t y : bytes.rows())
            ASSERT_LE(std::abs(fine.preciseHeightAt(x, y) - bytes.heightAt(x, y)), 1.5)
                << x << ", " << y;
    // The brush must not turn a byte map fine on its own.
    EXPECT_FALSE(bytes.isFine());
}

TEST(FineMap, UndoOfAPressPutsBackEveryLevel) {
    HeightMap map = randomFineMap(40, 40, 5);
    const HeightMap before = randomFineMap(40, 40, 5);
    const PictureSize picture{400, 400};
    BrushInputs brush;
    brush.altitude = "255";
    brush.radius = "150";
    // The box is worked out from the same position, radius and picture as the press, before it
    // runs, so that it covers the cells the press changes.
    CellPatch patch = CellPatch::record(map, pressBox(200, 200, brush.radius, picture, map),
                                        [&] { UpCircle(200, 200, brush, picture, 1, map); });
    EXPECT_GT(patch.changedCells(), 0u);
    // The expected result comes from the same press on a fresh map, without the patch, so redo is
    // checked against an independent state.
    const HeightMap after = [&] {
        HeightMap copy = randomFineMap(40, 40, 5);
        UpCircle(200, 200, brush, picture, 1, copy);
        return copy;
    }();
    patch.swap(map);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows()) {
            ASSERT_EQ(map.levelAt(x, y), before.levelAt(x, y));
            // Bytes are checked beside levels because undo has to restore both views of a cell.
            ASSERT_EQ(map.heightAt(x, y), before.heightAt(x, y));
        }
    patch.swap(map);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows()) ASSERT_EQ(map.levelAt(x, y), after.levelAt(x, y));
}

// Points and cells must have equal lengths, since the test checks only the number of points before
// it indexes both.
struct AxisRow {
    const char* name;
    std::int32_t max;
    std::int32_t step;
    std::vector<double> points;
    std::vector<std::int32_t> cells;
};

TEST(TerrainStep, AnAxisKeepsEveryStepthCellAndTheLast) {
    // Points are the two map edges with the centres of kept cells between them, and each edge
    // repeats its nearest cell. For max 9 and step 4 the cells 0, 4, 8 and the last, 9, give four
    // centres, six points in all.
    const AxisRow rows[] = {
        {"step 1", 3, 1, {0, 0.5, 1.5, 2.5, 3.5, 4}, {0, 0, 1, 2, 3, 3}},
        {"step 2 ends on a kept cell", 4, 2, {0, 0.5, 2.5, 4.5, 5}, {0, 0, 2, 4, 4}},
        {"step 4 keeps the last", 9, 4, {0, 0.5, 4.5, 8.5, 9.5, 10}, {0, 0, 4, 8, 9, 9}},
        {"a step beyond the map", 5, 100, {0, 0.5, 5.5, 6}, {0, 0, 5, 5}},
        {"one cell", 0, 3, {0, 0.5, 1}, {0, 0, 0}},
    };
    for (const AxisRow& row : rows) {
        SCOPED_TRACE(row.name);
        const MapAxis axis(row.max, row.step);
        ASSERT_EQ(axis.points(), row.points.size());
        for (std::size_t j = 0; j < axis.points(); ++j) {
            EXPECT_EQ(axis.at(j), row.points[j]) << j;
            EXPECT_EQ(axis.cell(j), row.cells[j]) << j;
        }
    }
}

TEST(TerrainStep, FollowingIsTheSteppedMeshToTheLastBit) {
    const HeightMap fine = randomFineMap(37, 23, 9);
    HeightMap bytes;
    bytes.recreate(37, 23);
    std::mt19937 random(4);
    for (const std::int32_t x : bytes.columns())
        for (const std::int32_t y : bytes.rows())
            bytes.setHeight(x, y, static_cast<std::uint8_t>(random()));
    std::uniform_real_distribution<double> across(-2, 40);
    // The cast gives both list entries the type const HeightMap*, without which the list's type
    // could not be deduced.
    for (const HeightMap* map : {&fine, static_cast<const HeightMap*>(&bytes)})
        for (const std::int32_t step : {1, 2, 3, 7, 50}) {
            SCOPED_TRACE(step);
            const scene::TerrainGrid grid = scene::mapTerrain(*map, 3, step);
            EXPECT_EQ(grid.pointCount(), MapAxis(37, step).points() * MapAxis(23, step).points());
            for (int k = 0; k < 2000; ++k) {
                // The map spans 0 to 38 along x, so draws from -2 to 40 also land beyond both
                // edges.
                const double x = across(random);
                const double y = across(random) * 0.6;
                // Exact equality is intended: the direct lookup has to do the same arithmetic as
                // the mesh, not just come close.
                ASSERT_EQ(mapTerrainHeight(*map, 3, x, y, step), grid.heightAt(x, y)) << x << y;
            }
        }
}

TEST(TerrainStep, TheStreamedObjIsTheHeldOneByteForByte) {
    const HeightMap fine = randomFineMap(300, 170, 2);
    HeightMap bytes;
    // One column by 41 rows, the narrow case in which the x axis has a single cell.
    bytes.recreate(0, 40);
    bytes.setHeight(0, 7, 99);
    for (const HeightMap* map : {&fine, static_cast<const HeightMap*>(&bytes)})
        for (const std::int32_t step : {1, 4, 1000}) {
            SCOPED_TRACE(step);
            std::string streamed;
            std::size_t pieces = 0;
            scene::writeMapObj(*map, 2.5, step, "ground", [&](std::string_view text) {
                // The piece is copied at once, as a string_view does not own its text.
                streamed += text;
                ++pieces;
            });
            EXPECT_EQ(streamed, scene::objText(scene::mapTerrain(*map, 2.5, step), "ground"));
            // Only the large map at step 1 is sure to need many pieces; more than ten show that
            // the text is not handed over in one go.
            if (step == 1 && map == &fine) {
                EXPECT_GT(pieces, 10u);
            }
        }
}

TEST(TerrainStep, MaxVerticesGivesTheFinestStepWithinThem) {
    HeightMap map;
    map.recreate(100, 50);
    struct Row {
        std::uint64_t vertices;
        std::int32_t step;
    };
    // Step 1: 103 × 53 points; step 2: 53 × 28; step 10: 13 × 8.
    const Row rows[] = {{5459, 1}, {5458, 2}, {1484, 2}, {1483, 3}, {104, 10}, {16, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vertices);
        const std::int32_t step = stepForVertices(map, row.vertices);
        EXPECT_EQ(step, row.step);
        EXPECT_LE(MapAxis(100, step).points() * MapAxis(50, step).points(), row.vertices);
    }
    // At the coarsest, each axis keeps its first and last cell and two edges, so 4 * 4 = 16
    // vertices is the least this map can have.
    EXPECT_THROW_MSG(stepForVertices(map, 15), ConversionError,
                     "A terrain of this map has at least 16 vertices, more than 15.");
    // The caller's label opens the message, so the user sees which setting was wrong.
    EXPECT_THROW_MSG(checkTerrainStep(0, "\"--step\""), ConversionError,
                     "\"--step\": 0 is no step; it keeps every K-th cell, K from 1 to 2147483647.");
}

TEST(FineMap, AMapRunWritesAFineMapsHeightsAtTheirPrecision) {
    HeightMap map;
    map.recreate(0, 0);
    // The rounded byte would be 4 and give an altitude of 8 at factor 2, while the level gives
    // 2000 / 257, about 7.78, so a loss of precision is plain to see.
    map.setLevel(0, 0, 1000);  // 3.891050583657588
    MapInputs inputs;
    inputs.fieldX = "1";
    inputs.fieldY = "1";
    inputs.objectCount = "3";
    const ObjectNameList names;
    RandomSource random;
    // Drawing and writing are separate steps, and both are given the same map and the same factor
    // of 2.
    const MapDraws draws = drawMapRecords(inputs, map, 2, names, random);
    const SceneText text =
        writeMapText(draws, map, 2, names, false, false, MemoryBudget::freeNow());
    const testing::SceneRead read = testing::readScene(text.text);
    ASSERT_EQ(read.records.size(), 3u);
    for (const testing::ParsedRecord& record : read.records) {
        // The altitude is optional in a parsed record, so it is checked before it is dereferenced.
        ASSERT_TRUE(record.altitude);
        // A tolerance of 1e-12 requires the text to carry nearly all the digits of a double.
        EXPECT_NEAR(testing::valueOf(*record.altitude), 2000.0 / 257, 1e-12) << text.text;
    }
}

}  // namespace
}  // namespace quillow
