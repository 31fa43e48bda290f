// SPDX-License-Identifier: MIT
// Spaced runs drawn on the cores: the same text on any number of threads and on every start,
// every pair apart, and the records of a run without spacing where nothing stands in the way.
#include "field/fieldgenerator.h"

#include "core/parallel/threadcount.h"
#include "scene/records.h"
#include "support/closestpair.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

struct SpacedCase {
    const char* name;
    std::string count;
    std::string fieldX;
    std::string fieldY;
    PlacementOptions options;
    bool full = false;  // asks for more than the field holds
};

struct SpacedResult {
    std::string text;
    std::vector<std::string> questions;
};

SpacedResult runOn(unsigned threads, const SpacedCase& c) {
    const ScopedThreadLimit limit(threads);
    FieldInputs inputs;
    inputs.count = c.count;
    inputs.fieldX = c.fieldX;
    inputs.fieldY = c.fieldY;
    testing::ScriptedDialogs dialogs;
    dialogs.yesNo = c.full ? std::deque<bool>{true, false} : std::deque<bool>{false};
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random;
    FieldGenerator generator(inputs, dialogs, names, random, files);
    generator.setPlacement(c.options);
    FieldOutput output = generator.run();
    EXPECT_EQ(output.destination, FieldOutput::Destination::TextBox);
    return {std::move(output.scene.text), dialogs.questions};
}

PlacementOptions spaced(double spacing, std::optional<std::uint64_t> seed = {}) {
    PlacementOptions o;
    o.spacing = spacing;
    o.seed = seed;
    return o;
}

class PhasedSpacing : public ::testing::TestWithParam<SpacedCase> {};

TEST_P(PhasedSpacing, GivesTheSameTextOnAnyThreadsAndKeepsEveryPairApart) {
    const SpacedCase& c = GetParam();
    const SpacedResult one = runOn(1, c);
    const scene::SceneRecords records = scene::readSceneRecords(one.text);
    if (c.full) {
        ASSERT_EQ(one.questions.size(), 2u);
        EXPECT_EQ(
            one.questions[0].rfind("Only " + std::to_string(records.objects.size()) + " of " +
                                       std::to_string(std::stoll(c.count) + 1) + " objects fit ",
                                   0),
            0u)
            << one.questions[0];
    } else {
        ASSERT_EQ(records.objects.size(), static_cast<std::size_t>(std::stoll(c.count) + 1));
    }
    EXPECT_GE(testing::closestPair(records), c.options.spacing);
    for (const unsigned threads : {2u, 15u, 15u}) {
        const SpacedResult other = runOn(threads, c);
        EXPECT_TRUE(other.text == one.text) << threads << " threads";
        EXPECT_EQ(other.questions, one.questions);
        EXPECT_GE(testing::closestPair(scene::readSceneRecords(other.text)), c.options.spacing);
    }
}

std::vector<SpacedCase> spacedCases() {
    PlacementOptions oriented = spaced(2, 42);
    oriented.rotation = 360;
    oriented.tilt = 10;
    return {
        {"Crowded", "199999", "1900", "1900", spaced(3, 7)},
        {"Oriented", "99999", "1000", "700", oriented},
        {"Unseeded", "49999", "300", "300", spaced(1)},
        {"LongAndThin", "29999", "1e12", "2", spaced(3, 1)},
        {"Full", "99999", "290", "290", spaced(1, 3), true},
        {"FullOfFewCells", "999", "50", "50", spaced(5, 3), true},
    };
}

INSTANTIATE_TEST_SUITE_P(Runs, PhasedSpacing, ::testing::ValuesIn(spacedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Drawn in tiles, a full field says so no sooner than drawn one record after another (as a
// run with name picks still is): the tiles leave no room that record after record would find.
TEST(PhasedSpacingDraws, AFullFieldHoldsAsManyAsDrawingInOrderFinds) {
    const auto keptOf = [](bool picksNames) {
        FieldInputs inputs;
        inputs.count = "99999";
        inputs.fieldX = inputs.fieldY = "290";
        inputs.multipleObjects = picksNames;
        testing::ScriptedDialogs dialogs;
        dialogs.yesNo = {true, false};
        testing::MemoryFileWriter files;
        ObjectNameList names;
        names.addName("oak");
        RandomSource random = RandomSource::fromSeed(3);
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setPlacement(spaced(1, 3));
        return scene::readSceneRecords(generator.run().scene.text).objects.size();
    };
    const std::size_t inOrder = keptOf(true);
    const std::size_t inTiles = keptOf(false);
    EXPECT_GT(inOrder, 40'000u);
    EXPECT_GE(inTiles, inOrder);
    EXPECT_LT(inTiles, 100'000u);
}

// A record's first candidate is its position in the run without spacing, and its other draws
// are taken from where that run takes them: where no two records come near each other, the
// spaced run writes the same text.
TEST(PhasedSpacingDraws, WhereNothingStandsInTheWayGiveTheRunWithoutSpacing) {
    for (const double rotation : {0.0, 360.0}) {
        SpacedCase plain{"", "39999", "100000", "100000", PlacementOptions{}};
        plain.options.seed = 11;
        plain.options.rotation = rotation;
        SpacedCase apart = plain;
        apart.options.spacing = 1e-3;
        EXPECT_TRUE(runOn(4, apart).text == runOn(4, plain).text) << rotation;
    }
}

// The records a caller gets from drawPlacedFieldRecords, written, are the run's text.
TEST(PhasedSpacingDraws, DrawnRecordsWriteTheRunsText) {
    SpacedCase c{"", "29999", "600", "400", spaced(2, 9)};
    c.options.rotation = 360;
    c.options.align = 1;
    FieldInputs inputs;
    inputs.count = c.count;
    inputs.fieldX = c.fieldX;
    inputs.fieldY = c.fieldY;
    const FieldSettings s = readFieldSettings(inputs);
    RandomSource random = RandomSource::fromSeed(9);
    const PlacedFieldRecords placed =
        drawPlacedFieldRecords(s, 30'000, ObjectNameList{}, random, c.options);
    ASSERT_EQ(placed.records.size(), 30'000u);
    const SceneText written = writeFieldText(placed.records, s.castShadow, s.receiveShadows,
                                             placed.orientations, c.options, placed.grounds);
    EXPECT_TRUE(written.text == runOn(15, c).text);
}

// On a surface, with the alignment to its slope: the same records on any threads.
TEST(PhasedSpacingDraws, OnASurfaceGiveTheSameRecordsOnAnyThreads) {
    FieldSettings s;
    s.fieldX = 400;
    s.fieldY = 250;
    s.zSize = 100;
    s.useZPlane = true;
    s.altitudeCreation = true;
    s.surface = AltitudeSurface::Sine;
    s.divisor = 40;
    s.lowSize = 0.5;
    s.highSize = 2;
    PlacementOptions o = spaced(1.5, 5);
    o.rotation = 90;
    o.align = 0.5;
    const ObjectNameList names;
    std::vector<std::string> texts;
    for (const unsigned threads : {1u, 3u, 15u}) {
        const ScopedThreadLimit limit(threads);
        RandomSource random = RandomSource::fromSeed(5);
        const PlacedFieldRecords placed = drawPlacedFieldRecords(s, 20'000, names, random, o);
        ASSERT_EQ(placed.records.size(), 20'000u);
        texts.push_back(writeFieldText(placed.records, s.castShadow, s.receiveShadows,
                                       placed.orientations, o, placed.grounds)
                            .text);
        EXPECT_GE(testing::closestPair(scene::readSceneRecords(texts.back())), o.spacing);
    }
    EXPECT_TRUE(texts[0] == texts[1]);
    EXPECT_TRUE(texts[0] == texts[2]);
}

}  // namespace
}  // namespace quillow
