// SPDX-License-Identifier: MIT
#include "species/speciestable.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

// The rows differ in what they leave off: fir gives neither density nor clumps, birch relies on
// the default weight and scale, and bush gives clumps without a contrast. The comment inside shows
// that the reader accepts // lines, which plain JSON does not.
constexpr std::string_view kForest = R"({
  "version": 1,
  "species": [
    // firs hold the high slopes
    {"name": "fir", "weight": 2, "scale": [0.5, 2], "altitude": [120, 255],
     "slope": [0, 35], "radius": 4},
    {"name": "birch", "altitude": [0, 100], "radius": 3, "density": "valley.png"},
    {"name": "bush", "weight": 3, "scale": [0.25, 0.5], "radius": 1, "clumps": {"size": 40}}
  ]
})";

TEST(SpeciesTable, ReadsEveryKeyAndLeavesTheRestOff) {
    const SpeciesTable table = readSpeciesTable(kForest, "forest.json");
    ASSERT_EQ(table.rows.size(), 3u);
    const Species& fir = table.rows[0];
    EXPECT_EQ(fir.name, "fir");
    EXPECT_EQ(fir.weight, 2);
    EXPECT_EQ(fir.lowSize, 0.5);
    EXPECT_EQ(fir.highSize, 2);
    // Asserted, not just expected, because the next line reads through the optional.
    ASSERT_TRUE(fir.altitude);
    EXPECT_EQ(fir.altitude->low, 120);
    EXPECT_EQ(fir.slope, (DegreeRange{0, 35}));
    EXPECT_EQ(fir.radius, 4);
    EXPECT_FALSE(fir.density);
    EXPECT_FALSE(fir.clumps);
    const Species& birch = table.rows[1];
    // Keys that birch leaves off: the weight becomes 1 and the scale 0.5 to 2, while the slope
    // stays empty, so that no slope given can be told from a slope of 0 to 90.
    EXPECT_EQ(birch.weight, 1);
    EXPECT_EQ(birch.lowSize, 0.5);
    EXPECT_EQ(birch.highSize, 2);
    EXPECT_FALSE(birch.slope);
    EXPECT_EQ(birch.density, "valley.png");
    EXPECT_EQ(table.rows[2].clumps, (ClumpRule{40, 1}));
}

TEST(SpeciesTable, WritesWhatItReadsBack) {
    SpeciesTable table = readSpeciesTable(kForest, "forest.json");
    // Quotes, a backslash and a letter outside ASCII have to survive escaping, and the weight 0.1,
    // which has no exact binary form, has to be written with enough digits to read back as the
    // same double.
    table.rows[2].name = "say \"bush\" \\ å";
    table.rows[0].weight = 0.1;
    EXPECT_EQ(readSpeciesTable(writeSpeciesTable(table), "again.json"), table);
    const std::vector<std::string> names{"fir", "oak"};
    // A table made from bare names writes weight and scale even at their defaults, and leaves out
    // the optional keys that are empty. The layout is compared to the byte, one row a line.
    EXPECT_EQ(writeSpeciesTable(speciesTableFor(names)),
              "{\n  \"version\": 1,\n  \"species\": [\n"
              "    {\"name\": \"fir\", \"weight\": 1, \"scale\": [0.5, 2]},\n"
              "    {\"name\": \"oak\", \"weight\": 1, \"scale\": [0.5, 2]}\n  ]\n}\n");
}

// Fields other than the name and weight keep the defaults of Species, which is enough for the
// picker tests.
Species row(std::string name, double weight) {
    Species s;
    s.name = std::move(name);
    s.weight = weight;
    return s;
}

// One refused text and the message expected for it. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits or underscores.
struct BadTable {
    const char* name;
    std::string text;
    std::string message;
};

class SpeciesTableErrors : public ::testing::TestWithParam<BadTable> {};

TEST_P(SpeciesTableErrors, NameTheRowTheKeyAndTheValue) {
    EXPECT_THROW_MSG(readSpeciesTable(GetParam().text, "f.json"), ConversionError,
                     GetParam().message);
}

// A table of one row named fir, with `keys` after its name.
std::string fir(const std::string& keys) {
    // The text ends in a comma after the name, so keys must hold at least one key. Passing
    // "weight": 0 gives a row {"name": "fir", "weight": 0}.
    return R"({"version": 1, "species": [{"name": "fir", )" + keys + "}]}";
}

// The file name here must match the one passed to readSpeciesTable in the tests that use it.
const std::string kHead = "The species table \"f.json\"";

// A message goes from the table to the row, the key, the value and then the reason, leaving out
// what does not apply. Rows count from 1, and the row's name follows in brackets once it is known,
// so NoName has none. Values are shown as compact JSON, [40, 10] becoming [40,10]. HugeRadius
// fails while the number is being parsed, before there is a row to name.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpeciesTableErrors,
    ::testing::Values(
        BadTable{"NoVersion", R"({"species": []})",
                 kHead + ", \"version\": is missing: write \"version\": 1 first."},
        BadTable{"LaterVersion", R"({"version": 2})",
                 kHead + ", \"version\" = 2: is not a version this Quillow reads (1)."},
        BadTable{"NotAnObject", "[1]", kHead + ": must be one object, {\"version\": 1, ...}."},
        BadTable{"NoRows", R"({"version": 1})",
                 kHead + ", \"species\": has no rows: give at least one {\"name\": ...}."},
        BadTable{"UnknownTopKey", R"({"version": 1, "colour": 3})",
                 kHead + ", \"colour\": is not a key of the table (version, species)."},
        BadTable{"UnknownRowKey", fir(R"("hieght": 3)"),
                 kHead + ", row 1 (\"fir\"), \"hieght\": is not a key of a row (name, weight, "
                         "scale, altitude, slope, radius, density, clumps)."},
        BadTable{"NoName", R"({"version": 1, "species": [{"weight": 2}]})",
                 kHead + ", row 1, \"name\": is missing: every row names its object."},
        BadTable{"ControlInName", R"({"version": 1, "species": [{"name": "a\nb"}]})",
                 kHead + ", row 1, \"name\" = \"a\\nb\": must not hold a control character."},
        BadTable{"ZeroWeight", fir(R"("weight": 0)"),
                 kHead + ", row 1 (\"fir\"), \"weight\" = 0: must be a number above 0 and at "
                         "most 1000000."},
        BadTable{"TextWeight", fir(R"("weight": "2")"),
                 kHead + ", row 1 (\"fir\"), \"weight\" = \"2\": must be a number."},
        BadTable{"HugeRadius", fir(R"("radius": 1e999)"),
                 kHead + ": number overflow parsing '1e999'."},
        BadTable{"ReversedSlope", fir(R"("slope": [40, 10])"),
                 kHead + ", row 1 (\"fir\"), \"slope\" = [40,10]: must not have its low above "
                         "its high."},
        BadTable{"SlopeBeyond90", fir(R"("slope": [0, 95])"),
                 kHead + ", row 1 (\"fir\"), \"slope\" = [0,95]: must lie from 0 to 90 "
                         "degrees."},
        BadTable{"OneNumberBand", fir(R"("altitude": [10])"),
                 kHead + ", row 1 (\"fir\"), \"altitude\" = [10]: must be two numbers, [low, "
                         "high]."},
        BadTable{"ClumpsWithoutSize", fir(R"("clumps": {"contrast": 0.5})"),
                 kHead + ", row 1 (\"fir\"), \"clumps\" = {\"contrast\":0.5}: needs a size."},
        BadTable{"SecondRowNamed",
                 R"({"version": 1, "species": [{"name": "fir"}, {"name": "oak", "radius": -1}]})",
                 kHead + ", row 2 (\"oak\"), \"radius\" = -1: must not be negative."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeciesTable, SyntaxErrorsNameTheLineAndColumn) {
    // The column counts from 1 and points at the character that cannot follow: in the second line,
    // after two spaces, the bracket [ is at 14 and the stray } at 15.
    EXPECT_THROW_MSG(readSpeciesTable("{\"version\": 1,\n  \"species\": [}\n", "f.json"),
                     ConversionError,
                     ::testing::StartsWith(kHead + " at line 2, column 15: syntax error"));
}

// Weights are relative and need not add up to 1: 2, 1, 1 stands for shares of 0.5, 0.25 and 0.25.
struct Shares {
    const char* name;
    std::vector<double> weights;
};

class SpeciesPicks : public ::testing::TestWithParam<Shares> {};

TEST_P(SpeciesPicks, FollowTheWeightsWithinAPercent) {
    SpeciesTable table;
    double total = 0;
    for (double w : GetParam().weights) {
        // The rows share one name, which does no harm here because the picker answers with an
        // index.
        table.rows.push_back(row("s", w));
        total += w;
    }
    const SpeciesPicker picker(table);
    RandomSource random = RandomSource::fromSeed(11);
    // With this many draws the standard deviation of a share is at most about 0.0016, so the
    // tolerance of 0.01 is more than six of them. The fixed seed also keeps the outcome the same
    // from run to run.
    constexpr int kDraws = 100000;
    std::vector<int> counts(table.rows.size());
    for (int i = 0; i < kDraws; ++i) ++counts[picker.pick(random)];
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_NEAR(counts[i] / double(kDraws), table.rows[i].weight / total, 0.01) << i;
}

INSTANTIATE_TEST_SUITE_P(Weights, SpeciesPicks,
                         ::testing::Values(Shares{"TwoOneOne", {2, 1, 1}},
                                           Shares{"Even", {1, 1, 1, 1, 1}},
                                           Shares{"OneRare", {100, 1}},
                                           Shares{"Fractions", {0.2, 0.3, 0.5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpeciesPicker, OneRowTakesNoDraw) {
    const SpeciesPicker picker(speciesTableFor(std::vector<std::string>{"fir"}));
    RandomSource random = RandomSource::fromSeed(3);
    // A second source with the same seed serves as the reference: if the pick had drawn a number,
    // the next values of the two would differ. Taking no draw keeps later draws unchanged for a
    // table of one row.
    RandomSource untouched = RandomSource::fromSeed(3);
    EXPECT_EQ(picker.pick(random), 0u);
    EXPECT_EQ(random.nextRandom(), untouched.nextRandom());
}

TEST(SpeciesPicker, EdgesOfTheUnitGoToTheirRows) {
    SpeciesTable table;
    // Weights 1 and 3 put the border at 1 / 4. The border itself belongs to the second row, so a
    // row covers its lower end but not its upper one.
    table.rows = {row("a", 1), row("b", 3)};
    const SpeciesPicker picker(table);
    EXPECT_EQ(picker.pickFrom(0), 0u);
    EXPECT_EQ(picker.pickFrom(0.2499), 0u);
    EXPECT_EQ(picker.pickFrom(0.25), 1u);
    // About the largest float below 1; it must still fall in the last row and not run past it.
    EXPECT_EQ(picker.pickFrom(0.99999994), 1u);
}

}  // namespace
}  // namespace quillow
