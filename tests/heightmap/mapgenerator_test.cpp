// SPDX-License-Identifier: MIT
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "heightmap/picture.h"
#include "support/expectfailure.h"
#include "support/fakes.h"
#include "support/goldentexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Runs MapGenerator with scripted dialog answers and a constant seed, and checks the record text
// it returns, its captions and its failures. The fixture's inputs, grid, names and random source
// live across the runs of one test, while run() queues a multiplier answer, empties the captions
// and builds a new generator. records() then cuts the text at the reported ends, and altitudeOf()
// reads one number out of a record. The grid and the size texts in the inputs are set separately,
// so a test that wants them to agree must change both.
class MapGeneratorRun : public ::testing::Test {
  protected:
    // The constant seed makes the draws repeat from one execution to the next; the known text of
    // the small run depends on it.
    MapGeneratorRun() : random([] { return std::uint64_t{1234567}; }) {
        // Gives indices 0 to 500 on both axes with every height 0, which is the grid a test gets
        // unless it calls updateMap itself.
        updateMap({"500", "500"}, map);
    }

    // Moved in whole: assigning a literal trips a false -Wrestrict of g++ 12.
    static void setText(std::string& field, std::string text) { field = std::move(text); }
    SceneText run(const std::string& answer = "1") {
        // Queued before the generator starts, because it asks for the multiplier while it runs.
        dialogs.answers.push_back(answer);
        // Emptied before the run, so that after a failure the list holds just what the failed run
        // reported.
        captions.clear();
        return MapGenerator(inputs, dialogs, map, names, random).run([this](std::int64_t c) {
            captions.push_back(std::to_string(c));
        });
    }
    // The records of a run, split at their ends.
    static std::vector<std::string> records(const SceneText& result) {
        // An end is the offset one past its record and also the start of the next: ends 70 and 150
        // give substr(0, 70) and substr(70, 80). Text after the last end would be dropped here,
        // which is why the seeded test compares that end with the text's size.
        std::vector<std::string> out;
        std::size_t begin = 0;
        for (const std::size_t end : result.recordEnds) {
            out.push_back(result.text.substr(begin, end - begin));
            begin = end;
        }
        return out;
    }
    // The altitude written in a record: the second number of its location.
    static std::string altitudeOf(const std::string& record) {
        // The marker is 8 characters long, so loc stands on the first digit of x. The record must
        // contain a location.
        const std::size_t loc = record.find("loc { ( ") + 8;
        // Skips x and the space after it: in "loc { ( 0.67 5 1.4 )" this lands on the 5, and the
        // next space ends the altitude.
        const std::size_t first = record.find(' ', loc) + 1;
        return record.substr(first, record.find(' ', first) - first);
    }
    void fillGrid(std::uint8_t height) {
        for (const std::int32_t x : map.columns())
            for (std::uint8_t& h : map.column(x)) h = height;
    }

    MapInputs inputs;  // the window's start
    testing::ScriptedDialogs dialogs;
    HeightMap map;
    ObjectNameList names;
    RandomSource random;
    std::vector<std::string> captions;
};

TEST_F(MapGeneratorRun, SmallSeededRunGivesKnownText) {
    setText(inputs.fieldX, "4");
    setText(inputs.fieldY, "3");
    setText(inputs.objectCount, "3");
    inputs.castShadows = true;
    updateMap({"4", "3"}, map);
    // With y at most 3, the heights 10x + y differ from cell to cell (0 to 43), so an altitude in
    // the known text tells which cell was read.
    for (std::int32_t x = 0; x <= 4; ++x)
        for (std::int32_t y = 0; y <= 3; ++y)
            map.setHeight(x, y, static_cast<std::uint8_t>(10 * x + y));
    const SceneText result = run("5");
    EXPECT_EQ(result.text, testing::golden::kMapSmallSeededRun);
    EXPECT_EQ(result.recordEnds.size(), 3u);
    // The last end must be the end of the text: nothing follows the final record.
    EXPECT_EQ(result.recordEnds.back(), result.text.size());
    EXPECT_EQ(captions, (std::vector<std::string>{"0"}));
}

TEST_F(MapGeneratorRun, AsksForTheMultiplierFirstAlsoWhenNoRecordIsDue) {
    // The object count keeps its start value, for which no record is built, yet the question must
    // still be asked exactly once.
    const SceneText result = run("7");
    // An assertion that stops the test, since the next lines index the first prompt.
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt,
              "What Altitude Multiplier would you like?  Recommended Values: 1-50");
    EXPECT_FALSE(dialogs.prompts[0].title);
    EXPECT_FALSE(dialogs.prompts[0].defaultText);
    EXPECT_EQ(result.text, "");
    EXPECT_TRUE(result.recordEnds.empty());
    EXPECT_TRUE(captions.empty());
}

TEST_F(MapGeneratorRun, BuildsTheSmallestCountNotBelowTxtMax) {
    struct Row {
        const char* count;
        std::size_t records;
    };
    // Fractions go up (2.5 builds 3 records), negative counts and texts without a number build
    // none, and "1x" counts by its leading number.
    const Row rows[] = {{"10", 10}, {"2.5", 3}, {"", 0},  {"abc", 0},
                        {"0", 0},   {"-3", 0},  {"1x", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        setText(inputs.objectCount, row.count);
        const auto built = records(run());
        ASSERT_EQ(built.size(), row.records);
        for (std::size_t n = 0; n < built.size(); ++n) {
            // The numbering starts at eobject0 in each run and rises by one per record.
            EXPECT_THAT(built[n], ::testing::StartsWith(" objectelement { \"eobject" +
                                                        std::to_string(n) + "\" \"object01\""));
            EXPECT_THAT(built[n], ::testing::EndsWith(" } "));
        }
    }
}

TEST_F(MapGeneratorRun, AltitudeIsTheCellHeightTimesTheMultiplier) {
    struct Row {
        const char* answer;
        const char* altitude;  // of a cell of height 200
    };
    // The multiplier becomes a whole number first, with halves going to the even neighbour: 2.5
    // gives 2 × 200 = 400, 3.5 gives 4 × 200 = 800, and -163.4 gives -163 × 200 = -32600. Texts
    // without a number count as 0.
    const Row rows[] = {{"5", "1000"},  {"-3", "-600"}, {"", "0"},          {"abc", "0"},
                        {"2.5", "400"}, {"3.5", "800"}, {"1.5e2", "30000"}, {"-163.4", "-32600"}};
    updateMap({"1", "1"}, map);
    setText(inputs.fieldX, "1");
    setText(inputs.fieldY, "1");
    // With one height everywhere the altitude does not depend on where an object lands, so all 20
    // records can be compared with one value.
    fillGrid(200);
    setText(inputs.objectCount, "20");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        for (const std::string& record : records(run(row.answer)))
            EXPECT_EQ(altitudeOf(record), row.altitude);
    }
}

TEST_F(MapGeneratorRun, FreshGridGivesAltitudeZeroWhateverTheMultiplier) {
    setText(inputs.objectCount, "50");
    // 30000 fits in 16 bits, and times height 0 it stays 0, so neither the conversion nor the
    // product overflows.
    for (const std::string& record : records(run("30000"))) EXPECT_EQ(altitudeOf(record), "0");
}

TEST_F(MapGeneratorRun, OverflowsStopTheRunWithoutResult) {
    struct Row {
        const char* name;
        const char* answer;
        const char* fieldX;
        const char* message;
        // Whether a caption is expected before the failure; a run that overflows must not report
        // progress it never delivered.
        bool captioned;
    };
    // Three separate limits, each at 32767: the multiplier itself (40000), the product (200 × 200
    // = 40000) and the cell index drawn from a size of 40000.
    const Row rows[] = {
        {"multiplier beyond 16 bits", "40000", "1",
         "\"Altitude Multiplier\": \"40000\" does not fit in a 16-bit integer (-32768 to "
         "32767).",
         false},
        {"altitude product", "200", "1",
         "has the height 200, and 200 times the \"Altitude Multiplier\" 200 is 40000, which "
         "does not fit in a 16-bit integer (-32768 to 32767).",
         false},
        {"cell index beyond 16 bits", "1", "40000",
         "\"Field X Size\" \"40000\" gives the cell index ", false},
    };
    updateMap({"1", "1"}, map);
    setText(inputs.fieldY, "1");
    fillGrid(200);
    // Enough objects for the index row: roughly 18 in 100 draws on a size of 40000 pass 32767, so
    // one turns up long before 1000 objects have landed.
    setText(inputs.objectCount, "1000");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setText(inputs.fieldX, row.fieldX);
        EXPECT_THROW_MSG(run(row.answer), OverflowError, HasSubstr(row.message));
        EXPECT_EQ(!captions.empty(), row.captioned);
    }
}

TEST_F(MapGeneratorRun, SizeTextsThatLeaveNoCellStopTheRun) {
    struct Row {
        const char* name;
        const char* fieldX;
        const char* fieldY;
        Failure::Kind kind;
        const char* message;
    };
    // A number that leaves no cell is an index failure, a text that is no number a conversion
    // failure. One half itself is too small, because a draw stays below 1 and the scaled value
    // must reach 0.5 to land in column 0.
    const Row rows[] = {
        {"x below one half", "0.3", "500", Failure::Kind::Index,
         "\"Field X Size\" \"0.3\" leaves no column of the height map (0 to 500) for an object "
         "to land in."},
        {"x of one half", "0.5", "500", Failure::Kind::Index,
         "\"Field X Size\" \"0.5\" leaves no column"},
        {"negative y", "500", "-2", Failure::Kind::Index,
         "\"Field Y Size\" \"-2\" leaves no row of the height map (0 to 500) for an object to "
         "land in."},
        {"x not a number", "abc", "500", Failure::Kind::Conversion,
         "\"Field X Size\": \"abc\" is not a number."},
        {"y empty", "500", "", Failure::Kind::Conversion,
         "\"Field Y Size\": \"\" is not a number."},
    };
    setText(inputs.objectCount, "5");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setText(inputs.fieldX, row.fieldX);
        setText(inputs.fieldY, row.fieldY);
        EXPECT_FAILURE_MSG(run(), row.kind, ::testing::StartsWith(row.message));
    }
    setText(inputs.fieldX, "0.6");  // one draw in six reaches column 0
    setText(inputs.fieldY, "500");
    // Draws that miss the grid are repeated and not counted, so the full 5 records come out
    // although about five draws in six miss.
    EXPECT_EQ(records(run()).size(), 5u);
}

// Just above one half only the very largest draws reach the grid: a run would draw for
// hours. Fewer than 256 of the 2^24 draws landing stops the run; from there on it runs.
TEST_F(MapGeneratorRun, SizeTextsThatRarelyLandStopTheRun) {
    struct Row {
        const char* name;
        const char* fieldX;
        const char* fieldY;
        Failure::Kind kind;
        const char* message;  // its beginning; empty: the run builds its records
    };
    // The share of draws that land is 1 - 0.5 / size on this grid. For 0.500007 that is about 235
    // of 2^24, below the limit of 256; for 0.50001 it is about 335, so the run goes on. A size of
    // 32767 lands in column 0 for about 512 draws, which is also enough.
    const Row rows[] = {
        {"x a float's step above one half", "0.50000003", "500", Failure::Kind::Index,
         "\"Field X Size\" \"0.50000003\" lets an object land in a column of the height map (0 "
         "to 0) for fewer than 1 in 65536 random draws."},
        {"y just below the bound", "500", "0.500007", Failure::Kind::Index,
         "\"Field Y Size\" \"0.500007\" lets an object land in a row of the height map (0 to "
         "0) for fewer than 1 in 65536 random draws."},
        {"x just above the bound", "0.50001", "500", Failure::Kind::Index, ""},
        {"x far beyond a one-cell grid", "32767", "1", Failure::Kind::Index, ""},
        // Nearly every draw overflows: that failure, not the rare landing, ends the run.
        {"x far beyond 16 bits", "1e30", "1", Failure::Kind::Overflow,
         "\"Field X Size\" \"1e30\" gives the cell index "},
    };
    // A grid of the single cell (0, 0), so that on a large size nearly every draw misses.
    updateMap({"0", "0"}, map);
    setText(inputs.objectCount, "3");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setText(inputs.fieldX, row.fieldX);
        setText(inputs.fieldY, row.fieldY);
        // An empty message marks a row that must succeed; its failure kind is not looked at.
        if (*row.message == '\0') {
            EXPECT_EQ(records(run()).size(), 3u);
            continue;
        }
        EXPECT_FAILURE_MSG(run(), row.kind, ::testing::StartsWith(row.message));
    }
}

TEST_F(MapGeneratorRun, WithoutAGridRecordsCannotBeBuilt) {
    // A map that was never sized. The generator is built directly here because the fixture's run()
    // uses the fixture's own map.
    HeightMap empty;
    setText(inputs.objectCount, "1");
    dialogs.answers.push_back("1");
    EXPECT_THROW_MSG(MapGenerator(inputs, dialogs, empty, names, random).run(), IndexError,
                     "There is no height map yet: press \"Update Map\" first.");
    // With no record due the missing grid does not matter: the result is empty and nothing is
    // thrown.
    setText(inputs.objectCount, "");
    dialogs.answers.push_back("1");
    EXPECT_EQ(MapGenerator(inputs, dialogs, empty, names, random).run().text, "");
}

TEST_F(MapGeneratorRun, EveryRecordLandsInsideTheGridBelowTheLastIndex) {
    // Heights mark the cells: 1 on column 0 and row 0, 255 on the last column and row, which
    // the formula never reaches; 2 elsewhere.
    fillGrid(2);
    // Marks the edges over the filled inside, so that an altitude shows whether an edge was hit.
    for (std::int32_t i = 0; i <= 500; ++i) {
        map.setHeight(0, i, 1);
        map.setHeight(i, 0, 1);
        map.setHeight(500, i, 255);
        map.setHeight(i, 500, 255);
    }
    // Column 0 and row 0 each take about 1 draw in 500, so some 400 of these records should carry
    // the height 1.
    setText(inputs.objectCount, "100000");
    std::set<std::string> altitudes;
    for (const std::string& record : records(run())) altitudes.insert(altitudeOf(record));
    // The multiplier is 1, so altitudes equal heights. Both values must appear: 1 proves the first
    // column or row is reached, and a 255 would mean the last one was.
    EXPECT_EQ(altitudes, (std::set<std::string>{"1", "2"}));
}

TEST_F(MapGeneratorRun, SizeTextsBeyondTheGridDrawAgainUntilInside) {
    updateMap({"5", "5"}, map);
    fillGrid(7);
    // Set after the grid was made, so the text names 50 columns while the grid keeps 0 to 5, and
    // most draws have to be repeated.
    setText(inputs.fieldX, "50");
    setText(inputs.fieldY, "5");
    setText(inputs.objectCount, "200");
    const auto built = records(run());
    ASSERT_EQ(built.size(), 200u);
    for (const std::string& record : built) {
        EXPECT_EQ(altitudeOf(record), "7");
        const std::size_t x = record.find("loc { ( ") + 8;
        // The last column is 5, so x must stay below 6; strtod stops at the space after the
        // number.
        EXPECT_LT(std::strtod(record.c_str() + x, nullptr), 6.0);
    }
}

// One caption, the last hundred: nothing repaints in between, so the user sees what counting
// every hundred showed.
TEST_F(MapGeneratorRun, CaptionGetsTheLastHundredOnce) {
    // The caption is the last record's index rounded down to a hundred: 250 records end at index
    // 249, which gives 200, and 100 records end at 99, which gives 0.
    for (const auto& [count, caption] : std::vector<std::pair<const char*, const char*>>{
             {"1", "0"}, {"100", "0"}, {"250", "200"}, {"4101", "4100"}, {"30000", "29900"}}) {
        captions.clear();
        setText(inputs.objectCount, count);
        run();
        EXPECT_EQ(captions, (std::vector<std::string>{caption})) << count;
    }
}

TEST_F(MapGeneratorRun, NamesComeFromTheListOnlyWhenCheck1IsChecked) {
    // Replaces the list's first entry and adds a second, leaving two names to choose from; with
    // the option off they must not show up in the records.
    names.replaceFirstName("tree");
    names.addName("bush");
    setText(inputs.objectCount, "40");
    for (const std::string& record : records(run())) EXPECT_THAT(record, HasSubstr("\"eobject"));
    for (const std::string& record : records(run()))
        EXPECT_THAT(record, HasSubstr("\" \"object01\"    loc"));

    inputs.multipleObjects = true;
    std::set<std::string> seen;
    for (const std::string& record : records(run())) {
        // The three characters quote, space, quote stand between the object's id and its name, so
        // this is where the name starts.
        const std::size_t name = record.find("\" \"") + 3;
        seen.insert(record.substr(name, record.find('"', name) - name));
    }
    // Forty draws from two names practically always yield both, and the replaced first name must
    // not appear.
    EXPECT_EQ(seen, (std::set<std::string>{"tree", "bush"}));

    ObjectNameList single;
    single.replaceFirstName("fir");
    dialogs.answers.push_back("1");
    for (const std::string& record :
         records(MapGenerator(inputs, dialogs, map, single, random).run()))
        EXPECT_THAT(record, HasSubstr("\" \"fir\"    loc"));
}

TEST_F(MapGeneratorRun, ShadowFlagsFollowCheck2AndCheck3) {
    setText(inputs.objectCount, "3");
    for (const std::string& record : records(run())) {
        EXPECT_THAT(record, ::testing::EndsWith(" }  } "));
        EXPECT_THAT(record, ::testing::Not(HasSubstr("shadow")));
    }
    inputs.castShadows = true;
    inputs.receiveShadows = true;
    // The cast flag comes first, with no space between its closing brace and the receive flag.
    for (const std::string& record : records(run()))
        EXPECT_THAT(record, ::testing::EndsWith(" } castshadow { }receiveshadows { } } "));
}

TEST_F(MapGeneratorRun, ScaleLiesInTheRangeFromLowOverTheHighWidth) {
    setText(inputs.objectCount, "500");
    // Starts beyond both ends of the range, so the first record replaces both values.
    double smallest = 10;
    double largest = 0;
    for (const std::string& record : records(run())) {
        // The marker with its two spaces is 9 characters long, so the parse begins at the scale's
        // first digit.
        const double scale = std::strtod(record.c_str() + record.find("scale {  ") + 9, nullptr);
        smallest = std::min(smallest, scale);
        largest = std::max(largest, scale);
    }
    EXPECT_GE(smallest, 0.5);
    EXPECT_LT(largest, 2.5);
    EXPECT_GT(largest, 2.0);  // "2" is the width of the range, not its upper end
}

TEST_F(MapGeneratorRun, CountBeyondMemoryIsRefusedBeforeTheFirstRecord) {
    setText(inputs.objectCount, "1e15");
    // The message's figures amount to 69 bytes a record. The refusal has to come before building
    // starts, as a run of this length would never end in a test.
    EXPECT_THROW_MSG(run(), TooLargeError,
                     ::testing::StartsWith("\"# of Objects\" \"1e15\" asks for "
                                           "1000000000000000 records, which would "
                                           "need 69.0 PB of memory"));
    EXPECT_TRUE(captions.empty());
}

}  // namespace
}  // namespace quillow
