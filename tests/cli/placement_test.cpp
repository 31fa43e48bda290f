// SPDX-License-Identifier: MIT
// The placement options on the command line: the same runs the windows make with them.
#include "clitest.h"
#include "field/fieldgenerator.h"
#include "core/placement.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "scene/records.h"
#include "support/fakes.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::runQuillow;

using Args = std::vector<std::string>;

// The main window's run with these inputs and options; `keep` answers the spacing's question.
std::string windowRun(const FieldInputs& inputs, const PlacementOptions& options,
                      bool keep = false) {
    // Everything the window would ask for is answered beforehand, so the run needs no user. The
    // caller gets only the scene text.
    testing::ScriptedDialogs dialogs;
    // The answers are taken in order, so keep has to come first. With keep false both are no, and
    // it makes no difference whether the spacing's question comes up.
    dialogs.yesNo = {keep, false};
    // Only a surface needs a divisor, and 200 matches the --divisor that the streamed run passes.
    if (inputs.surface != AltitudeSurface::None) dialogs.answers = {"200"};
    testing::MemoryFileWriter files;
    ObjectNameList names;
    // The list already holds a first name, so fir replaces it and oak follows. This is the order
    // of the --name options, and a seeded pick depends on it.
    names.replaceFirstName("fir");
    names.addName("oak");
    RandomSource random;
    FieldGenerator generator(inputs, dialogs, names, random, files);
    generator.setPlacement(options);
    return generator.run().scene.text;
}

TEST(FieldPlacement, SeededOrientedRunsAreTheWindowsAndRepeat) {
    FieldInputs inputs;
    inputs.count = "300";
    inputs.multipleObjects = true;
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 5;
    options.seed = 12345;
    const std::string expected = windowRun(inputs, options);
    // The names are given by repeating --name, in the order windowRun adds them.
    const Args args{"field",    "--trees", "300",    "--name", "fir",    "--name", "oak",
                    "--rotate", "360",     "--tilt", "5",      "--seed", "12345"};
    const auto first = runQuillow(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, expected);
    EXPECT_EQ(runQuillow(args).out, expected);  // names picked alike, from the seed

    // Read back: every record has its orientation, a unit quaternion.
    const scene::RecordSet set = scene::RecordSet::parse(first.out);
    // The count given to --trees is one less than the number of records: 300 gives 301.
    ASSERT_EQ(set.size(), 301u);
    for (std::size_t k = 0; k < set.size(); ++k) {
        const auto values = scene::readObjectElement(set.record(k));
        ASSERT_TRUE(values.orientation);
        const auto& q = *values.orientation;
        // The squares of a unit quaternion sum to 1; the tolerance covers the rounding of its four
        // written numbers.
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-5);
    }
}

// No seed is given on either side, so the test also relies on unseeded runs drawing the same
// numbers each time.
TEST(FieldPlacement, AStreamedOrientedRunIsTheWindowsRun) {
    FieldInputs inputs;
    // The window's count is one less than the records written, so 199999 here pairs with --records
    // 200000 below.
    inputs.count = "199999";
    inputs.useZPlane = inputs.altitudeCreation = true;
    inputs.surface = AltitudeSurface::ParabolicHill;
    PlacementOptions options;
    options.rotation = 90;
    const auto result = runQuillow({"field", "--records", "200000", "--surface", "hill",
                                    "--divisor", "200", "--rotate", "90"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == windowRun(inputs, options));
}

// The room can't suffice: points 30 apart carry discs of radius 15 that don't overlap, and 1001 of
// them cover about 707600 square units, while the field with a rim of 15 has 530 * 530 = 280900.
TEST(FieldPlacement, ASpacingThatLeavesTooLittleRoomWritesOnlyWhenAskedTo) {
    FieldInputs inputs;
    inputs.count = "1000";
    PlacementOptions options;
    options.spacing = 30;
    options.seed = 1;
    const Args args{"field", "--trees", "1000", "--spacing", "30", "--seed", "1"};
    auto result = runQuillow(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, IsEmpty());
    // The number that fit is left open, but the rest of the text must match in full, including the
    // hint at --keep-partial.
    EXPECT_THAT(result.err, ::testing::MatchesRegex(
                                "quillow: Only [0-9]+ of 1001 objects fit 30 apart on a 500 × 500 "
                                "field\\. Give --keep-partial to write the objects that fit\\.\n"));

    Args keeping = args;
    keeping.push_back("--keep-partial");
    result = runQuillow(keeping);
    EXPECT_EQ(result.status, 0);
    // The notice remains when the partial run is accepted, now without the hint, and the status
    // turns to 0.
    EXPECT_THAT(result.err, ::testing::MatchesRegex(
                                "quillow: Only [0-9]+ of 1001 objects fit 30 apart on a 500 × 500 "
                                "field\\.\n"));
    EXPECT_EQ(result.out, windowRun(inputs, options, true));
}

TEST(MapPlacement, TheBandAndTheSpacingAreTheMapWindows) {
    HeightMap map;
    // The map gets its size before any height is set; 60 gives cells 0 to 60, hence the loops up
    // to and including 60. The steepest value, 4 * 60 = 240, still fits a byte.
    updateMap(MapSizeInputs{"60", "60"}, map);
    for (std::int32_t x = 0; x <= 60; ++x)
        for (std::int32_t y = 0; y <= 60; ++y)
            map.setHeight(x, y, static_cast<std::uint8_t>(4 * x));
    testing::TemporaryFolder folder;
    const auto png = (folder / "ramp.png").string();
    // The same map through the image it exports to.
    ASSERT_EQ(runQuillow({"heightmap", "--size", "60", "60", "-o", png}).status, 0);
    {
        // The ramp is saved over the image the command has just written, so the map run below
        // reads these heights and not the flat ones.
        QImage image(61, 61, QImage::Format_Grayscale8);
        for (int y = 0; y <= 60; ++y)
            for (int x = 0; x <= 60; ++x) image.scanLine(y)[x] = static_cast<uchar>(4 * x);
        ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    }
    MapInputs inputs;
    inputs.fieldX = inputs.fieldY = "60";
    inputs.objectCount = "200";
    PlacementOptions options;
    // The band is in cell heights before the multiplier: with height 4 x, 40 to 120 means x from
    // 10 to 30.
    options.band = AltitudeBand{40, 120};
    options.spacing = 1.5;
    options.seed = 9;
    testing::ScriptedDialogs dialogs;
    // This answers the window's question for the multiplier, as --multiplier 2 does below.
    dialogs.answers = {"2"};
    const ObjectNameList names;
    RandomSource random;
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(options);
    const SceneText expected = generator.run();
    ASSERT_FALSE(generator.cancelled());
    const auto result = runQuillow({"map", "--heightmap", png, "--objects", "200", "--multiplier",
                                    "2", "--band", "40", "120", "--spacing", "1.5", "--seed", "9"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected.text);
    // The lambda is called on the spot and returns the vector by value; the loop keeps that vector
    // alive until it ends.
    for (const auto& values : [&] {
             std::vector<scene::ObjectElementValues> all;
             const auto set = scene::RecordSet::parse(result.out);
             for (std::size_t k = 0; k < set.size(); ++k)
                 all.push_back(scene::readObjectElement(set.record(k)));
             return all;
         }()) {
        // Altitude is twice the cell's height, 4 x: inside the band twice over.
        EXPECT_GE(values.loc[1], 80);
        EXPECT_LE(values.loc[1], 240);
    }
}

struct BadPlacement {
    Args args;
    const char* message;
};

// GoogleTest finds this by the type's namespace and uses it to show a case as its command line.
// Without it, the struct would be printed as raw bytes.
void PrintTo(const BadPlacement& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << " ";
}

class BadPlacementValue : public ::testing::TestWithParam<BadPlacement> {};

TEST_P(BadPlacementValue, GivesTheOptionsMessageAndStatus2) {
    const auto result = runQuillow(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("quillow: ") + GetParam().message + "\n");
    EXPECT_THAT(result.out, IsEmpty());
}

// The seed's upper limit is 2^64 - 1, the largest 64-bit unsigned number. In the last case the map
// has only its size and no painted heights, so no cell reaches the band from 10 to 20.
const BadPlacement kBadPlacements[] = {
    {{"field", "--rotate", "400"}, "--rotate: 400 lies outside 0 to 360 degrees."},
    {{"field", "--tilt", "91"}, "--tilt: 91 lies outside 0 to 90 degrees."},
    {{"field", "--rotate", "left"}, "--rotate: \"left\" is not a number."},
    {{"field", "--spacing", "-1"}, "--spacing: -1 is not a distance (0 or more, 0 for off)."},
    {{"field", "--seed", "1.5"},
     "--seed: \"1.5\" is not a whole number from 0 to 18446744073709551615."},
    {{"field", "--keep-partial"}, "--keep-partial is only read with --spacing."},
    {{"map", "--size", "9", "9", "--objects", "1", "--multiplier", "1", "--band", "20", "10"},
     "--band: the low height 20 lies above the high height 10."},
    {{"map", "--size", "9", "9", "--objects", "1", "--multiplier", "1", "--band", "10", "20"},
     "--band: no cell of the height map that an object can land in has a height from "
     "10 to 20; change the band or paint the map."},
};

// No name function is given, so the cases are numbered by their place in the table, and a new one
// put in the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Values, BadPlacementValue, ::testing::ValuesIn(kBadPlacements));

}  // namespace
}  // namespace quillow
