// SPDX-License-Identifier: MIT
// The values a run leaves for the views are those its text gives back, object for object.
#include "core/runvalues.h"

#include "core/numbers.h"
#include "field/fieldgenerator.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "preview/runreader.h"
#include "preview/topview.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace quillow {
namespace {

Species kind(std::string name, double weight) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    return s;
}

// One run of either window with a sink beside it: the text, and the sink's values.
struct GeneratedRun {
    SceneText text;
    // Empty when the sink failed, so a test must check it before reading the values.
    std::optional<RunValues> values;
};

// The defaults describe a plain field run, and a row sets only what it varies. followTerrain
// matters only to the map generator and onSurface only to the field generator.
struct RunCase {
    const char* name;
    bool map = false;
    PlacementOptions options;
    bool species = false;
    bool followTerrain = false;
    bool multipleObjects = false;
    bool onSurface = false;
};

// GoogleTest finds this by argument type and prints the case's name on a failure instead of the
// bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Runs the map or the field generator with a fixed seed and a sink attached. The text and the
// sink's values thus come from the same run, and any difference between them lies in how the
// values were kept.
GeneratedRun runOf(const RunCase& c) {
    ObjectNameList names;
    names.replaceFirstName("oak");
    names.addName("pine");
    names.addName("a \"quoted\" fir");
    SpeciesTable table;
    table.rows = {kind("fir", 2), kind("birch", 1), kind("bush", 3)};
    RunValuesSink sink;
    // The sink must know every name before the run starts, since a record with an unknown name
    // makes it fail. The start name, the list and, where used, the species are all added for that
    // reason.
    sink.addName(kStartObjectName);
    for (const std::string& name : names.names()) sink.addName(name);
    if (c.species)
        for (const Species& row : table.rows) sink.addName(row.name);
    testing::ScriptedDialogs dialogs;
    RandomSource random = RandomSource::fromSeed(11);
    GeneratedRun run;
    if (c.map) {
        HeightMap map;
        updateMap({"300", "200"}, map);
        // The heights swing by at most 100 around 120, so they stay within 20 to 220 and fit a
        // byte without wrapping.
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows())
                map.setHeight(
                    x, y,
                    static_cast<std::uint8_t>(120 + 100 * std::sin(x * 0.05) * std::cos(y * 0.04)));
        MapInputs inputs;
        inputs.objectCount = "20000";
        inputs.highSize = "1.7";
        inputs.lowSize = "0.3";
        inputs.multipleObjects = c.multipleObjects;
        // Scripted answers must be queued before run(), which is when the generator asks for them.
        dialogs.answers.push_back("3");
        MapGenerator generator(inputs, dialogs, map, names, random);
        generator.setPlacement(c.options);
        generator.setFollowTerrain(c.followTerrain);
        generator.setSpecies(c.species ? &table : nullptr);
        // The generator is handed the sink's address, as it is the table's, so both are declared
        // outside this block and outlive it.
        generator.setValuesSink(&sink);
        run.text = generator.run();
    } else {
        FieldInputs inputs;
        inputs.count = "20000";
        inputs.fieldX = "1234.5";
        inputs.fieldY = "777";
        inputs.lowSize = "0.25";
        inputs.highSize = "3.1";
        inputs.multipleObjects = c.multipleObjects;
        // Only a run on a surface gets the extra inputs and a typed answer, so the other field
        // cases leave the answer queue empty.
        if (c.onSurface) {
            inputs.useZPlane = true;
            inputs.altitudeCreation = true;
            inputs.zSize = "17";
            inputs.surface = AltitudeSurface::Sine;
            dialogs.answers.push_back("150");
        }
        testing::MemoryFileWriter files;
        dialogs.yesNo.push_back(false);
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setPlacement(c.options);
        generator.setSpecies(c.species ? &table : nullptr);
        generator.setValuesSink(&sink);
        FieldOutput output = generator.run();
        // The run's text is taken from output.scene, so this confirms that the text box was the
        // destination before the scene is moved out.
        EXPECT_EQ(output.destination, FieldOutput::Destination::TextBox);
        run.text = std::move(output.scene);
    }
    // Taken only after the run is over, when every record has been put.
    run.values = sink.take();
    return run;
}

PlacementOptions turned(double rotation, double tilt, double spacing = 0, double align = 0) {
    PlacementOptions o;
    o.rotation = rotation;
    o.tilt = tilt;
    o.spacing = spacing;
    o.align = align;
    return o;
}

class RunValuesOfARun : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunValuesOfARun, AreTheValuesItsTextReadsBackAs) {
    const GeneratedRun run = runOf(GetParam());
    // Stops here if the sink failed, because the next lines read through the optional.
    ASSERT_TRUE(run.values);
    const RunValues read = readRunValues(run.text.text, 4);
    ASSERT_EQ(run.values->size(), read.size());
    // Keeps a nearly empty run from passing for nothing, and makes sure that objects 7 and 123
    // used below exist. The runs ask for 20000, but the bound is loose enough to allow for fewer.
    ASSERT_GT(read.size(), 1000u);
    EXPECT_EQ(run.values->names, read.names);
    EXPECT_TRUE(read.elementEnds.empty());  // every element named as the program names them
    for (std::size_t k = 0; k < read.size(); ++k) {
        const RunObject& a = run.values->objects[k];
        const RunObject& b = read.objects[k];
        // Equality is exact: the sink must hold what the written digits read back as, not the
        // generator's unrounded doubles.
        ASSERT_EQ(a, b) << "object " << k << ": " << a.x << " " << a.altitude << " " << a.y
                        << " scale " << a.scale << " against " << b.x << " " << b.altitude << " "
                        << b.y << " scale " << b.scale;
    }
    // And so the preview of the run is the preview of its text.
    const TopView fromRun(*run.values);
    const TopView fromText(read);
    EXPECT_EQ(fromRun.radiusOf(fromRun.records().objects[7]),
              fromText.radiusOf(fromText.records().objects[7]));
    EXPECT_EQ(fromRun.describe(123), fromText.describe(123));
}

// After the name the fields are map, options, species, followTerrain, multipleObjects and
// onSurface. So turned(90, 10, 3, 1) with a final true is a field on a surface with rotation 90,
// tilt 10, spacing 3 and align 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunValuesOfARun,
    ::testing::Values(RunCase{"field_plain"}, RunCase{"field_names", false, {}, false, false, true},
                      RunCase{"field_on_a_surface", false, {}, false, false, false, true},
                      RunCase{"field_turned", false, turned(360, 0)},
                      RunCase{"field_turned_and_tilted", false, turned(360, 25)},
                      RunCase{"field_spaced_and_aligned", false, turned(90, 10, 3, 1), false, false,
                              false, true},
                      RunCase{"field_species", false, turned(360, 5), true},
                      RunCase{"map_plain", true},
                      RunCase{"map_names", true, {}, false, false, true},
                      RunCase{"map_turned", true, turned(360, 15)},
                      RunCase{"map_following_the_terrain", true, turned(360, 0), false, true},
                      RunCase{"map_aligned", true, turned(0, 0, 0, 1)},
                      RunCase{"map_species", true, turned(180, 0), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunValuesSink, FailsForANameNotMadeKnownAndForARecordPastItsCount) {
    RunValuesSink sink;
    sink.addName("oak");
    sink.start(2);
    sink.put(0, FieldElementValues{0, "oak", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    // Only oak was made known, so elm has no index to store. The put does not throw; the failure
    // is remembered, and take() then gives nothing even though the first record was good.
    sink.put(1, FieldElementValues{1, "elm", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    EXPECT_TRUE(sink.failed());
    EXPECT_FALSE(sink.take());

    RunValuesSink beyond;
    beyond.addName("oak");
    beyond.start(1);
    // A start with 1 leaves room for index 0 only, so index 1 must be refused and not written past
    // the end.
    beyond.put(1, FieldElementValues{1, "oak", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    EXPECT_FALSE(beyond.take());
}

TEST(RunValuesSink, NamesComeInTheOrderFirstMet) {
    RunValuesSink sink;
    for (const char* name : {"a", "b", "c"}) sink.addName(name);
    sink.start(3);
    sink.put(0, FieldElementValues{0, "c", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    sink.put(1, FieldElementValues{1, "a", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    sink.put(2, FieldElementValues{2, "c", 1.0, 2.0, 3.0, 1.0, false, false, std::nullopt});
    const auto values = sink.take();
    ASSERT_TRUE(values);
    // The names were made known as a, b, c but are listed as the objects use them. The first
    // object brings c as 0, the second a as 1, and b is left out because no object carries it. The
    // reader numbers names in the same way, which lets the two sides be compared directly.
    EXPECT_EQ(values->names, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(values->objects[2].name, 0);
    EXPECT_EQ(values->objects[1].name, 1);
}

struct TurnCase {
    const char* name;
    Orientation q;
};

class PackedTurnOf : public ::testing::TestWithParam<TurnCase> {};

// Within the steps of 15 bits, and the same rotation: q or -q.
TEST_P(PackedTurnOf, KeepsTheQuaternionToItsPrecision) {
    const Orientation q = GetParam().q;
    const PackedTurn packed = PackedTurn::of(q);
    ASSERT_TRUE(packed.present());
    const Orientation back = packed.orientation();
    // The dot product is near 1 when packing gave back q and near -1 when it gave -q. Its sign
    // turns the result to q's side, so that either form passes the component checks.
    const double dot =
        double{q.x} * back.x + double{q.y} * back.y + double{q.z} * back.z + double{q.w} * back.w;
    const double sign = dot < 0 ? -1 : 1;
    // Fifteen bits spread over -1 to 1 make steps of about 6.1e-5, so 1e-4 allows for the rounding
    // but not for a wrong component.
    EXPECT_NEAR(back.x * sign, q.x, 1e-4);
    EXPECT_NEAR(back.y * sign, q.y, 1e-4);
    EXPECT_NEAR(back.z * sign, q.z, 1e-4);
    EXPECT_NEAR(back.w * sign, q.w, 1e-4);
}

// The rows include a zero w, a negative w and four equal components, where no single largest one
// stands out.
INSTANTIATE_TEST_SUITE_P(
    Turns, PackedTurnOf,
    ::testing::Values(TurnCase{"none", {0, 0, 0, 1}}, TurnCase{"half_turn_about_y", {0, 1, 0, 0}},
                      TurnCase{"minus_w", {0, 0.6f, 0, -0.8f}},
                      TurnCase{"heading_and_lean", orientationFor(123, 17, 250)},
                      TurnCase{"steep_and_turned", orientationFor(-170, 80, 237.5)},
                      TurnCase{"two_equal_largest", {0.5f, 0.5f, 0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackedTurn, NoneIsNoneAndUnturned) {
    // A default turn reports itself absent yet still gives the identity quaternion, so code that
    // skips the check draws the object unturned.
    const PackedTurn none;
    EXPECT_FALSE(none.present());
    const Orientation q = none.orientation();
    EXPECT_EQ(q.w, 1);
    EXPECT_EQ(q.x, 0);
}

TEST(RunValues, ElementNamesOfTheirOwnAreKeptAndTheProgramsAreNot) {
    std::string text;
    appendObjectElement(
        text, FieldElementValues{0, "oak", 1.0, 0.0, 2.0, 1.0, false, false, std::nullopt});
    appendObjectElement(
        text, FieldElementValues{1, "oak", 3.0, 0.0, 4.0, 1.0, false, false, std::nullopt});
    // Both elements have the name the program would give them, eobject and the object's number, so
    // none is stored and elementName builds it from the index.
    const RunValues own = readRunValues(text, 1);
    EXPECT_TRUE(own.elementEnds.empty());
    EXPECT_EQ(own.elementName(1), "eobject1");
    EXPECT_LE(own.bytesPerObject(), 24 + 40);

    // The first record holds eobject0, so the search finds the second record's name, and the 8
    // skips its eight characters.
    const std::string renamed =
        text.substr(0, text.find("eobject1")) + "tree" + text.substr(text.find("eobject1") + 8);
    const RunValues other = readRunValues(renamed, 1);
    // One name of its own is enough to store them for every object, so there are two ends and
    // eobject0 is now kept as text as well.
    ASSERT_EQ(other.elementEnds.size(), 2u);
    EXPECT_EQ(other.elementName(0), "eobject0");
    EXPECT_EQ(other.elementName(1), "tree");
}

TEST(AsReadBack, IsTheSingleOfTheNumberAsWritten) {
    // Doubles near the middle between two singles, and singles that seven digits do not hold.
    const float f = 1234.5677f;
    // The middle of two neighbouring singles is exact in a double. A plain cast sends the doubles
    // just below and just above it to different singles, while their written digits may well be
    // the same, so asReadBack must follow the digits and not the cast.
    const double middle = (double{f} + double{std::nextafter(f, 2e4f)}) / 2;
    for (const double v : {middle, std::nextafter(middle, 0.0), std::nextafter(middle, 1e9), 0.1,
                           -2.5e-7, 123456789.123}) {
        char buffer[kMaxNumberLength];
        double back = 0;
        // writeNumber returns the end of what it wrote, which from_chars takes as its limit, so
        // the buffer needs no terminating zero.
        std::from_chars(buffer, writeNumber(buffer, v), back);
        EXPECT_EQ(asReadBack(v), static_cast<float>(back)) << v;
    }
    // Ties at the seventh digit (1.0078125 = 129 / 128), powers of ten and their neighbours,
    // and a spread of singles over the ranges of positions and quaternions.
    std::vector<float> singles = {f,           0.70710677f, -0.123456789f, 3.4e-5f, 1.0078125f,
                                  -1.0078125f, 1e-5f,       9.9999995f,    10.0f,   999.99994f,
                                  1e7f,        9999999.0f,  1e-6f,         0.0f};
    // The singles next to a power of ten are where rounding can carry into a further digit, as
    // 9.9999995 does on its way to 10. The limit of 2e7 lies above every listed power, so that
    // nextafter steps upward.
    for (const float p : {1e-5f, 1e-3f, 1.0f, 10.0f, 1e3f, 1e6f})
        for (const float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 2e7f)})
            singles.push_back(v);
    RandomSource random = RandomSource::fromSeed(17);
    for (int k = 0; k < 200'000; ++k) {
        // The exponent is drawn evenly, so small magnitudes come up as often as large ones. A draw
        // of 0.5 gives 10 to the power 0.5, about 3.16, and the next draw scales that and sets its
        // sign.
        const double magnitude = std::pow(10.0, random.nextRandom() * 13 - 6);
        singles.push_back(static_cast<float>((random.nextRandom() - 0.5) * 2 * magnitude));
    }
    for (const float v : singles) {
        char buffer[kMaxNumberLength];
        double back = 0;
        std::from_chars(buffer, writeNumber(buffer, v), back);
        // ASSERT stops at the first mismatch, where EXPECT could report many thousands of them.
        ASSERT_EQ(asReadBack(v), static_cast<float>(back)) << v;
    }
}

}  // namespace
}  // namespace quillow
