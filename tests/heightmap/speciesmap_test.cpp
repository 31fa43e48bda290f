// SPDX-License-Identifier: MIT
// Map runs of several species, checked against the map, the exported terrain and the records
// read back.
#include "heightmap/mapgenerator.h"

#include "heightmap/picture.h"
#include "heightmap/presses.h"
#include "scene/records.h"
#include "scene/terrain.h"
#include "support/expectfailure.h"
#include "support/fakes.h"
#include "support/terrainreadback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace quillow {
namespace {

using testing::TerrainReadBack;
using testing::Vector3;

// Places three species on a map with two hills, reads the scene text back and checks each object
// against the rules of its kind. The fixture holds the map, inputs, dialogs and options; a test
// sets the options first, then calls run, which hands them and the species table to a new
// generator. Heights are checked on the map itself, but slopes on the terrain exported from it, so
// the placement is not judged by its own figures.
Species kind(std::string name, double weight, double radius) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    s.radius = radius;
    return s;
}

// Firs high and not too steep, birches low, bushes anywhere between them: the forest of a
// valley between two hills.
SpeciesTable valleyForest() {
    SpeciesTable table;
    table.rows = {kind("fir", 2, 4), kind("birch", 1, 3), kind("bush", 3, 1)};
    // Fir starts at 120 and birch ends at 100, so the two can never share a cell, and cells from
    // 101 to 119 are left to bush.
    table.rows[0].altitude = AltitudeBand{120, 255};
    table.rows[0].slope = DegreeRange{0, 35};
    table.rows[1].altitude = AltitudeBand{0, 100};
    table.rows[2].lowSize = 0.2;
    table.rows[2].highSize = 0.3;
    return table;
}

class SpeciesMap : public ::testing::Test {
  protected:
    void SetUp() override {
        const PictureSize picture = updateMap({"400", "400"}, map);
        // The field is as large as the map, so one unit of position is one cell and the tests can
        // turn a position into a cell by rounding down.
        inputs.fieldX = inputs.fieldY = "400";
        std::vector<CellPress> presses(2);
        presses[0] = {120, 120, {"255", "1200"}};
        presses[1] = {280, 260, {"230", "1000"}};
        applyPresses(presses, picture, 5, map);
    }
    // Each call queues one more dialog answer. The table is passed by pointer and only has to last
    // for this call.
    scene::SceneRecords run(const SpeciesTable& table, const char* count) {
        inputs.objectCount = count;
        dialogs.answers.push_back("1");
        MapGenerator generator(inputs, dialogs, map, names, random);
        generator.setPlacement(options);
        generator.setSpecies(&table);
        return scene::readSceneRecords(generator.run().text);
    }

    MapInputs inputs;
    testing::ScriptedDialogs dialogs;
    HeightMap map;
    ObjectNameList names;
    RandomSource random{[] { return std::uint64_t{99}; }};
    PlacementOptions options;
};

TEST_F(SpeciesMap, EachKindKeepsItsHeightsSlopesRoomsAndShare) {
    options.seed = 21;
    const SpeciesTable table = valleyForest();
    const scene::SceneRecords records = run(table, "4000");
    ASSERT_EQ(records.objects.size(), 4000u);
    const TerrainReadBack ground(scene::objText(scene::mapTerrain(map, 1), "terrain"));
    std::map<std::string, int> counts;
    const auto nameOf = [&](const scene::SceneObject& o) { return records.names[o.name]; };
    for (const scene::SceneObject& o : records.objects) {
        const std::string name = nameOf(o);
        ++counts[name];
        // The cell that holds the point: x = 12.7 lies in column 12.
        const int height = map.heightAt(static_cast<std::int32_t>(std::floor(o.x)),
                                        static_cast<std::int32_t>(std::floor(o.y)));
        if (name == "fir") {
            ASSERT_GE(height, 120) << o.x << " " << o.y;
            // A point on an edge of the terrain touches several faces, each with its own normal.
            // One face within 35 degrees is enough; the 1e-6 absorbs rounding in the text.
            bool gentle = false;
            for (const Vector3& n : ground.normalsAt(o.x, o.y))
                gentle = gentle || TerrainReadBack::slopeOf(n) <= 35 + 1e-6;
            ASSERT_TRUE(gentle) << o.x << " " << o.y;
        } else if (name == "birch") {
            ASSERT_LE(height, 100) << o.x << " " << o.y;
        } else {
            ASSERT_EQ(name, "bush");
            ASSERT_LT(o.scale, 0.5 + 1e-9);
        }
    }
    // A share is the weight over the sum 2 + 1 + 3 = 6, so fir expects 2 / 6. The tolerance 0.02
    // is 80 of 4000 objects: 1254 to 1413 firs pass. A kind that is absent counts as 0 and fails.
    EXPECT_NEAR(counts["fir"] / 4000.0, 1 / 3.0, 0.02);
    EXPECT_NEAR(counts["birch"] / 4000.0, 1 / 6.0, 0.02);
    EXPECT_NEAR(counts["bush"] / 4000.0, 1 / 2.0, 0.02);

    // Every pair, sorted along x: none nearer than the larger of the two rooms.
    const std::map<std::string, double> room{{"fir", 4}, {"birch", 3}, {"bush", 1}};
    std::vector<const scene::SceneObject*> byX;
    for (const scene::SceneObject& o : records.objects) byX.push_back(&o);
    // Sorting lets the inner loop stop at the first gap of 4 along x. That is the largest room, so
    // later objects are far enough away whatever their y.
    std::sort(byX.begin(), byX.end(), [](auto* a, auto* b) { return a->x < b->x; });
    for (std::size_t i = 0; i < byX.size(); ++i)
        for (std::size_t j = i + 1; j < byX.size() && byX[j]->x - byX[i]->x < 4; ++j) {
            const double d = std::hypot(byX[j]->x - byX[i]->x, byX[j]->y - byX[i]->y);
            // A fir and a birch must be 4 apart, a birch and a bush 3, two bushes 1.
            ASSERT_GE(d, std::max(room.at(nameOf(*byX[i])), room.at(nameOf(*byX[j]))))
                << nameOf(*byX[i]) << " and " << nameOf(*byX[j]);
        }
}

TEST_F(SpeciesMap, AKindWhoseBandHoldsNoCellIsRefusedBeforeAnyDraw) {
    SpeciesTable table = valleyForest();
    // Heights are bytes and end at 255, so a band that starts at 256 is empty on any map.
    table.rows[1].altitude = AltitudeBand{256, 300};
    EXPECT_THROW_MSG(run(table, "10"), IndexError, ::testing::StartsWith("\"birch\": "));
}

}  // namespace
}  // namespace quillow
