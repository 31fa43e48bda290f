// SPDX-License-Identifier: MIT
// The map window's run with placement options: the altitude band, spacing, orientation, seed.
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "scene/records.h"
#include "heightmap/altitudeband.h"
#include "heightmap/picture.h"
#include "support/expectfailure.h"
#include "support/closestpair.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Runs the map generator with placement options and reads the resulting text back into objects to
// check where they landed, how far apart they are and how they are turned. Each run() builds a
// generator, hands it the current options before starting it, and stores afterwards whether the
// user cancelled. The random source is the fixture's and moves on from run to run, so tests that
// compare two runs set it anew or fix a seed in the options.
class PlacedMap : public ::testing::Test {
  protected:
    PlacedMap() { updateMap({"500", "500"}, map); }

    SceneText run(const std::string& answer = "1") {
        dialogs.answers.push_back(answer);
        MapGenerator generator(inputs, dialogs, map, names, random);
        generator.setPlacement(options);
        SceneText text = generator.run();
        // Has to be read after the run and before the generator goes out of scope. If the run
        // throws, the earlier value stays.
        cancelled = generator.cancelled();
        return text;
    }
    // Column x of the map at the height 200 for x below `edge`, 0 beyond.
    void paintUpTo(std::int32_t edge) {
        // The range includes its last index, so edge 100 paints columns 0 to 99; the minimum keeps
        // a large edge inside the grid.
        for (const std::int32_t x : IndexRange(std::min(edge - 1, map.maxX())))
            for (std::uint8_t& h : map.column(x)) h = 200;
    }

    MapInputs inputs;  // the window's start
    testing::ScriptedDialogs dialogs;
    HeightMap map;
    ObjectNameList names;
    RandomSource random{[] { return std::uint64_t{1234567}; }};
    PlacementOptions options;
    bool cancelled = false;
};

TEST_F(PlacedMap, EveryOptionOffOrABandOfEveryHeightGivesTodaysText) {
    inputs.fieldX = "4";
    inputs.fieldY = "3";
    inputs.objectCount = "3";
    inputs.castShadows = true;
    updateMap({"4", "3"}, map);
    for (std::int32_t x = 0; x <= 4; ++x)
        for (std::int32_t y = 0; y <= 3; ++y)
            map.setHeight(x, y, static_cast<std::uint8_t>(10 * x + y));
    // The whole parts of a location name its cell: (0.677, 1.409) is cell (0, 1) with height 1,
    // and times 5 that is altitude 5; (1.836, 0.044) is cell (1, 0) with height 10, hence 50.
    const std::string today =
        " objectelement { \"eobject0\" \"object01\"    loc { ( 0.6772393 5 1.409492 ) }  "
        "scale {  1.7491068840027 } castshadow { } }  objectelement { \"eobject1\" "
        "\"object01\"    loc { ( 0.4102643 10 2.8546 ) }  scale {  2.2765434980392 } "
        "castshadow { } }  objectelement { \"eobject2\" \"object01\"    loc { ( "
        "1.836311 50 0.04359967 ) }  scale {  1.4257472753525 } castshadow { } } ";
    EXPECT_EQ(run("5").text, today);
    // Starts the draws over; otherwise the second run would go on in the sequence and give other
    // text.
    random = RandomSource([] { return std::uint64_t{1234567}; });
    // Covers every value a height can have, so it excludes no cell. The equal text also shows that
    // a band does not disturb the order of the draws.
    options.band = AltitudeBand{0, 255};
    EXPECT_EQ(run("5").text, today);
}

TEST_F(PlacedMap, NoObjectLandsOnACellOutsideTheBand) {
    paintUpTo(100);  // heights 200 on a fifth of the map
    options.band = AltitudeBand{150, 255};
    inputs.objectCount = "2000";
    const scene::SceneRecords records = scene::readSceneRecords(run().text);
    ASSERT_EQ(records.objects.size(), 2000u);
    for (const scene::SceneObject& o : records.objects) {
        // Painting ended at column 99, so a valid x stays below 100.
        ASSERT_LT(o.x, 100);
        ASSERT_TRUE(inBand(*options.band, map.heightAt(static_cast<std::int32_t>(o.x),
                                                       static_cast<std::int32_t>(o.y))));
        // The multiplier is 1, so the altitude is the painted height itself.
        ASSERT_EQ(o.altitude, 200);
    }
}

TEST_F(PlacedMap, ABandNoCellMeetsFailsBeforeTheMultiplierIsAsked) {
    // A fresh map has height 0 everywhere, so a band that starts at 1 matches no cell.
    options.band = AltitudeBand{1, 255};
    inputs.objectCount = "5";
    EXPECT_THROW_MSG(run(), IndexError, emptyBandMessage(*options.band));
    EXPECT_TRUE(dialogs.prompts.empty());
    // Cells in the band but beyond what the size texts reach count as none.
    map.column(400)[10] = 255;
    // A size of 100 reaches columns 0 to 99 only, which leaves the one matching cell in column 400
    // out of reach.
    inputs.fieldX = "100";
    EXPECT_THROW(run(), IndexError);
    // The first run asked nothing, so this single prompt belongs to the second: there the failure
    // comes after the question.
    EXPECT_EQ(dialogs.prompts.size(), 1u);
}

TEST_F(PlacedMap, EveryPairKeepsTheSpacing) {
    options.spacing = 2;
    // Circles of radius 1 around 20000 objects cover about a quarter of the map, so there is room
    // for all and no yes/no answer needs scripting.
    inputs.objectCount = "20000";
    const scene::SceneRecords records = scene::readSceneRecords(run().text);
    ASSERT_EQ(records.objects.size(), 20'000u);
    EXPECT_GE(testing::closestPair(records), 2);
}

TEST_F(PlacedMap, AFullMapAsksAndCancelGivesNothing) {
    // Last index 49 makes 50 × 50 cells, and the size texts of 50 below let draws reach all of
    // them, since the last index reached is one less than the size.
    updateMap({"49", "49"}, map);
    inputs.fieldX = inputs.fieldY = "50";
    // Far more than can fit: at a distance of 5 each object claims a circle of about 19.6 square
    // units, so the area holds fewer than 200.
    inputs.objectCount = "1000";
    options.spacing = 5;
    dialogs.yesNo = {false};
    const SceneText none = run();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(none.text.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The number that fits is left out of the comparison, as the cancelled run returns no records
    // to count it from.
    EXPECT_THAT(dialogs.questions[0], HasSubstr(" of 1000 objects fit 5 apart on 50 × 50 cells "
                                                "of the height map. Keep the "));

    dialogs.yesNo = {true};
    random = RandomSource([] { return std::uint64_t{1234567}; });
    const scene::SceneRecords kept = scene::readSceneRecords(run().text);
    EXPECT_FALSE(cancelled);
    // The number in the question, given twice, must be the number of records returned after a yes.
    EXPECT_EQ(dialogs.questions[1], "Only " + std::to_string(kept.objects.size()) +
                                        " of 1000 objects fit 5 apart on 50 × 50 cells of the "
                                        "height map. Keep the " +
                                        std::to_string(kept.objects.size()) +
                                        " that fit? No cancels the run.");
    // A lower bound, so that a placement which gives up after a few objects does not pass on
    // spacing alone.
    EXPECT_GT(kept.objects.size(), 40u);
    EXPECT_GE(testing::closestPair(kept), 5);
}

TEST_F(PlacedMap, OrientedRecordsAndTheSameSeedOnEveryStart) {
    names.addName("oak");
    inputs.multipleObjects = true;
    inputs.objectCount = "300";
    options.rotation = 360;
    options.tilt = 10;
    options.seed = 99;
    const std::string first = run().text;
    // The source now starts elsewhere, so equal text proves that the seed in the options decides
    // the draws, names and turns included.
    random = RandomSource([] { return std::uint64_t{7}; });  // another start, another clock
    EXPECT_EQ(run().text, first);
    const scene::SceneRecords records = scene::readSceneRecords(first);
    ASSERT_EQ(records.objects.size(), 300u);
    // The list's first name and the added one must both be used.
    EXPECT_EQ(records.names.size(), 2u);
    for (const scene::SceneObject& o : records.objects) {
        // Stops the test before the value is read from a record without an orientation.
        ASSERT_TRUE(o.orientation);
        const Orientation& q = *o.orientation;
        // A rotation needs a quaternion of length 1; the small tolerance allows for the rounding
        // of the written digits.
        ASSERT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1, 1e-6);
    }
}

}  // namespace
}  // namespace quillow
