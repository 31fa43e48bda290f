// SPDX-License-Identifier: MIT
// Field runs with growth rules and species drawn on the cores: the same text on any number of
// threads, the run without the rules where they keep every candidate, and the shortfall said.
#include "field/fieldgenerator.h"

#include "core/densitymask.h"
#include "core/parallel/threadcount.h"
#include "field/speciesfield.h"
#include "scene/records.h"
#include "support/closestpair.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Runs fields whose growth rules reject candidates, and compares the results on different numbers
// of threads. Most tests go through runOn, which limits the threads, scripts the dialog answers
// and returns the text together with the questions asked; the species test calls the drawing
// function directly. The one-thread run is the reference, so properties such as spacing are
// checked on it and carry over to the others by equality. Two further tests fix what happens at
// the extremes: rules that reject nothing, and rules that leave almost no ground.
struct GrownCase {
    const char* name;
    bool onSurface;
    PlacementOptions options;
};

struct GrownResult {
    std::string text;
    std::vector<std::string> questions;
};

// `answers`: to the question of how many fit, if asked, then to showing the text in the box.
GrownResult runOn(unsigned threads, const GrownCase& c, std::deque<bool> answers = {false}) {
    // Must stay alive until the run is over, because the limit ends with this object's scope.
    const ScopedThreadLimit limit(threads);
    FieldInputs inputs;
    inputs.count = "19999";
    inputs.fieldX = "800";
    inputs.fieldY = "500";
    testing::ScriptedDialogs dialogs;
    if (c.onSurface) {
        inputs.useZPlane = inputs.altitudeCreation = true;
        inputs.surface = AltitudeSurface::Sine;
        inputs.zSize = "1";
        // Answers the question for the surface's divisor. It is queued only for surfaces, since a
        // flat run does not ask.
        dialogs.answers.push_back("40");
    }
    dialogs.yesNo = std::move(answers);
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random;
    FieldGenerator generator(inputs, dialogs, names, random, files);
    generator.setPlacement(c.options);
    FieldOutput output = generator.run();
    return {std::move(output.scene.text), dialogs.questions};
}

PlacementOptions seeded(std::uint64_t seed) {
    PlacementOptions o;
    o.seed = seed;
    return o;
}

std::shared_ptr<const DensityMask> ramp() {
    std::vector<std::uint8_t> grey(64 * 16);
    // The grey depends on the column alone: column 0 gives 0 and column 63 gives 63 * 4 = 252,
    // which still fits a byte.
    for (std::size_t k = 0; k < grey.size(); ++k) grey[k] = static_cast<std::uint8_t>(k % 64 * 4);
    return std::make_shared<DensityMask>(64, 16, std::move(grey));
}

std::vector<GrownCase> grownCases() {
    std::vector<GrownCase> cases;
    {
        GrownCase c{"SlopeOnASurface", true, seeded(3)};
        c.options.slope = SlopeRange{0, 1};
        cases.push_back(c);
    }
    {
        GrownCase c{"DensityAndClumps", false, seeded(4)};
        c.options.density = ramp();
        c.options.clumpSize = 40;
        c.options.rotation = 360;
        cases.push_back(c);
    }
    {
        GrownCase c{"AlignedOnASurface", true, seeded(5)};
        c.options.align = 1;
        c.options.tilt = 10;
        cases.push_back(c);
    }
    {
        GrownCase c{"SpacedAroundClearingsAndAPath", false, seeded(6)};
        c.options.spacing = 2;
        c.options.clearings = {{0, 0, 80}, {-300, 100, 40}};
        // Coordinates are centred on the field, so on 800 × 500 this path runs from corner to
        // corner, straight through the first clearing.
        c.options.paths = {GroundPath{{{-400, -250}, {400, 250}}}};
        c.options.pathWidth = 10;
        cases.push_back(c);
    }
    {
        GrownCase c{"SpacedInGrovesOnASlope", true, seeded(7)};
        c.options.spacing = 1;
        c.options.clumpSize = 60;
        c.options.slope = SlopeRange{0, 2};
        c.options.align = 0.5;
        cases.push_back(c);
    }
    return cases;
}

class GrownOnCores : public ::testing::TestWithParam<GrownCase> {};

TEST_P(GrownOnCores, GiveTheSameTextOnAnyThreads) {
    const GrownCase& c = GetParam();
    const GrownResult one = runOn(1, c);
    const scene::SceneRecords records = scene::readSceneRecords(one.text);
    // The count typed in is the last index: "19999" makes 20,000 objects.
    ASSERT_EQ(records.objects.size(), 20'000u);
    if (c.options.spaces()) EXPECT_GE(testing::closestPair(records), c.options.spacing);
    for (const unsigned threads : {3u, 15u}) {
        const GrownResult many = runOn(threads, c);
        // Compared as a bool so that a failure prints the thread count and not two texts of 20,000
        // records each.
        EXPECT_TRUE(many.text == one.text) << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, GrownOnCores, ::testing::ValuesIn(grownCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record's first candidate is its place in the run without the rules, its other draws are
// taken from where that run takes them: rules that keep every candidate change nothing.
TEST(GrownOnCoresDraws, RulesThatKeepEveryCandidateGiveTheRunWithoutThem) {
    // With a spacing of 0 the unspaced drawing is covered, with 1e-3 the spaced one, at a distance
    // too small to matter much on this field.
    for (const double spacing : {0.0, 1e-3}) {
        GrownCase plain{"", false, seeded(11)};
        plain.options.rotation = 360;
        plain.options.spacing = spacing;
        GrownCase kept = plain;
        // Both rules are switched on but reject nothing: flat ground has slope 0, inside 0 to 90,
        // and the clearing at (5000, 5000) lies far outside a field that ends at 400 and 250.
        kept.options.slope = SlopeRange{0, 90};
        kept.options.clearings = {{5000, 5000, 1}};
        EXPECT_TRUE(runOn(4, kept).text == runOn(4, plain).text) << spacing;
    }
}

TEST(GrownOnCoresDraws, TooFewPlacesSayHowManyFit) {
    GrownCase c{"", false, seeded(12)};
    // The half diagonal is about 471.7, so each corner keeps a patch of roughly 2 by 3. With a
    // spacing of 10, no patch can hold more than one object.
    c.options.clearings = {{0, 0, 470}};  // leaves the corners of 800 × 500
    c.options.spacing = 10;
    const GrownResult run = runOn(4, c);
    EXPECT_TRUE(run.text.empty());
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_THAT(run.questions[0],
                ::testing::MatchesRegex("Only [0-9]+ of 20000 objects fit on a 800 × 500 field "
                                        "with spacing 10, 1 clearing\\. Keep the [0-9]+ that "
                                        "fit\\? No cancels the run\\."));
    // How many fit is part of the question, so this also compares the shortfall between one thread
    // and four.
    EXPECT_EQ(runOn(1, c).questions, run.questions);
}

Species kind(std::string name, double weight, double radius) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    s.radius = radius;
    return s;
}

// Species whose rules draw per candidate (a density, groves), with and without rooms.
TEST(GrownOnCoresDraws, SpeciesWithDensitiesAndGrovesGiveTheSameRecordsOnAnyThreads) {
    for (const double radius : {0.0, 2.0}) {
        SpeciesTable table;
        table.rows = {kind("fir", 2, radius), kind("birch", 1, radius / 2), kind("bush", 3, 0)};
        // Radius 0 turns the distances off for all three species; radius 2 gives 2, 1 and 0, so
        // species with and without a room of their own share the field.
        table.rows[0].densityMask = ramp();
        table.rows[1].clumps = ClumpRule{50, 1};
        FieldSettings s;
        s.fieldX = 800;
        s.fieldY = 500;
        s.lowSize = 0.5;
        s.highSize = 2;
        PlacementOptions options;
        options.clearings = {{0, 0, 60}};
        std::vector<PlacedFieldRecords> runs;
        for (const unsigned threads : {1u, 3u, 15u}) {
            const ScopedThreadLimit limit(threads);
            // A fresh source for each thread count; one shared by the loop would carry on its
            // sequence and give every run different records.
            RandomSource random = RandomSource::fromSeed(31);
            runs.push_back(drawSpeciesFieldRecords(s, 20'000, table, random, options));
            ASSERT_EQ(runs.back().records.size(), 20'000u);
        }
        for (std::size_t t = 1; t < runs.size(); ++t)
            for (std::size_t i = 0; i < runs[0].records.size(); ++i) {
                const FieldRecord& a = runs[0].records[i];
                const FieldRecord& b = runs[t].records[i];
                // Exact equality of the doubles is intended: the thread count may not change even
                // the last bit.
                ASSERT_TRUE(a.name == b.name && a.x == b.x && a.y == b.y && a.scale == b.scale)
                    << radius << " " << i;
                // Looks at the first run only, which is enough because the line before has just
                // shown the other record to be equal.
                ASSERT_GE(std::hypot(a.x, a.y), 60);
            }
    }
}

}  // namespace
}  // namespace quillow
