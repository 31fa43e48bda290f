// SPDX-License-Identifier: MIT
// Where a map run's objects grow: slope range, standing on the ground, density masks, groves,
// clearings and paths, each checked against the exported terrain and the records read back.
#include "heightmap/mapgenerator.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "heightmap/picture.h"
#include "heightmap/presses.h"
#include "scene/records.h"
#include "scene/terrain.h"
#include "support/expectfailure.h"
#include "support/fakes.h"
#include "support/terrainreadback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillow {
namespace {

using testing::TerrainReadBack;
using testing::Vector3;

// These tests run the map generator over a small height map and check where the objects of the
// written scene stand. A test shapes the map with makeMap, fills in the shared inputs and options,
// and then calls run, which scripts the answer to the multiplier question, generates the scene
// text and parses it back into records. Slopes and normals come from terrain exported from the
// same map, so the generator is not checked against its own figures. The map must be made before a
// run, and the options in force are those at the moment of the call.
class GrowthMap : public ::testing::Test {
  protected:
    // A 201 × 201 map; with `hills`, the steep two hills of two presses.
    void makeMap(bool hills, const char* size = "200") {
        // A size of "200" gives indices 0 to 200, hence 201 cells a side. The generator's field
        // sizes take the same text, so that objects are drawn over the very grid made here.
        const PictureSize picture = updateMap({size, size}, map);
        inputs.fieldX = inputs.fieldY = size;
        if (!hills) return;
        std::vector<CellPress> presses(2);
        presses[0] = {60, 60, {"255", "900"}};
        presses[1] = {140, 130, {"200", "700"}};
        applyPresses(presses, picture, 1, map);
    }
    scene::SceneRecords run(const std::string& multiplier = "1") {
        dialogs.answers.push_back(multiplier);
        MapGenerator generator(inputs, dialogs, map, names, random);
        generator.setPlacement(options);
        generator.setTerrainStep(step);
        const SceneText text = generator.run();
        return scene::readSceneRecords(text.text);
    }

    MapInputs inputs;
    testing::ScriptedDialogs dialogs;
    HeightMap map;
    ObjectNameList names;
    // The fixed clock keeps the draws the same from one execution to the next, even in a test that
    // sets no seed.
    RandomSource random{[] { return std::uint64_t{1234567}; }};
    PlacementOptions options;
    std::int32_t step = 1;  // the terrain's, which the slopes are read from
};

TEST_F(GrowthMap, NoObjectStandsOnASlopeOutsideItsRangeOfTheExportedTerrain) {
    makeMap(true);
    const struct {
        const char* name;
        double low, high;
        const char* multiplier;
        // The map has 201 × 201 = 40401 cells, an eighth of which is about 5050: 3000 objects stay
        // below that and 9000 go above it, so the rows cover both ways.
        const char* count;  // from an eighth of the cells on, a block's slopes are looked up first
        std::int32_t step = 1;
    } rows[] = {
        {"gentle, multiplier 1", 0, 30, "1", "3000"},
        {"steep, multiplier 1", 40, 90, "1", "3000"},
        {"middle, multiplier 3", 60, 75, "3", "3000"},
        {"flat only, multiplier 2", 0, 0, "2", "3000"},
        {"steep, multiplier 2, many objects", 45, 90, "2", "9000"},
        {"gentle, multiplier 1, many objects", 0, 20, "1", "9000"},
        {"gentle, multiplier 2, every 4th cell", 0, 25, "2", "3000", 4},
        {"steep, multiplier 2, every 3rd cell, many objects", 35, 90, "2", "9000", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        options = {};
        options.seed = 11;
        options.slope = SlopeRange{row.low, row.high};
        inputs.objectCount = row.count;
        step = row.step;
        const scene::SceneRecords records = run(row.multiplier);
        // Without this check a run that placed too few objects, or none, would pass the loop
        // below.
        ASSERT_EQ(records.objects.size(), std::stoul(row.count));
        // Multiplier and step must be those of the run, since both shape the triangles whose
        // slopes are compared.
        const TerrainReadBack ground(
            scene::objText(scene::mapTerrain(map, std::stod(row.multiplier), row.step), "terrain"));
        for (const scene::SceneObject& o : records.objects) {
            bool fits = false;
            // A position can yield several normals, and one within the range is enough. With no
            // normal at all the object fails. The margin of 1e-6 lets the row from 0 to 0 accept
            // flat ground despite rounding.
            for (const Vector3& n : ground.normalsAt(o.x, o.y)) {
                const double slope = TerrainReadBack::slopeOf(n);
                fits = fits || (slope >= row.low - 1e-6 && slope <= row.high + 1e-6);
            }
            ASSERT_TRUE(fits) << o.x << " " << o.y;
        }
    }
}

TEST_F(GrowthMap, TodaysSteepMapPutsMoreThanHalfTheTreesOnSlopesOver30) {
    // The case the slope range is for, and that with it none stands there.
    makeMap(true);
    inputs.objectCount = "2000";
    options.seed = 3;
    const TerrainReadBack ground(scene::objText(scene::mapTerrain(map, 1), "terrain"));
    // Counts by the first normal alone; at(0) throws where there is none, so an object off the
    // terrain cannot pass as standing on flat ground.
    const auto steep = [&](const scene::SceneRecords& records) {
        std::size_t n = 0;
        for (const scene::SceneObject& o : records.objects)
            if (TerrainReadBack::slopeOf(ground.normalsAt(o.x, o.y, 0).at(0)) > 30) ++n;
        return n;
    };
    // The run without a range is the control: only because many objects stand on steep ground here
    // does the zero below show that the range works.
    EXPECT_GT(steep(run()), 800u);
    options.slope = SlopeRange{0, 30};
    EXPECT_EQ(steep(run()), 0u);
}

TEST_F(GrowthMap, AlignedObjectsStandOnTheirTrianglesAndNeverLeanPastTheLimit) {
    makeMap(true);
    inputs.objectCount = "2000";
    const struct {
        const char* name;
        double align, alignMax;
        double rotation;
    } rows[] = {
        {"align 1", 1, 90, 0},
        {"align 1, any heading", 1, 90, 360},
        {"align 0.7, at most 15", 0.7, 15, 360},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        options = {};
        options.seed = 5;
        options.align = row.align;
        options.alignMax = row.alignMax;
        options.rotation = row.rotation;
        const scene::SceneRecords records = run("2");
        const TerrainReadBack ground(scene::objText(scene::mapTerrain(map, 2), "terrain"));
        for (const scene::SceneObject& o : records.objects) {
            // The orientation is optional, so it has to be present before it is dereferenced.
            ASSERT_TRUE(o.orientation);
            const auto& q = *o.orientation;
            // Only the up axis is compared. A heading turns the object about that axis and leaves
            // the lean as it is, so the rows with a rotation of 360 meet the same bounds.
            const Vector3 up = testing::upAxisOf(q.x, q.y, q.z, q.w);
            const double lean = testing::degreesBetween(up, {0, 1, 0});
            ASSERT_LE(lean, row.alignMax + 1e-3);
            // It stands on the terrain too.
            EXPECT_NEAR(o.altitude, scene::mapTerrainHeight(map, 2, o.x, o.y), 1e-3);
            // Only a full alignment brings the axis onto a normal; at 0.7 it stops short, and the
            // limit above is what is checked. Starting from 180, the widest angle there is, makes
            // an object without any normal fail.
            if (row.align == 1) {
                double best = 180;
                for (const Vector3& n : ground.normalsAt(o.x, o.y))
                    best = std::min(best, testing::degreesBetween(up, n));
                ASSERT_LE(best, 0.5) << o.x << " " << o.y;
            }
        }
    }
}

TEST_F(GrowthMap, AHalfBlackMaskKeepsTheBlackHalfEmptyAndARampGivesItsShares) {
    makeMap(false, "255");  // 256 × 256 cells
    std::vector<std::uint8_t> half(256 * 256), ramp(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Pixels lie row by row, one per cell. An object stands at its column plus a fraction,
            // so with columns 0 to 127 black none may have an x below 128.
            half[static_cast<std::size_t>(y * 256 + x)] = x < 128 ? 0 : 255;
            ramp[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint8_t>(x);
        }
    options.seed = 17;
    inputs.objectCount = "100000";
    options.density = std::make_shared<DensityMask>(256, 256, half);
    for (const scene::SceneObject& o : run().objects) ASSERT_GE(o.x, 128) << o.y;

    options.density = std::make_shared<DensityMask>(256, 256, ramp);
    const scene::SceneRecords records = run();
    ASSERT_EQ(records.objects.size(), 100000u);
    std::array<double, 10> counts{};
    // Each tenth is 25.6 columns wide: x = 100 gives 3.9 and counts in tenth 3. The cap at 9 keeps
    // an x rounded up to 256 inside the array.
    for (const scene::SceneObject& o : records.objects)
        counts[std::min<std::size_t>(static_cast<std::size_t>(o.x / 25.6), 9)] += 1;
    // Column X holds the chance X / 255 along [X, X + 1): the share of each tenth of the width.
    // A size of 255 draws the column round(255 r - 1), again while it is -1: columns 0 to 253
    // alike, 254 half as often, 255 never.
    std::array<double, 10> expected{};
    double total = 0;
    // Sums 100 midpoints per column because the tenths cut through columns: of column 25, the 60
    // midpoints below 25.6 go to the first tenth and the other 40 to the second.
    for (int step = 0; step < 256 * 100; ++step) {
        const double x = (step + 0.5) / 100;
        const int column = static_cast<int>(x);
        const double drawn = column < 254 ? 1 : column == 254 ? 0.5 : 0;
        // Column 100 weighs 100 / 255, about 0.39, while column 254 weighs half of 254 / 255,
        // about 0.50.
        const double chance = drawn * column / 255;
        expected[std::min<std::size_t>(static_cast<std::size_t>(x / 25.6), 9)] += chance;
        total += chance;
    }
    for (std::size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const double share = counts[k] / 100000;
        const double want = expected[k] / total;
        // 3 %, or for the thin tenths, whose counts vary more, three standard deviations.
        const double deviation = std::sqrt(want * (1 - want) / 100000);
        // The first tenth expects a share of about 0.0098: 3 % of it is 0.0003, but three
        // deviations are 0.0009, so the latter decide. From a share of 1/11 upwards the 3 % are
        // the wider bound.
        EXPECT_NEAR(share, want, std::max(0.03 * want, 3 * deviation));
    }
}

TEST_F(GrowthMap, AMaskOfTheWrongSizeSaysWhichSizeItMustBe) {
    makeMap(false);
    // The mask is sound in itself, six values for 3 × 2 pixels, so the refusal can only come from
    // comparing it with the map.
    options.density = std::make_shared<DensityMask>(3, 2, std::vector<std::uint8_t>(6, 255));
    inputs.objectCount = "10";
    EXPECT_THROW_MSG(run(), ConversionError,
                     "\"Density map\": the image has 3 × 2 pixels; it must have 201 × 201, one "
                     "pixel per cell of the height map.");
    EXPECT_TRUE(dialogs.prompts.empty());  // refused before the multiplier is asked
}

TEST_F(GrowthMap, ClumpsGatherTheObjectsInGroves) {
    makeMap(false, "400");
    inputs.objectCount = "4000";
    options.seed = 23;
    // Each call runs the generator anew with the current options. The Clark-Evans ratio divides
    // the mean distance to the nearest neighbour by that expected of random points: about 1 is
    // random, less is clustered. The area is that of 401 cells a side.
    const auto ratio = [&] {
        std::vector<std::pair<double, double>> points;
        for (const scene::SceneObject& o : run().objects) points.emplace_back(o.x, o.y);
        return testing::clarkEvans(points, 401.0 * 401.0);
    };
    EXPECT_NEAR(ratio(), 1.0, 0.06);
    // Several seeds, so that the result does not hang on one lucky layout of groves.
    for (const std::uint64_t seed : {23, 24, 25}) {
        SCOPED_TRACE(seed);
        options.seed = seed;
        options.clumpSize = 40;
        options.clumpContrast = 1;
        EXPECT_LE(ratio(), 0.7);
        options.clumpContrast = 0;  // groves of no contrast: random again
        EXPECT_NEAR(ratio(), 1.0, 0.06);
    }
}

TEST_F(GrowthMap, NoObjectStandsInAClearingOnAPathOrByAnElement) {
    makeMap(false);
    inputs.objectCount = "20000";
    options.seed = 29;
    // The second clearing reaches past the map's edge, so a clipped circle is covered too.
    options.clearings = {{100, 100, 20}, {10, 190, 15}};
    options.paths = {GroundPath{{{0, 150}, {100, 160}, {200, 150}}},
                     GroundPath{{{30, 0}, {30, 200}}}};
    // This is the full width, so objects keep half of it, 3, from the line itself.
    options.pathWidth = 6;
    options.clearElements = 8;
    options.elements = {{150, 40}, {160, 60}};
    const scene::SceneRecords records = run();
    ASSERT_EQ(records.objects.size(), 20000u);
    // Distance to the nearest point of the segment: t is the projection onto it, clamped so that
    // points beyond an end measure to that end. From (50, 160) to the segment (0, 150) to (100,
    // 160), t is 5100 / 10100, about 0.505, and the distance about 4.98. The two ends must differ,
    // or the division is by zero.
    const auto fromSegment = [](double x, double y, GroundPoint a, GroundPoint b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t =
            std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
    };
    for (const scene::SceneObject& o : records.objects) {
        for (const Clearing& c : options.clearings)
            ASSERT_GE(std::hypot(o.x - c.x, o.y - c.y), c.radius);
        for (const GroundPoint& e : options.elements)
            ASSERT_GE(std::hypot(o.x - e.x, o.y - e.y), 8);
        for (const GroundPath& p : options.paths)
            for (std::size_t k = 1; k < p.points.size(); ++k)
                ASSERT_GE(fromSegment(o.x, o.y, p.points[k - 1], p.points[k]), 3);
    }
}

TEST_F(GrowthMap, TooFewPlacesAsksToKeepWhatFits) {
    makeMap(false, "20");
    inputs.objectCount = "100";
    options.seed = 1;
    options.clearings = {{10, 10, 14.5}};  // leaves only the corners
    options.spacing = 2;
    // The scripted No declines to keep the objects that fit, which must leave an empty text and a
    // cancelled generator. The generator is built here rather than through run because its state
    // is examined afterwards.
    dialogs.yesNo = {false};
    dialogs.answers.push_back("1");
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(options);
    EXPECT_TRUE(generator.run().text.empty());
    EXPECT_TRUE(generator.cancelled());
    // Exactly one question must have been asked before the first is read.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_THAT(dialogs.questions[0],
                ::testing::MatchesRegex("Only [0-9]+ of 100 objects fit on 21 × 21 cells of the "
                                        "height map with spacing 2, 1 clearing\\. Keep the [0-9]+ "
                                        "that fit\\? No cancels the run\\."));
}

TEST_F(GrowthMap, ASeededRunRepeatsAndEveryOptionOffIsTodaysRun) {
    makeMap(true);
    inputs.objectCount = "500";
    options.seed = 99;
    options.slope = SlopeRange{0, 40};
    options.clumpSize = 30;
    options.align = 0.5;
    options.clearings = {{50, 50, 10}};
    // Every call has its own random source, so nothing carries over from the run before and equal
    // texts must come from equal settings.
    const auto text = [&] {
        dialogs.answers.push_back("1");
        RandomSource fresh;
        MapGenerator generator(inputs, dialogs, map, names, fresh);
        generator.setPlacement(options);
        return generator.run().text;
    };
    const std::string first = text();
    EXPECT_EQ(text(), first);
    // This clears the seed as well, so the two runs below also rely on a fresh source starting
    // alike each time.
    options = {};
    const std::string off = text();
    options.alignMax = 90;  // the default limit alone is no option
    options.clumpContrast = 1;
    EXPECT_EQ(text(), off);
    // Shows that the options do alter the text; if they were ignored, the equalities above would
    // hold as well.
    EXPECT_NE(off, first);
}

}  // namespace
}  // namespace quillow
