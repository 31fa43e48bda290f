// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "clitest.h"
#include "core/failure.h"
#include "field/fieldgenerator.h"
#include "field/fieldinputs.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"
#include "heightmap/presses.h"
#include "imageio/heightmapimage.h"
#include "support/fakes.h"
#include "support/goldentexts.h"
#include "ui/filesizelimit.h"
#include "ui/scenereader.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::runQuillow;
using testing::TemporaryFolder;

using Args = std::vector<std::string>;

std::string joined(const Args& args) {
    std::string line = "quillow";
    for (const std::string& a : args) line += " " + a;
    return line;
}

// ---- The window's golden runs from argument lines ----

struct GoldenLine {
    // Becomes the end of the test's name through the lambda at the instantiation, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    Args args;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the command line for a failing
// case; without it a struct like this is shown as raw bytes.
void PrintTo(const GoldenLine& c, std::ostream* os) { *os << joined(c.args); }

class GoldenArguments : public ::testing::TestWithParam<GoldenLine> {};

TEST_P(GoldenArguments, PrintTheWindowsText) {
    // Equality with a fixed text needs runs that draw the same numbers each time. A change in the
    // order or number of draws shows up here as a different text.
    const auto result = runQuillow(GetParam().args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_EQ(result.out, GetParam().text);
}

namespace golden = testing::golden;

// The field command writes one record more than a whole --trees count: --trees 2 and --records 3
// expect the same text. The rows also cover both ways of giving a value, --trees 1 and --trees=1,
// and a negative number as an argument of its own, -0.4. No row gives several names, as those
// picks differ from run to run and could match no fixed text.
const GoldenLine kGoldenLines[] = {
    {"FlatDefaultCountOf2", {"field", "--trees", "2"}, golden::kFlatDefaultCountOf2},
    {"RandomAltitudeWithZSize10",
     {"field", "--trees", "1", "--use-z-plane", "--z-size", "10"},
     golden::kRandomAltitudeWithZSize10},
    {"ZPlaneWithTheInitialText7",
     {"field", "--trees", "0", "--use-z-plane"},
     golden::kZPlaneWithTheInitialText7WritesAltitude0},
    {"SineWithFrequency200",
     {"field", "--trees", "1", "--surface", "sine", "--divisor", "200"},
     golden::kSineWithFrequency200},
    {"ParabolicPitOver200",
     {"field", "--trees", "1", "--surface", "pit", "--divisor", "200"},
     golden::kParabolicPitOver200},
    {"CubicOver300",
     {"field", "--trees=1", "--surface=cubic", "--divisor=300"},
     golden::kCubicOver300},
    {"ParabolicHillOver100",
     {"field", "--trees", "1", "--use-z-plane", "--surface", "hill", "--divisor", "100"},
     golden::kParabolicHillOver100},
    {"BothShadowFlags", {"field", "--trees", "1", "--cast", "--receive"}, golden::kBothShadowFlags},
    {"CastShadowOnly", {"field", "--trees", "0", "--cast"}, golden::kCastShadowOnly},
    {"FractionalCount",
     {"field", "--trees", "1.5"},
     golden::kFractionalCount1Point5GivesTwoRecords},
    {"NegativeCountMinus0Point4",
     {"field", "--trees", "-0.4"},
     golden::kNegativeCountMinus0Point4GivesNothing},
    {"NegativeCountMinus1", {"field", "--trees=-1"}, golden::kNegativeCountMinus1GivesNothing},
    {"RecordsCountsExactly", {"field", "--records", "3"}, golden::kFlatDefaultCountOf2},
    {"NoRecords", {"field", "--records", "0"}, ""},
    {"StandardOutputByDash", {"field", "--trees", "2", "-o", "-"}, golden::kFlatDefaultCountOf2},
};

INSTANTIATE_TEST_SUITE_P(Field, GoldenArguments, ::testing::ValuesIn(kGoldenLines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The window's start ----

// The main window as it starts, read by the core the way "Generate Field" reads it.
struct WindowRun {
    // A test may change a box before calling run, and takes a new WindowRun for each run, so that
    // names, random numbers and files start afresh.
    FieldInputs inputs;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random;

    // Answered No: the text for Text1; Yes: the saved file's bytes.
    std::string run(bool save) {
        dialogs.yesNo = {save};
        // The file name given when the run asks for one. The saved bytes are stored under it,
        // hence the same text in the lookup below.
        dialogs.answers = {"saved"};
        const FieldOutput output = FieldGenerator(inputs, dialogs, names, random, files).run();
        // `at` throws when no file of that name was written, so a save that did not happen fails
        // the test instead of giving an empty text.
        return save ? files.files.at("saved") : output.scene.text;
    }
};

TEST(WindowStart, FieldWithoutFlagsIsTheFirstGenerateField) {
    const std::string first = WindowRun().run(false);
    // The names count from 0, so eobject5 belongs to the sixth record. This makes sure that the
    // window's run is not empty or short before the argument lists, --trees 5 and --records 6
    // among them, are held to it.
    ASSERT_THAT(first, HasSubstr("\"eobject5\""));
    for (const Args& args : {Args{"field"}, Args{"field", "--trees", "5"},
                             Args{"field", "--records", "6"}, Args{"field", "--format", "text"}}) {
        SCOPED_TRACE(joined(args));
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, first);
    }
}

TEST(WindowStart, QuotedIsTheSavedFileAndLinesAreItsRecords) {
    const std::string saved = WindowRun().run(true);
    const auto quoted = runQuillow({"field", "--format", "quoted"});
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    EXPECT_EQ(quoted.out, saved);

    std::string lines;
    // Takes the saved file apart. A record holds quotes of its own around names, so its end is
    // found by the closing quote and the line break together. For a record ab the closing quote is
    // at 3, the record is the 2 bytes from 1, and the next one starts at 3 + 3 = 6. The saved text
    // must end with that closing sequence for the loop to stop.
    for (std::size_t at = 0; at < saved.size();) {
        const std::size_t end = saved.find("\"\r\n", at);
        lines += saved.substr(at + 1, end - at - 1) + "\n";
        at = end + 3;
    }
    const auto plain = runQuillow({"field", "--format", "lines"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, lines);
}

TEST(WindowStart, NamesAreTheListInOrderAndTurnOnMultiple) {
    WindowRun window;
    window.inputs.count = "40";
    window.inputs.multipleObjects = true;
    window.names.replaceFirstName("fir");
    window.names.addName("oak");
    window.names.addName("birch");
    const auto result =
        runQuillow({"field", "--trees", "40", "--name", "fir", "--name", "oak", "--name", "birch"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The picks reseed from the clock, as the window's do: the names differ from run to run,
    // everything else is the window's.
    const auto records = testing::parseScene(result.out);
    // One more than the 40 given, since --trees counts from 0 up to and including its number.
    ASSERT_EQ(records.size(), 41u);
    for (const auto& r : records)
        EXPECT_THAT((Args{"fir", "oak", "birch"}), ::testing::Contains(r.name));
}

// ---- Bad values: the window's message, status 2, no output ----

struct BadLine {
    Args args;
    const char* message;
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << joined(c.args); }

class BadValue : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadValue, GivesTheWindowsMessageAndStatus2) {
    const auto result = runQuillow(GetParam().args);
    // Status 2 marks arguments that cannot be used. Files that cannot be read or written give 1,
    // as the output and image tests below show.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("quillow: ") + GetParam().message + "\n");
    EXPECT_THAT(result.out, IsEmpty());
}

// Some rows break a limit that no single text breaks. 1.7e308 fits a double, but a low and a high
// of that size add up to 3.4e308, which does not. With divisor 1e-300 and field 1e300 it is the
// computed altitude that overflows, so the message gives the point. Where both --field-x and --low
// are bad, only --field-x is reported. Twelve names are one more than the 11 the list takes.
const BadLine kBadLines[] = {
    {{"field", "--trees", "lots"}, "--trees: \"lots\" is not a number."},
    {{"field", "--trees", "1e10"},
     "--trees: \"1e10\" does not fit in a 32-bit integer (-2147483648 to 2147483647)."},
    {{"field", "--field-x", "1e999"}, "--field-x: \"1e999\" is too large a number."},
    {{"field", "--field-y", "1e999"}, "--field-y: \"1e999\" is too large a number."},
    {{"field", "--z-size", "1e999"}, "--z-size: \"1e999\" is too large a number."},
    {{"field", "--high", "1e999"}, "--high: \"1e999\" is too large a number."},
    {{"field", "--low", "1e999"}, "--low: \"1e999\" is too large a number."},
    {{"field", "--field-x", "1e999", "--low", "1e999"},
     "--field-x: \"1e999\" is too large a number."},
    {{"field", "--low", "1.7e308", "--high", "1.7e308"},
     "--low and --high: the scale of eobject0 is too large a number "
     "(from 1.7e+308 and 1.7e+308)."},
    {{"field", "--surface", "pit", "--divisor", "0"},
     "--surface pit: the divisor \"0\" is 0, and the altitude divides by it."},
    {{"field", "--surface", "hill", "--divisor", "1e-300", "--field-x", "1e300"},
     "--surface hill: An altitude of the surface is too large a number (at x "
     "-2.542285919189453e+299, y 125.129610300064)."},
    {{"field",  "--name", "1",      "--name", "2",      "--name", "3",      "--name", "4",
      "--name", "5",      "--name", "6",      "--name", "7",      "--name", "8",      "--name",
      "9",      "--name", "10",     "--name", "11",     "--name", "12"},
     "--name: the object list already holds 11 names; no more can be added."},
    {{"field", "--name", "fir\tnorth"},
     "--name: The name \"fir\\tnorth\" holds a tab, which no object's name in a "
     "record may hold."},
    {{"map", "--size", "3", "3", "--name", "fir", "--name", "oak\n"},
     "--name: The name \"oak\\n\" holds a line break, which no object's name "
     "in a record may hold."},
    {{"map", "--size", "10", "10", "--objects", "3", "--multiplier", "1e9"},
     "--multiplier: \"1e9\" does not fit in a 16-bit integer (-32768 to 32767)."},
    {{"map", "--size", "-1", "10", "--objects", "3", "--multiplier", "1"},
     "--size: \"-1\" is negative; a field size must be 0 or more."},
    {{"map", "--size", "10", "10", "--objects", "3", "--multiplier", "1", "--low", "1e999"},
     "--low: \"1e999\" is too large a number."},
    {{"map", "--size", "0", "0", "--objects", "3", "--multiplier", "1"},
     "--size \"0\" leaves no column of the height map (0 to 0) for an object to land "
     "in."},
    {{"dump", "--size", "x", "3"}, "--size: \"x\" is not a number."},
};

INSTANTIATE_TEST_SUITE_P(Values, BadValue, ::testing::ValuesIn(kBadLines));

// The messages above are the ones the windows show for the same texts, naming the flags.
TEST(BadValue, FieldMessagesAreTheCoresForTheSameTexts) {
    const struct {
        // Pointer to the box this flag fills, so one loop can put the text into a different member
        // of FieldInputs each time.
        std::string FieldInputs::*box;
        std::string_view label;
        Args args;
    } cases[] = {
        {&FieldInputs::count, FieldInputs::kCountLabel, {"field", "--trees", "1e10"}},
        {&FieldInputs::fieldX, FieldInputs::kFieldXLabel, {"field", "--field-x", "1e999"}},
        {&FieldInputs::fieldY, FieldInputs::kFieldYLabel, {"field", "--field-y", "1e999"}},
        {&FieldInputs::zSize, FieldInputs::kZSizeLabel, {"field", "--z-size", "1e999"}},
        {&FieldInputs::highSize, FieldInputs::kHighSizeLabel, {"field", "--high", "1e999"}},
        {&FieldInputs::lowSize, FieldInputs::kLowSizeLabel, {"field", "--low", "1e999"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        WindowRun window;
        window.inputs.*c.box = c.args.back();
        std::string message;
        try {
            window.run(false);
        } catch (const Failure& failure) {
            message = failure.what();
        }
        // An empty message means that the window's run threw no Failure, and the comparison below
        // would have nothing to compare.
        ASSERT_FALSE(message.empty());
        // The same words, naming the flag where the window names its box.
        const std::string box = "\"" + std::string(c.label) + "\"";
        ASSERT_TRUE(message.starts_with(box));
        // args[1] is the flag. The quoted label is cut from the front of the window's message and
        // the flag put in its place; what follows must agree to the byte, so a change of wording
        // on one side alone fails here.
        EXPECT_EQ(runQuillow(c.args).err,
                  "quillow: " + c.args[1] + message.substr(box.size()) + "\n");
    }
}

// ---- Usage the window cannot have: status 2 with what to change ----

struct UsageLine {
    Args args;
    // A part of the message, not the whole as in BadLine, so a row can hold just a flag and leave
    // the rest of the wording open.
    const char* says;
};

void PrintTo(const UsageLine& c, std::ostream* os) { *os << joined(c.args); }

class BadUsage : public ::testing::TestWithParam<UsageLine> {};

TEST_P(BadUsage, SaysWhatIsWrongWithStatus2) {
    const auto result = runQuillow(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().says));
    EXPECT_THAT(result.out, IsEmpty());
}

// The last row asks for 9e18 records whose scale overflows only at times: 1.795e308 plus all of
// 2.8e305 is about 1.7978e308, just over the largest double of about 1.7977e308, while smaller
// draws stay under it. The refusal has to come before the records are drawn, as no machine could
// hold them. 504.0 EB over 9e18 records is 56 bytes each.
const UsageLine kUsageLines[] = {
    {{"field", "--surface", "sine"},
     "--surface sine needs --divisor, the answer to the window's \"What frequency would you "
     "like the sine wave at?  recommended 100-300\""},
    {{"field", "--surface", "hill", "--trees", "0"},
     "needs --divisor, the answer to the window's \"how much do you want to shrink your hill "
     "vertically by? Recommended: 100-300\""},
    {{"field", "--surface", "sine", "--divisor", "fast"}, "--divisor: \"fast\" is not a number."},
    {{"field", "--divisor", "200"}, "--divisor is only read with --surface."},
    {{"field", "--surface", "wave", "--divisor", "1"},
     "--surface: \"wave\" is none of sine, pit, cubic and hill."},
    {{"field", "--surface", "sine", "--divisor", "200", "--z-size", "5"},
     "--z-size: the window holds it at 1 with --surface sine; leave out --z-size."},
    {{"field", "--trees", "5", "--records", "6"}, "Give either --trees or --records, not both."},
    {{"field", "--records", "-1"}, "--records: \"-1\" is not a whole number from 0 up."},
    {{"field", "--records", "2.5"}, "--records: \"2.5\" is not a whole number from 0 up."},
    {{"field", "--format", "csv"}, "--format: \"csv\" is none of text, quoted, lines and an8."},
    {{"field", "--forest"}, "--forest"},
    {{"field", "--trees"}, "--trees"},
    {{"forest"}, "forest"},
    {{"map", "--objects", "3", "--multiplier", "1"},
     "Give the map as --heightmap FILE or --size X Y."},
    {{"map", "--size", "3", "--objects", "3", "--multiplier", "1"}, "--size"},
    {{"map", "--size", "3", "3", "--heightmap", "a.png", "--objects", "3", "--multiplier", "1"},
     "Give either --heightmap or --size, not both."},
    {{"map", "--size", "3", "3", "--objects", "3"},
     "A map run needs --multiplier, the answer to the window's \"What Altitude Multiplier would "
     "you like?  Recommended Values: 1-50\""},
    {{"dump", "--format", "lines", "--size", "1", "1"}, "--format"},
    // Values that may fail part way are drawn whole before anything is written.
    {{"field", "--records", "9000000000000000000", "--low", "1.795e308", "--high", "2.8e305"},
     "quillow: --trees: values this large can fail part way, so all 9000000000000000000 "
     "records are drawn before the first is written; they would need 504.0 EB of memory"},
};

INSTANTIATE_TEST_SUITE_P(Usage, BadUsage, ::testing::ValuesIn(kUsageLines));

// ---- Help and version ----

TEST(Help, EveryCommandHasHelpWithAnExample) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"field", "--help"},
                             Args{"map", "--help"}, Args{"dump", "--help"}}) {
        SCOPED_TRACE(joined(args));
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_THAT(result.out, HasSubstr("Example"));
        EXPECT_THAT(result.out, HasSubstr("  quillow "));
        EXPECT_THAT(result.err, IsEmpty());
    }
    // Flags particular to field and to map show that each help is the command's own and not one
    // general text.
    EXPECT_THAT(runQuillow({"field", "--help"}).out, HasSubstr("--surface"));
    EXPECT_THAT(runQuillow({"map", "--help"}).out, HasSubstr("--multiplier"));
}

TEST(Help, VersionIsOneLine) {
    const auto result = runQuillow({"--version"});
    EXPECT_EQ(result.status, 0);
    // MatchesRegex must match the whole output, so a second line or any text around the version
    // fails.
    EXPECT_THAT(result.out, ::testing::MatchesRegex("quillow [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST(Dispatch, OnlyTheToolkitsOwnOptionsOpenTheWindows) {
    // Unknown words and a lone dash count as command line too, so a mistyped command such as
    // forest gets an error with status 2 instead of a window.
    const struct {
        Args args;
        bool commandLine;
    } cases[] = {{{}, false},
                 {{"-platform", "offscreen"}, false},
                 {{"-style=fusion"}, false},
                 {{"field"}, true},
                 {{"--help"}, true},
                 {{"-h"}, true},
                 {{"--version"}, true},
                 {{"forest"}, true},
                 {{"-"}, true}};
    for (const auto& c : cases) {
        std::vector<const char*> argv{"quillow"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        EXPECT_EQ(cli::wantsCommandLine(static_cast<int>(argv.size()), argv.data()), c.commandLine)
            << joined(c.args);
    }
}

// ---- Files: whole or not at all ----

TEST(OutputFile, HoldsWhatStandardOutputWouldAndNothingElseIsLeft) {
    TemporaryFolder folder;
    const auto path = folder / "forest.txt";
    const auto result = runQuillow({"field", "--trees", "2", "-o", path.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_EQ(testing::readFile(path), golden::kFlatDefaultCountOf2);
    EXPECT_EQ(folder.files(), Args{"forest.txt"});
}

TEST(OutputFile, AFailingRunLeavesTheFileThereAsItWas) {
    TemporaryFolder folder;
    const auto path = folder / "forest.txt";
    const std::string old = "\" objectelement { \"eobject0\" } \"\r\n";
    const struct {
        Args args;
        int status;
    } runs[] = {
        // A bad value found before the file is opened, and one found by the first draw.
        {{"field", "--trees", "lots"}, 2},
        {{"field", "--surface", "pit", "--divisor", "0", "--records", "100000"}, 2},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(joined(run.args));
        testing::writeFile(path, old);
        Args args = run.args;
        args.insert(args.end(), {"-o", path.string()});
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, run.status);
        // The target must not be emptied or replaced until the run has succeeded.
        EXPECT_EQ(testing::readFile(path), old);
        EXPECT_EQ(folder.files(), Args{"forest.txt"});
    }
}

TEST(OutputFile, AWriteThatFailsPartWayKeepsTheOldFileAndSaysWhy) {
    TemporaryFolder folder;
    const auto path = folder / "forest.txt";
    const std::string old = "old forest\n";
    testing::writeFile(path, old);
    // Kept outside the block so that the checks, and the file work of the test itself, run after
    // the limit has ended.
    std::string err;
    int status = 0;
    {
        // A full disk, for this process: the run is far larger than what may be written.
        const testing::FileSizeLimit limit(64 * 1024);
        // Without a limit in force the run would succeed and the failure path would go untested.
        // 100000 records need at least 100000 bytes, well above the 65536 allowed.
        ASSERT_TRUE(limit.active());
        const auto result = runQuillow({"field", "--records", "100000", "-o", path.string()});
        status = result.status;
        err = result.err;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err,
              "quillow: The file \"" + path.string() + "\" could not be saved: File too large.\n");
    // The partial output must be gone and the old file whole, so a full disk costs nothing but the
    // run.
    EXPECT_EQ(testing::readFile(path), old);
    EXPECT_EQ(folder.files(), Args{"forest.txt"});
}

TEST(OutputFile, AFolderThatCannotTakeTheFileIsStatus1WithPathAndReason) {
    TemporaryFolder folder;
    // The parent folder is absent, so the file cannot be created. The program must not make that
    // folder either, which the last check of this test confirms.
    const auto missing = folder / "no-such-folder" / "forest.txt";
    auto result = runQuillow({"field", "-o", missing.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillow: The file \"" + missing.string() +
                              "\" could not be saved: No such file or directory.\n");
    result = runQuillow({"dump", "--size", "1", "1", "-o", folder.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("could not be saved: Filename refers to a directory."));
    EXPECT_THAT(folder.files(), IsEmpty());
}

TEST(OutputFile, ADeviceIsWrittenAsItIsAndALinkKeepsLeadingToItsFile) {
    TemporaryFolder folder;
    // The null device's node, made in the test's own folder (only root may make one).
    const auto node = (folder / "null").string();
    // makedev(1, 3) is the null device on Linux. Where the test does not run as root, or the node
    // cannot be made, this half is passed over and the link is still tested.
    if (::geteuid() == 0 && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const auto written = runQuillow({"field", "--records", "1000", "-o", node});
        EXPECT_EQ(written.status, 0) << written.err;
        // Saving by writing a new file and renaming it over the target would leave a plain file
        // here; a device has to be written through.
        EXPECT_TRUE(std::filesystem::is_character_file(node));
        std::filesystem::remove(node);
    }

    testing::writeFile(folder / "forest.txt", "old");
    // The link's target is relative, so it is resolved from the link's own folder and not from the
    // folder the test runs in.
    std::filesystem::create_symlink("forest.txt", folder / "latest.txt");
    const auto result =
        runQuillow({"field", "--trees", "2", "-o", (folder / "latest.txt").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The link must survive and its target take the new bytes; replacing the link itself would
    // leave the old text in forest.txt.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "latest.txt"));
    EXPECT_EQ(testing::readFile(folder / "forest.txt"), golden::kFlatDefaultCountOf2);
    EXPECT_EQ(folder.files(), (Args{"forest.txt", "latest.txt"}));
}

// ---- A long run, streamed ----

TEST(Streaming, ALongRunReadsBackRecordByRecord) {
    TemporaryFolder folder;
    const auto path = folder / "forest.txt";
    constexpr int kRecords = 60000;
    const auto result = runQuillow({"field", "--records", std::to_string(kRecords), "--use-z-plane",
                                    "--z-size", "30", "--field-x", "1000", "-o", path.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto records = testing::parseScene(testing::readFile(path));
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    for (int k = 0; k < kRecords; ++k) {
        const auto& r = records[static_cast<std::size_t>(k)];
        // Numbers that run from 0 without a gap show that no record was lost, doubled or swapped
        // on the way to the file.
        ASSERT_EQ(r.number, k);
        ASSERT_TRUE(r.altitude && testing::between(*r.altitude, 0, 30)) << k;
        // A field of 1000 lies around 0, hence -500 to 500.
        ASSERT_TRUE(testing::between(r.x, -500, 500)) << k;
        // The start sizes are 0.5 for the low and 2 as the most added to it, hence 0.5 to 2.5.
        ASSERT_TRUE(testing::between(r.scale, 0.5, 2.5)) << k;
    }
}

// ---- The map window's runs ----

// A height image of the given size whose pixel (x, y) is `height(x, y)`.
template <class Height>
void writeHeightImage(const std::filesystem::path& path, int width, int height, Height heightAt) {
    // One byte per pixel, so a pixel's grey is the cell's height. heightAt must stay from 0 to
    // 255, as the cast wraps larger values.
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.scanLine(y)[x] = static_cast<uchar>(heightAt(x, y));
    // ASSERT_TRUE returns from this function only, which is why the function must return void; the
    // caller goes on even when the image was not saved.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

TEST(MapCommand, AHeightImageGivesTheWindowsGoldenRun) {
    TemporaryFolder folder;
    const auto png = folder / "hills.png";
    // Heights run from 0 to 10 * 4 + 3 = 43 and no two cells share one, so swapped axes or a
    // shifted row would read other heights.
    writeHeightImage(png, 5, 4, [](int x, int y) { return 10 * x + y; });
    const auto result = runQuillow(
        {"map", "--heightmap", png.string(), "--objects", "3", "--multiplier", "5", "--cast"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, golden::kMapSmallSeededRun);
}

TEST(MapCommand, AnAllZeroMapIsUpdateMapsAndEveryFormHoldsItsRecords) {
    MapInputs inputs;
    inputs.objectCount = "25";
    inputs.fieldX = "40";
    inputs.fieldY = "30";
    inputs.receiveShadows = true;
    testing::ScriptedDialogs dialogs;
    // Answers the window's question for the altitude multiplier, which the command line takes as
    // --multiplier 3.
    dialogs.answers = {"3"};
    HeightMap map;
    updateMap(MapSizeInputs{"40", "30"}, map);
    ObjectNameList names;
    // The random numbers start fresh, as they do for the command, so both sides draw the same
    // sequence.
    RandomSource random;
    const SceneText expected = MapGenerator(inputs, dialogs, map, names, random).run();
    // Unlike the field's --trees, the map's object count is exact: 25 gives 25 records.
    ASSERT_EQ(expected.recordEnds.size(), 25u);

    const Args args{"map", "--size",       "40", "30",       "--objects",
                    "25",  "--multiplier", "3",  "--receive"};
    EXPECT_EQ(runQuillow(args).out, expected.text);
    std::string quoted;
    std::string lines;
    std::size_t begin = 0;
    // recordEnds holds the offset just past each record in one joined text, so a record reaches
    // from the end before it to its own. Ends of 5 and 12 would give the bytes 0 to 4 and 5 to 11.
    for (const std::size_t end : expected.recordEnds) {
        const std::string record = expected.text.substr(begin, end - begin);
        quoted += "\"" + record + "\"\r\n";
        lines += record + "\n";
        begin = end;
    }
    Args quotedArgs = args;
    quotedArgs.insert(quotedArgs.end(), {"--format", "quoted"});
    EXPECT_EQ(runQuillow(quotedArgs).out, quoted);
    Args lineArgs = args;
    lineArgs.insert(lineArgs.end(), {"--format", "lines"});
    EXPECT_EQ(runQuillow(lineArgs).out, lines);
}

TEST(MapCommand, ADumpIsTheWindowsPointDump) {
    TemporaryFolder folder;
    const auto png = folder / "ramp.png";
    writeHeightImage(png, 7, 3, [](int x, int y) { return 30 * x + y; });
    HeightMap map;
    // recreate takes the largest indices and not the counts: an image of 7 by 3 pixels fills
    // columns 0 to 6 and rows 0 to 2.
    map.recreate(6, 2);
    for (int x = 0; x <= 6; ++x)
        for (int y = 0; y <= 2; ++y) map.setHeight(x, y, static_cast<std::uint8_t>(30 * x + y));
    const auto result = runQuillow({"dump", "--heightmap", png.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, pointDump(map, MapSizeInputs{"6", "2"}).view());
    // Size 2 1 means 3 by 2 cells, both ends included, so six points. y runs fastest, and a space
    // follows the last point too.
    EXPECT_EQ(runQuillow({"dump", "--size", "2", "1"}).out,
              "(0 0 0) (0 0 1) (1 0 0) (1 0 1) (2 0 0) (2 0 1) ");
}

TEST(HeightMapCommand, PaintsAsTheWindowsBrushAndTheImageReadsBack) {
    TemporaryFolder folder;
    const auto png = folder / "hills.png";
    const auto result =
        runQuillow({"heightmap", "--size", "60", "40", "--peaks", "4", "--press", "20", "15", "200",
                    "300", "--press", "40", "30", "90", "450", "-o", png.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.files(), Args{"hills.png"});

    HeightMap map;
    // updateMap both sets up the map and returns the picture size that applyPresses needs, so it
    // has to come first.
    const PictureSize picture = updateMap(MapSizeInputs{"60", "40"}, map);
    const CellPress presses[] = {{20, 15, BrushInputs{"200", "300"}},
                                 {40, 30, BrushInputs{"90", "450"}}};
    applyPresses(presses, picture, 4, map);
    const ImportedHeightMap read = importHeightMap(png.string());
    ASSERT_EQ(read.map.maxX(), 60);
    ASSERT_EQ(read.map.maxY(), 40);
    int raised = 0;
    for (int x = 0; x <= 60; ++x) {
        for (int y = 0; y <= 40; ++y) {
            ASSERT_EQ(read.map.heightAt(x, y), map.heightAt(x, y)) << x << ", " << y;
            raised += map.heightAt(x, y) > 0;
        }
    }
    // Two maps with no paint at all would agree in every cell. Requiring more than 100 raised
    // cells out of 61 * 41 = 2501 rules that out.
    EXPECT_GT(raised, 100);
    // A dump of the image is the dump of the map it was painted as.
    EXPECT_EQ(runQuillow({"dump", "--heightmap", png.string()}).out,
              pointDump(map, MapSizeInputs{"60", "40"}).view());
}

TEST(HeightMapCommand, BadPressesAndSizesSayWhichAndWriteNothing) {
    TemporaryFolder folder;
    const auto png = (folder / "hills.png").string();
    const struct {
        Args args;
        int status;
        const char* says;
    } cases[] = {
        {{"--size", "20", "20", "--peaks", "300"},
         2,
         "--peaks: \"300\" does not fit in a byte (0 to 255)."},
        {{"--size", "20", "20", "--press", "a", "1", "2", "3"},
         2,
         "--press: \"a\" is not a number."},
        {{"--size", "x", "20"}, 2, "--size: \"x\" is not a number."},
        {{"--size", "20", "20", "--press", "1", "1", "200", "wide"},
         2,
         "--press: \"wide\" is not a number."},
        {{"--size", "20", "20", "--press", "1", "1", "2"}, 2, "--press"},
    };
    for (const auto& c : cases) {
        // The rows leave out what they share: the command in front and -o behind. With an output
        // given each time, the refusal cannot come from a missing -o.
        Args args{"heightmap"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", png});
        SCOPED_TRACE(joined(args));
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_THAT(folder.files(), IsEmpty());
    }
    // Without -o the command is refused, though its size is valid.
    EXPECT_EQ(runQuillow({"heightmap", "--size", "2", "2"}).status, 2);
}

TEST(MapCommand, AnImageThatCannotBeReadOrIsNoImage) {
    TemporaryFolder folder;
    const auto missing = folder / "missing.png";
    auto result =
        runQuillow({"map", "--heightmap", missing.string(), "--objects", "1", "--multiplier", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillow: The height map \"" + missing.string() +
                              "\" cannot be read: there is no such file.\n");
    // The name ends in .png but the content is text, so the verdict has to come from the bytes.
    const auto text = folder / "notes.png";
    testing::writeFile(text, "not a picture\n");
    result = runQuillow({"dump", "--heightmap", text.string()});
    EXPECT_EQ(result.status, 1);  // a file that cannot be read, with the reason
    EXPECT_THAT(result.err, HasSubstr("quillow: The file \"" + text.string() +
                                      "\" is not an image Quillow can read"));
    EXPECT_THAT(result.out, IsEmpty());
}

}  // namespace
}  // namespace quillow
