// SPDX-License-Identifier: MIT
// Map runs with a spacing, growth rules or species drawn on the cores: the same text on any
// number of threads, the run without the rules where they keep every candidate, every pair
// apart, and the shortfall said.
#include "heightmap/mapgenerator.h"

#include "core/densitymask.h"
#include "core/parallel/threadcount.h"
#include "heightmap/picture.h"
#include "heightmap/presses.h"
#include "scene/records.h"
#include "support/closestpair.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Runs the generator over one fixed map with placement rules or species and compares texts across
// thread limits. Each case goes through runOn, which builds a new generator and scripted dialogs,
// and returns the text together with the questions asked. The map is shared by all runs and is
// const, while every set of options carries a seed, so equal texts are expected whatever the
// thread count. The parameterised test covers runs that reach their full count; the last test
// covers a map too small for its spacing.
Species kind(std::string name, double weight, double radius) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    s.radius = radius;
    return s;
}

// An empty `species` means setSpecies is not called at all, which differs from passing a table
// without rows.
struct MapCase {
    const char* name;
    PlacementOptions options;
    std::optional<SpeciesTable> species{};
    const char* count = "20000";
};

struct MapResult {
    std::string text;
    std::vector<std::string> questions;
};

// Two steep hills on 301 × 201 cells.
const HeightMap& hills() {
    // Built once, on first use, and handed out by reference, so every run in the process reads the
    // same cells.
    static const HeightMap map = [] {
        HeightMap m;
        const PictureSize picture = updateMap({"300", "200"}, m);
        std::vector<CellPress> presses(2);
        presses[0] = {80, 70, {"255", "900"}};
        presses[1] = {210, 130, {"200", "700"}};
        applyPresses(presses, picture, 1, m);
        return m;
    }();
    return map;
}

// `answers`: to the question of how many fit, if asked.
MapResult runOn(unsigned threads, const MapCase& c, const char* count = "20000",
                std::deque<bool> answers = {}) {
    // The limit lasts as long as this object, so it has to be made before the generator runs and
    // stay in scope until the text is returned.
    const ScopedThreadLimit limit(threads);
    MapInputs inputs;
    inputs.objectCount = count;
    inputs.fieldX = "300";
    inputs.fieldY = "200";
    testing::ScriptedDialogs dialogs;
    dialogs.answers.push_back("2");
    dialogs.yesNo = std::move(answers);
    const ObjectNameList names;
    RandomSource random;
    MapGenerator generator(inputs, dialogs, hills(), names, random);
    generator.setPlacement(c.options);
    // The generator gets a pointer into the case, not a table of its own, so `c` must outlive the
    // generator. Here both last until the return.
    if (c.species) generator.setSpecies(&*c.species);
    return {generator.run().text, dialogs.questions};
}

PlacementOptions seeded(std::uint64_t seed) {
    PlacementOptions o;
    o.seed = seed;
    return o;
}

std::vector<MapCase> mapCases() {
    std::vector<MapCase> cases;
    {
        MapCase c{"SlopeAndGroves", seeded(3)};
        c.options.slope = SlopeRange{0, 40};
        c.options.clumpSize = 30;
        c.options.rotation = 360;
        cases.push_back(c);
    }
    {
        MapCase c{"SpacedOnADensity", seeded(4)};
        // A ramp that rises along each row of 301 cells: column 0 gets 0, column 150 gets 150 *
        // 255 / 300 = 127 and column 300 gets 255. The multiplication comes before the division,
        // as 255 / 300 alone would be 0.
        std::vector<std::uint8_t> grey(301 * 201);
        for (std::size_t k = 0; k < grey.size(); ++k)
            grey[k] = static_cast<std::uint8_t>(k % 301 * 255 / 300);
        c.options.density = std::make_shared<DensityMask>(301, 201, std::move(grey));
        c.options.spacing = 1;
        cases.push_back(c);
    }
    {
        MapCase c{"SpacedInABandAroundAClearing", seeded(5)};
        c.options.spacing = 0.8;
        c.options.band = AltitudeBand{0, 180};
        c.options.clearings = {{150, 100, 30}};
        c.options.align = 0.5;
        cases.push_back(c);
    }
    {
        MapCase c{"SpeciesWithRoomsAndSlopes", seeded(6)};
        SpeciesTable table;
        // Weights are relative, here 2 : 1 : 3. The radius 0 leaves bush without a room while fir
        // and birch have one, so both sorts meet in one run.
        table.rows = {kind("fir", 2, 0.8), kind("birch", 1, 0.6), kind("bush", 3, 0)};
        table.rows[0].altitude = AltitudeBand{40, 255};
        table.rows[1].slope = DegreeRange{0, 60};
        table.rows[1].clumps = ClumpRule{20, 1};
        c.species = table;
        c.count = "6000";
        cases.push_back(c);
    }
    {
        MapCase c{"SpeciesWithoutRooms", seeded(7)};
        SpeciesTable table;
        table.rows = {kind("fir", 1, 0), kind("birch", 1, 0)};
        table.rows[1].altitude = AltitudeBand{0, 60};
        c.species = table;
        cases.push_back(c);
    }
    return cases;
}

class MapOnCores : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapOnCores, GiveTheSameTextOnAnyThreads) {
    const MapCase& c = GetParam();
    const MapResult one = runOn(1, c, c.count);
    const scene::SceneRecords records = scene::readSceneRecords(one.text);
    // The exact count shows that no case here falls short, so the texts compared below are
    // complete runs.
    ASSERT_EQ(records.objects.size(), std::stoul(c.count));
    // Only a spacing set in the options is checked here; the rooms of species are not.
    if (c.options.spaces()) EXPECT_GE(testing::closestPair(records), c.options.spacing);
    for (const unsigned threads : {3u, 15u}) {
        const MapResult many = runOn(threads, c, c.count);
        // Compared inside EXPECT_TRUE so that a failure prints the thread count instead of two
        // texts of thousands of objects.
        EXPECT_TRUE(many.text == one.text) << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MapOnCores, ::testing::ValuesIn(mapCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record's first candidate is its record in the run without options: rules that keep every
// candidate change nothing.
TEST(MapOnCoresDraws, RulesThatKeepEveryCandidateGiveTheRunWithoutThem) {
    const MapCase plain{"", seeded(11)};
    MapCase kept = plain;
    // 0 to 90 degrees takes in every slope a height map can have, and the clearing at 5000, 5000
    // with size 1 lies far outside the 300 by 200 field.
    kept.options.slope = SlopeRange{0, 90};
    kept.options.clearings = {{5000, 5000, 1}};
    EXPECT_TRUE(runOn(4, kept).text == runOn(4, plain).text);
}

TEST(MapOnCoresDraws, AFullMapSaysHowManyFitOnAnyThreads) {
    MapCase c{"", seeded(12)};
    c.options.spacing = 3;
    // The scripted No cancels the run: the text is empty, but the question is still recorded.
    const MapResult four = runOn(4, c, "20000", {false});
    EXPECT_TRUE(four.text.empty());
    ASSERT_EQ(four.questions.size(), 1u);
    EXPECT_THAT(four.questions[0],
                ::testing::MatchesRegex("Only [0-9]+ of 20000 objects fit 3 apart on 301 × 201 "
                                        "cells of the height map\\. Keep the [0-9]+ that fit\\? "
                                        "No cancels the run\\."));
    // The question holds the number that fit, so equal questions mean equal numbers on one thread
    // and on four.
    EXPECT_EQ(runOn(1, c, "20000", {false}).questions, four.questions);
    const MapResult kept = runOn(15, c, "20000", {true});
    const scene::SceneRecords records = scene::readSceneRecords(kept.text);
    // A floor on the packing: 4000 objects on a field of 300 * 200 = 60000 is one per 15 square
    // units, so a run that gave up early would fail here.
    EXPECT_GT(records.objects.size(), 4000u);
    EXPECT_GE(testing::closestPair(records), 3);
}

}  // namespace
}  // namespace quillow
