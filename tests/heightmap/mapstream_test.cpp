// SPDX-License-Identifier: MIT
// A map run streamed in pieces is the run held whole, byte for byte.
#include "heightmap/circlebrush.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/noise.h"
#include "heightmap/picture.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow {
namespace {

// Runs the map generator twice on equal inputs, once returning the whole text and once passing it
// to a callback in parts, and compares the two strings. A row picks the map, the placement rules
// and the object count. heldOrStreamed builds the map, names, dialogs and random source anew on
// every call, so no state carries over and a difference can only come from how the text was
// delivered.
struct StreamRow {
    const char* name;
    PlacementOptions placement;
    bool multiple = false;
    bool follow = false;
    std::int32_t step = 1;
    bool fine = false;
    const char* objects = "5000";
};

class MapStream : public ::testing::TestWithParam<StreamRow> {};

// `piece` matters only when streamed. `pieces` is added to, not reset, so the caller starts it at
// 0.
std::string heldOrStreamed(const StreamRow& row, bool streamed, std::int64_t piece,
                           std::size_t* pieces = nullptr) {
    HeightMap map;
    updateMap({"120", "80"}, map);
    if (row.fine) {
        NoiseOptions noise;
        noise.featureSize = 15;
        generateNoise(map, noise, 2);
    } else {
        BrushInputs brush;
        brush.altitude = "240";
        brush.radius = "500";
        UpCircle(600, 400, brush, {1200, 800}, 2, map);
    }
    MapInputs inputs;
    inputs.fieldX = "120";
    inputs.fieldY = "80";
    inputs.objectCount = row.objects;
    inputs.multipleObjects = row.multiple;
    inputs.castShadows = true;
    ObjectNameList names;
    names.addName("oak");
    names.addName("fir \"tall\"");
    testing::ScriptedDialogs dialogs;
    dialogs.answers = {"3"};
    // A constant source, so separately built generators draw the same value from it.
    RandomSource random([] { return std::uint64_t{77}; });
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(row.placement);
    generator.setFollowTerrain(row.follow);
    generator.setTerrainStep(row.step);
    if (!streamed) return generator.run().text;
    std::string text;
    generator.stream(
        [&](const SceneText& part) {
            text += part.text;
            if (pieces) ++*pieces;
        },
        piece);
    return text;
}

TEST_P(MapStream, PiecesJoinedAreTheHeldRun) {
    const StreamRow& row = GetParam();
    std::size_t pieces = 0;
    const std::string held = heldOrStreamed(row, false, 0);
    EXPECT_EQ(heldOrStreamed(row, true, 700, &pieces), held);
    // Division rounded up: 5000 objects make 5699 / 700 = 8 pieces, the last of 100 objects, and
    // 4321 make 7.
    EXPECT_EQ(pieces, (std::stoul(row.objects) + 699) / 700);
    // 1 << 20 is above every row's object count, so the whole run fits in one piece.
    EXPECT_EQ(heldOrStreamed(row, true, 1 << 20), held);
}

// Without a third argument the band stays an empty optional, so no height limit is set.
PlacementOptions with(double rotation, double tilt, std::optional<AltitudeBand> band = {}) {
    PlacementOptions o;
    o.rotation = rotation;
    o.tilt = tilt;
    o.band = band;
    return o;
}

INSTANTIATE_TEST_SUITE_P(Runs, MapStream,
                         ::testing::Values(StreamRow{"Plain", {}}, StreamRow{"Names", {}, true},
                                           StreamRow{"RotationAndTilt", with(360, 10)},
                                           StreamRow{"Band", with(0, 0, AltitudeBand{50, 255})},
                                           StreamRow{"FollowingAtAStep", {}, false, true, 3},
                                           StreamRow{"FineMap", {}, false, false, 1, true},
                                           StreamRow{"FineMapFollowing", with(90, 0), true, true, 1,
                                                     true, "4321"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
