// SPDX-License-Identifier: MIT
// Field runs of several species: shares, rooms, bands, and the one-species run.
#include "field/speciesfield.h"

#include "core/groundslope.h"
#include "core/parallel/threadcount.h"
#include "core/radiusgrid.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Draws fields of several species from fixed seeds and checks each record against the rules of the
// species it names. The two helpers build a species row and a field's settings; a test adds bands,
// slopes or masks to them before drawing. Ground heights and slopes are worked out again at a
// record's position rather than taken from the run. The last two tests cover the question asked on
// a full field and the grid that finds whether a spot is clear, compared with a check of all
// pairs.
Species kind(std::string name, double weight, double radius = 0) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    s.radius = radius;
    return s;
}

// A scale is the low size plus a draw of up to the high size, so these values give 0.5 up to 2.5.
FieldSettings field(double x, double y) {
    FieldSettings s;
    s.fieldX = x;
    s.fieldY = y;
    s.lowSize = 0.5;
    s.highSize = 2;
    return s;
}

TEST(SpeciesField, SharesFollowTheWeightsWithinAPercent) {
    SpeciesTable table;
    table.rows = {kind("fir", 2), kind("birch", 1), kind("bush", 3)};
    RandomSource random = RandomSource::fromSeed(5);
    const PlacedFieldRecords run =
        drawSpeciesFieldRecords(field(500, 500), 100000, table, random, {});
    // The count passed here is the number of records itself, unlike the typed count of
    // FieldInputs, which is one less.
    ASSERT_EQ(run.records.size(), 100000u);
    std::map<std::string, int> counts;
    for (const FieldRecord& r : run.records) ++counts[std::string(r.name)];
    // Weights are shares of their sum, 2 + 1 + 3 = 6. With 100,000 draws the standard deviation of
    // a share is below 0.0016, so 0.01 leaves about six of them.
    EXPECT_NEAR(counts["fir"] / 1e5, 2 / 6.0, 0.01);
    EXPECT_NEAR(counts["birch"] / 1e5, 1 / 6.0, 0.01);
    EXPECT_NEAR(counts["bush"] / 1e5, 3 / 6.0, 0.01);
}

TEST(SpeciesField, NoTwoObjectsStandWithinTheLargerOfTheirRooms) {
    SpeciesTable table;
    table.rows = {kind("fir", 2, 4), kind("birch", 1, 3), kind("bush", 3, 1)};
    RandomSource random = RandomSource::fromSeed(9);
    const PlacedFieldRecords run =
        drawSpeciesFieldRecords(field(200, 200), 1500, table, random, {});
    ASSERT_EQ(run.records.size(), 1500u);
    // Looking up a name that is not listed would insert a room of 0 and loosen the check, so the
    // map must name each species in the table.
    std::map<std::string_view, double> room{{"fir", 4}, {"birch", 3}, {"bush", 1}};
    for (std::size_t i = 0; i < run.records.size(); ++i)
        for (std::size_t j = i + 1; j < run.records.size(); ++j) {
            const FieldRecord& a = run.records[i];
            const FieldRecord& b = run.records[j];
            // The larger room decides, not the sum: a fir and a bush need 4 between them, two
            // bushes only 1.
            ASSERT_GE(std::hypot(a.x - b.x, a.y - b.y), std::max(room[a.name], room[b.name]))
                << a.name << " " << i << " and " << b.name << " " << j;
        }
}

// Rooms, bands and slopes draw nothing per candidate: those runs are drawn on the cores, with
// the same records on any threads; every pair keeps the larger room, every record its ground.
TEST(SpeciesField, RoomsBandsAndSlopesGiveTheSameRecordsOnAnyThreads) {
    SpeciesTable table;
    table.rows = {kind("fir", 2, 4), kind("birch", 1, 3), kind("bush", 3, 1)};
    table.rows[0].altitude = AltitudeBand{0, 100};
    table.rows[0].slope = DegreeRange{0, 35};
    table.rows[1].altitude = AltitudeBand{-100, 20};
    FieldSettings s = field(3000, 2400);
    s.zSize = 100;
    s.useZPlane = true;
    s.altitudeCreation = true;
    s.surface = AltitudeSurface::Sine;
    s.divisor = 150;
    PlacementOptions options;
    options.rotation = 360;
    std::map<std::string_view, double> room{{"fir", 4}, {"birch", 3}, {"bush", 1}};
    std::vector<PlacedFieldRecords> runs;
    for (const unsigned threads : {1u, 2u, 15u}) {
        // The limit is scoped to this pass of the loop, so each thread count applies to its own
        // run alone.
        const ScopedThreadLimit limit(threads);
        // Reseeded for each pass; one source shared by the three runs would make them differ
        // whatever the threads did.
        RandomSource random = RandomSource::fromSeed(21);
        runs.push_back(drawSpeciesFieldRecords(s, 20'000, table, random, options));
        // The reference must not outlive this pass, since the next push_back may move the runs in
        // memory.
        const std::vector<FieldRecord>& records = runs.back().records;
        ASSERT_EQ(records.size(), 20'000u) << threads;
        // Every pair within the largest room, by a sweep along x.
        std::vector<std::size_t> byX(records.size());
        // Indices are sorted instead of the records, whose order has to survive for the comparison
        // between runs further down.
        for (std::size_t i = 0; i < byX.size(); ++i) byX[i] = i;
        std::sort(byX.begin(), byX.end(),
                  [&](std::size_t a, std::size_t b) { return records[a].x < records[b].x; });
        // With x ascending, the inner loop can stop at a gap of 4, the largest room: later records
        // lie at least as far away. A larger room in the table needs a larger limit here.
        for (std::size_t i = 0; i < byX.size(); ++i)
            for (std::size_t j = i + 1; j < byX.size() && records[byX[j]].x - records[byX[i]].x < 4;
                 ++j) {
                const FieldRecord& a = records[byX[i]];
                const FieldRecord& b = records[byX[j]];
                ASSERT_GE(std::hypot(a.x - b.x, a.y - b.y), std::max(room[a.name], room[b.name]))
                    << threads;
            }
        for (const FieldRecord& r : records) {
            const double ground =
                altitudeFor(true, true, s.surface, r.x, r.y, s.divisor, s.zSize, 0).value_or(0);
            if (r.name == "fir") {
                ASSERT_GE(ground, 0);
                ASSERT_LE(slopeDegrees(surfaceGradient(s.surface, r.x, r.y, s.divisor, s.zSize)),
                          35);
            }
            if (r.name == "birch") {
                ASSERT_LE(ground, 20);
            }
        }
    }
    // Runs are compared with the single-threaded one by exact equality and by index, so a record
    // that merely changed its place in the order also fails.
    for (std::size_t t = 1; t < runs.size(); ++t) {
        ASSERT_EQ(runs[t].records.size(), runs[0].records.size());
        for (std::size_t i = 0; i < runs[0].records.size(); ++i) {
            const FieldRecord& a = runs[0].records[i];
            const FieldRecord& b = runs[t].records[i];
            ASSERT_TRUE(a.name == b.name && a.x == b.x && a.y == b.y && a.scale == b.scale &&
                        a.altitude == b.altitude)
                << i;
            // Orientations are kept in a list of their own, where index i belongs to record i.
            ASSERT_EQ(runs[0].orientations[i].heading, runs[t].orientations[i].heading);
        }
    }
}

TEST(SpeciesField, OneSpeciesWithoutRulesDrawsAsAPlainRun) {
    const std::vector<std::string> names{"fir"};
    const SpeciesTable table = speciesTableFor(names);
    // Two sources with one seed keep the runs in step. A draw spent on choosing among a single
    // species would shift the values after it and break the equality.
    RandomSource a = RandomSource::fromSeed(3);
    RandomSource b = RandomSource::fromSeed(3);
    const PlacedFieldRecords species = drawSpeciesFieldRecords(field(500, 300), 50, table, a, {});
    const std::vector<FieldRecord> plain = drawFieldRecords(field(500, 300), 50, {}, b);
    ASSERT_EQ(species.records.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(species.records[i].name, "fir");
        EXPECT_EQ(species.records[i].x, plain[i].x);
        EXPECT_EQ(species.records[i].y, plain[i].y);
        EXPECT_EQ(species.records[i].scale, plain[i].scale);
    }
}

TEST(SpeciesField, EachSpeciesKeepsItsOwnSizesAndBandOnASurface) {
    FieldSettings s = field(400, 400);
    s.useZPlane = true;
    s.altitudeCreation = true;
    s.surface = AltitudeSurface::ParabolicHill;
    s.divisor = 200;
    s.zSize = 1;
    SpeciesTable table;
    table.rows = {kind("fir", 1), kind("birch", 1)};
    table.rows[0].altitude = AltitudeBand{-100, 0};  // the hill's top
    // A high size below the low one is valid because it is added to it: firs range from 3 up to 4.
    table.rows[0].lowSize = 3;
    table.rows[0].highSize = 1;
    // The floor of -1e9 leaves the band open downwards in practice. The two bands meet at -100, so
    // the ground there separates the species.
    table.rows[1].altitude = AltitudeBand{-1e9, -100};
    RandomSource random = RandomSource::fromSeed(1);
    const PlacedFieldRecords run = drawSpeciesFieldRecords(s, 2000, table, random, {});
    ASSERT_EQ(run.records.size(), 2000u);
    for (const FieldRecord& r : run.records) {
        const double ground = surfaceAltitude(s.surface, r.x, r.y, s.divisor, s.zSize);
        if (r.name == "fir") {
            EXPECT_GE(ground, -100);
            EXPECT_GE(r.scale, 3);
            EXPECT_LT(r.scale, 4);
        } else {
            EXPECT_LE(ground, -100);
            // Birch sets no sizes of its own and falls back to those of the field, 0.5 + 2 = 2.5
            // at most.
            EXPECT_LT(r.scale, 2.5);
        }
    }
}

TEST(SpeciesField, EachSpeciesGrowsUnderItsOwnSlopeAndDensity) {
    FieldSettings s = field(400, 400);
    s.useZPlane = true;
    s.altitudeCreation = true;
    s.surface = AltitudeSurface::ParabolicPit;
    s.divisor = 200;
    SpeciesTable table;
    table.rows = {kind("fir", 1), kind("birch", 1), kind("bush", 1)};
    table.rows[0].slope = DegreeRange{0, 30};
    // Birches keep to the field's left half: a mask black on its right.
    std::vector<std::uint8_t> values(16 * 16, 255);
    // Values lie row by row, so pixel (x, y) is at y * 16 + x; columns 8 to 15 become black.
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) values[y * 16 + x] = 0;
    table.rows[1].densityMask = std::make_shared<const DensityMask>(16, 16, std::move(values));
    RandomSource random = RandomSource::fromSeed(4);
    PlacementOptions options;
    // The clearing belongs to the run's options, not to a species, so it holds for all three.
    options.clearings.push_back(Clearing{0, 0, 50});
    const PlacedFieldRecords run = drawSpeciesFieldRecords(s, 3000, table, random, options);
    ASSERT_EQ(run.records.size(), 3000u);
    std::map<std::string, int> counts;
    for (const FieldRecord& r : run.records) {
        ++counts[std::string(r.name)];
        EXPECT_GE(std::hypot(r.x, r.y), 50) << "in the run's clearing";
        const GroundGradient g = surfaceGradient(s.surface, r.x, r.y, s.divisor, s.zSize);
        if (r.name == "fir") {
            // The slope is computed again here, and the small margin covers floating-point
            // rounding at the limit.
            EXPECT_LE(slopeDegrees(g), 30 + 1e-9);
        }
        if (r.name == "birch") {
            // A pixel is 400 / 16 = 25 wide and pixel 8 spans 0 to 25, which puts its centre at
            // 12.5. Birches may therefore stand slightly right of the middle.
            EXPECT_LT(r.x, 12.5);  // the centre of the first black pixel
        }
    }
    // The checks in the loop pass without effect for a species that never appears, so its presence
    // is checked separately.
    EXPECT_GT(counts["bush"], 0);
    EXPECT_GT(counts["birch"], 0);
}

TEST(SpeciesField, AFullFieldStopsTheRunAndTheGeneratorAsks) {
    FieldInputs inputs;
    inputs.count = "999";
    inputs.fieldX = "20";
    inputs.fieldY = "20";
    SpeciesTable table;
    table.rows = {kind("fir", 1, 5)};
    testing::ScriptedDialogs dialogs;
    dialogs.yesNo = {false};
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random;
    FieldGenerator generator(inputs, dialogs, names, random, files);
    // The generator receives the table's address, so the table is declared first and outlives it.
    generator.setSpecies(&table);
    EXPECT_EQ(generator.run().destination, FieldOutput::Destination::None);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The number kept depends on the draws, so the pattern accepts any digits. The wording differs
    // from the spacing question, which names a distance.
    EXPECT_THAT(dialogs.questions[0],
                ::testing::MatchesRegex("Only [0-9]+ of 1000 objects find room on a 20 × 20 "
                                        "field. Keep the [0-9]+ that fit\\? No cancels the run."));
}

TEST(RadiusGrid, AgreesWithEveryPairChecked) {
    RadiusGrid grid(-50, -50, 50, 50, 6, 4000);
    std::vector<std::array<double, 3>> placed;
    RandomSource random = RandomSource::fromSeed(2);
    for (int k = 0; k < 4000; ++k) {
        const double x = random.nextRandom() * 100.0 - 50;
        const double y = random.nextRandom() * 100.0 - 50;
        const double r = random.nextRandom() * 6.0;
        bool clear = true;
        // A distance equal to the larger radius still counts as clear, so the grid has to compare
        // strictly as well.
        for (const auto& p : placed)
            if (std::hypot(p[0] - x, p[1] - y) < std::max(r, p[2])) clear = false;
        ASSERT_EQ(grid.isClear(x, y, r), clear) << k;
        // Only clear points go in, and into both structures, so the grid and the plain list
        // describe the same set at each step.
        if (clear) {
            grid.add(x, y, r);
            placed.push_back({x, y, r});
        }
    }
    // Guards against a run in which nearly everything was refused and the comparison proved
    // little.
    EXPECT_GT(placed.size(), 50u);
}

}  // namespace
}  // namespace quillow
