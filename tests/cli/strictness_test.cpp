// SPDX-License-Identifier: MIT
// A command line that refuses what a window would read leniently: numbers in full, names the
// scene file lacks, a run asked for nothing; and the exit statuses that say which.
#include "clitest.h"
#include "core/failure.h"
#include "support/goldentexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::runQuillow;
using testing::runShell;
using testing::TemporaryFolder;

using Args = std::vector<std::string>;
namespace golden = testing::golden;

// For traces and test output only: arguments are joined by single spaces without quotes, so an
// empty one shows merely as an extra space.
std::string joined(const Args& args) {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

// Each numeric flag with the rest of a command line that is good; "@" is where its text goes.
struct NumericFlag {
    // The flag is kept apart from the arguments because the expected message starts with it, and a
    // line can hold several flags.
    const char* flag;
    Args args;
};

// A flag stands here again where another command reads it or where it takes two numbers, as --size
// does for width and height. Apart from the marked place each line has the flags its command
// needs, so that the bad number is what stops it. A new numeric flag gets its cases by a row here.
const NumericFlag kNumericFlags[] = {
    {"--trees", {"field", "--trees", "@"}},
    {"--field-x", {"field", "--field-x", "@"}},
    {"--field-y", {"field", "--field-y", "@"}},
    {"--z-size", {"field", "--use-z-plane", "--z-size", "@"}},
    {"--divisor", {"field", "--surface", "sine", "--divisor", "@"}},
    {"--low", {"field", "--low", "@"}},
    {"--high", {"field", "--high", "@"}},
    {"--rotate", {"field", "--rotate", "@"}},
    {"--tilt", {"field", "--tilt", "@"}},
    {"--spacing", {"field", "--spacing", "@"}},
    {"--seed", {"field", "--seed", "@"}},
    {"--objects", {"map", "--size", "9", "9", "--objects", "@", "--multiplier", "1"}},
    {"--multiplier", {"map", "--size", "9", "9", "--objects", "3", "--multiplier", "@"}},
    {"--size", {"map", "--size", "@", "9", "--objects", "3", "--multiplier", "1"}},
    {"--size", {"dump", "--size", "9", "@"}},
    {"--band",
     {"map", "--size", "9", "9", "--objects", "3", "--multiplier", "1", "--band", "0", "@"}},
    {"--peaks", {"heightmap", "--size", "9", "9", "--peaks", "@", "-o", "h.png"}},
    {"--press", {"heightmap", "--size", "9", "9", "--press", "1", "@", "9", "90", "-o", "h.png"}},
    {"--multiplier", {"terrain", "--heightmap", "h.png", "--multiplier", "@", "-o", "t.obj"}},
    {"--resolution", {"terrain", "--resolution", "@", "-o", "t.obj"}},
    {"--objects", {"plant", "f.an8", "--scene", "s", "--size", "9", "9", "--objects", "@"}},
    {"--divisor",
     {"plant", "f.an8", "--scene", "s", "--surface", "hill", "--divisor", "@", "--objects", "3"}},
};

// Letters, nothing, a number with junk after it, a hexadecimal number and full-width digits.
const char* const kNotNumbers[] = {"abc", "", "12abc", "0x10", "\xEF\xBC\x91\xEF\xBC\x92"};

// One finished case: the arguments with the text already put in, and the text once more for the
// expected message.
struct BadNumber {
    std::string flag;
    Args args;
    std::string text;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadNumber& c, std::ostream* os) { *os << joined(c.args); }

// Pairs each of the 22 rows with each of the 5 texts, which makes 110 cases.
std::vector<BadNumber> badNumbers() {
    std::vector<BadNumber> cases;
    for (const NumericFlag& f : kNumericFlags) {
        for (const char* text : kNotNumbers) {
            BadNumber c{f.flag, f.args, text};
            // Only an argument that is the mark as a whole is replaced, in the case's own copy;
            // the table keeps its marks for the next text.
            for (std::string& a : c.args)
                if (a == "@") a = text;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

class NotANumber : public ::testing::TestWithParam<BadNumber> {};

TEST_P(NotANumber, StopsNamingTheFlagWithStatus2) {
    TemporaryFolder folder;
    // A copy, as the parameter is const and the file names are changed below.
    Args args = GetParam().args;
    // File names are told by a dot and more than three characters: h.png, t.obj and f.an8 move
    // into the test's folder, while numbers such as 9 or 90 and the bad texts stay as they are. A
    // file written by mistake would then show in the folder check at the end.
    for (std::string& a : args)
        if (a.find('.') != std::string::npos && a.size() > 3) a = (folder / a).string();
    const auto result = runQuillow(args);
    EXPECT_EQ(result.status, 2);
    // The whole message is compared, so nothing may be said about the input files either, though
    // h.png and f.an8 do not exist: the number is refused before they matter.
    EXPECT_EQ(result.err, "quillow: " + GetParam().flag + ": " + quoteForMessage(GetParam().text) +
                              " is not a number.\n");
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(folder.files(), IsEmpty());
}

// Each pair is a test of its own, so one flag that fails does not hide the others.
INSTANTIATE_TEST_SUITE_P(EveryFlag, NotANumber, ::testing::ValuesIn(badNumbers()));

// Texts that are numbers in full read as the window reads them: the golden runs, byte for byte.
struct GoodNumbers {
    Args args;
    const char* text;
};

void PrintTo(const GoodNumbers& c, std::ostream* os) { *os << joined(c.args); }

class NumbersInFull : public ::testing::TestWithParam<GoodNumbers> {};

TEST_P(NumbersInFull, GiveTheGoldenRun) {
    // No file is involved: these runs write to standard output, where every byte counts.
    const auto result = runQuillow(GetParam().args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().text);
}

// The first rows write one and the same run in different ways, with spaces, a plus sign, an
// exponent or a bare point. Their field sizes and their low and high are the defaults spelled out,
// since the output is that of the plain run. A count numbers its records from 0 up to itself: 2
// gives three, 1.5 gives 0 and 1 and so two, and -0.4 gives none.
const GoodNumbers kGoodNumbers[] = {
    {{"field", "--trees", " 2 "}, golden::kFlatDefaultCountOf2},
    {{"field", "--trees", "+2.0"}, golden::kFlatDefaultCountOf2},
    {{"field", "--trees", "2e0", "--field-x", "500.", "--field-y", "5e2"},
     golden::kFlatDefaultCountOf2},
    {{"field", "--trees", "2", "--low", ".5", "--high", "2.000"}, golden::kFlatDefaultCountOf2},
    {{"field", "--trees", "1", "--use-z-plane", "--z-size", "10.0"},
     golden::kRandomAltitudeWithZSize10},
    {{"field", "--trees", "1", "--surface", "sine", "--divisor", "2e2"},
     golden::kSineWithFrequency200},
    {{"field", "--trees", "1", "--surface", "pit", "--divisor", " 200"},
     golden::kParabolicPitOver200},
    {{"field", "--trees", "1.5"}, golden::kFractionalCount1Point5GivesTwoRecords},
    {{"field", "--trees", "-0.4"}, golden::kNegativeCountMinus0Point4GivesNothing},
};

INSTANTIATE_TEST_SUITE_P(Golden, NumbersInFull, ::testing::ValuesIn(kGoodNumbers));

// ---- Counts out of range, and runs asked for nothing ----

TEST(Counts, OutOfRangeOrNoneStopWithTheFlagsName) {
    // The first number is one above the largest signed 64-bit integer, and the second is far past
    // 64 bits altogether. Both have to give the same message with the digits as typed, neither
    // wrapped round nor rounded.
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{"field", "--records", "9223372036854775808"},
         "--records: \"9223372036854775808\" is more than the 9223372036854775807 records a run "
         "can have."},
        {{"field", "--records", "99999999999999999999999"},
         "--records: \"99999999999999999999999\" is more than the 9223372036854775807 records a "
         "run can have."},
        {{"map", "--size", "9", "9", "--multiplier", "1"},
         "Give the number of objects as --objects N; without it the run makes none."},
        {{"bogus"},
         "\"bogus\" is no command; the commands are field, map, dump, heightmap, objects, insert, "
         "terrain, plant and species (quillow --help)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const auto result = runQuillow(c.args);
        EXPECT_EQ(result.status, 2);
        // The full text is compared, with the program's name in front and one line feed behind, so
        // a second message would fail too.
        EXPECT_EQ(result.err, std::string("quillow: ") + c.message + "\n");
        EXPECT_THAT(result.out, IsEmpty());
    }
}

TEST(Counts, ASpacedRunTooLargeForMemoryNamesTheRecordsAsTyped) {
    // The window's count is one less than the records; the message names what was typed.
    const auto result = runQuillow({"field", "--records", "2000000000", "--spacing", "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, ::testing::StartsWith("quillow: --records: \"2000000000\" asks for "
                                                  "2000000000 records"));
    // That is the window's name for the count, which someone at a command line has never seen.
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("# of Trees")));
}

// ---- Exit statuses of an insert: the file write decides ----

const std::string kScene =
    "header {\n  version { \"1.00\" }\n}\nobject { \"fir\"\n}\n"
    "scene { \"scene01\"\n  frames { 120 }\n}\n";

TEST(InsertStatus, ASummaryThatCannotBePrintedIsNoFailure) {
    const std::string program = QUILLOW_PROGRAM;
    // Two ways to lose the summary: standard output closed before the program starts, and a reader
    // that takes nothing.
    for (const std::string tail : {" >&-", " | head -c0; exit ${PIPESTATUS[0]}"}) {
        SCOPED_TRACE(tail);
        // Each turn gets its own folder and a newly written scene, so the numbering starts at
        // eobject0 both times.
        TemporaryFolder folder;
        const auto an8 = (folder / "forest.an8").string();
        testing::writeFile(an8, kScene);
        const auto result = runShell("'" + program + "' field --trees 2 --name fir | '" + program +
                                         "' insert '" + an8 + "' --scene scene01" + tail,
                                     folder);
        EXPECT_EQ(result.status, 0) << result.err;
        // Two trees make eobject0 to eobject2, so finding the last one shows that the whole run
        // reached the file.
        EXPECT_THAT(testing::readFile(an8), HasSubstr("\"eobject2\" \"fir\""));
    }
}

}  // namespace
}  // namespace quillow
