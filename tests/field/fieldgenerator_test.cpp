// SPDX-License-Identifier: MIT
#include "field/fieldgenerator.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "support/expectfailure.h"
#include "support/fakes.h"
#include "support/goldentexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the field generator from window inputs to text box or file, with dialogs, files and the
// clock faked so that every draw can be repeated. FieldRun holds the inputs and fakes, and its run
// and text methods build a generator over them and collect what it reports. The tests compare the
// result with stored texts, with records drawn by hand from a second random source, or with
// another run. The order of the draws is part of the expected result, so taking one more, one
// fewer or in another order changes the values that follow. Further groups check the count, memory
// limits, failures, saving and the question asked when a text is too large to show.
constexpr std::uint64_t kClockReading = 1234567;

// The main window as it starts, with a generator wired to fakes.
struct FieldRun {
    // A test edits these texts and flags before the run; whatever it leaves alone keeps its
    // starting value, such as the count "5", which gives six records.
    FieldInputs inputs;  // the window's start
    testing::ScriptedDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    // The clock is a constant, so a second source built with the same reading yields the same
    // draws. The run advances this very object, which lets a test compare its next draw with a
    // reference to learn how many were taken.
    RandomSource random{[] { return kClockReading; }};
    std::vector<std::int64_t> progress;
    // Left empty, setPlacement is never called. That differs from holding a default
    // PlacementOptions, which calls it with every option off; the golden cases go through both
    // ways.
    std::optional<PlacementOptions> placement;

    // Each call builds a new generator, but the names, the random source and the progress list
    // belong to FieldRun and carry over. A second call therefore continues the random stream
    // instead of repeating the first run.
    FieldOutput run() {
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setProgress([this](std::int64_t k) { progress.push_back(k); });
        if (placement) generator.setPlacement(*placement);
        return generator.run();
    }
    // A run answered No: the text for Text1.
    std::string text() {
        // The answer is appended here, so a test using this method must not script its own answer
        // to the output question.
        dialogs.yesNo.push_back(false);
        FieldOutput output = run();
        EXPECT_EQ(output.destination, FieldOutput::Destination::TextBox);
        return output.scene.text;
    }
};

// ---- Golden runs: fixed seed, fixed settings, compared byte for byte ----

struct GoldenCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(FieldRun&)> setup;
    const char* text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// reports; otherwise it would fall back to dumping the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Carries no state. It ties both golden tests below to one table, so each row runs with and
// without placement options.
class GoldenRun : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, TextIsExact) {
    FieldRun run;
    GetParam().setup(run);
    EXPECT_EQ(run.text(), GetParam().text);
}

// Placement options given, every one off: the same text to the byte.
TEST_P(GoldenRun, TextIsExactWithEveryPlacementOptionOff) {
    FieldRun run;
    GetParam().setup(run);
    // An engaged optional with default options makes run() call setPlacement, which the test above
    // does not do.
    run.placement = PlacementOptions{};
    EXPECT_EQ(run.text(), GetParam().text);
}

namespace golden = testing::golden;

// Records are numbered from 0 through the count, so the count "2" gives three records and "0"
// gives one. A row that picks a surface must also script an answer for its divisor prompt, and the
// surface shapes the records only with both useZPlane and altitudeCreation set.
const GoldenCase kGoldenCases[] = {
    {"FlatDefaultCountOf2", [](FieldRun& r) { r.inputs.count = "2"; },
     golden::kFlatDefaultCountOf2},
    {"RandomAltitudeWithZSize10",
     [](FieldRun& r) {
         r.inputs.count = "1";
         r.inputs.zSize = "10";
         r.inputs.useZPlane = true;
     },
     golden::kRandomAltitudeWithZSize10},
    {"ZPlaneWithTheInitialText7WritesAltitude0",
     [](FieldRun& r) {
         r.inputs.count = "0";
         r.inputs.useZPlane = true;
     },
     golden::kZPlaneWithTheInitialText7WritesAltitude0},
    {"SineWithFrequency200",
     [](FieldRun& r) {
         r.inputs.count = "1";
         r.inputs.zSize = "1";
         r.inputs.useZPlane = true;
         r.inputs.altitudeCreation = true;
         r.inputs.surface = AltitudeSurface::Sine;
         r.dialogs.answers = {"200"};
     },
     golden::kSineWithFrequency200},
    {"ParabolicPitOver200",
     [](FieldRun& r) {
         r.inputs.count = "1";
         r.inputs.zSize = "1";
         r.inputs.useZPlane = true;
         r.inputs.altitudeCreation = true;
         r.inputs.surface = AltitudeSurface::ParabolicPit;
         r.dialogs.answers = {"200"};
     },
     golden::kParabolicPitOver200},
    {"CubicOver300",
     [](FieldRun& r) {
         r.inputs.count = "1";
         // zSize is not set here because the cubic altitude does not depend on it, unlike the
         // sine's.
         r.inputs.useZPlane = true;
         r.inputs.altitudeCreation = true;  // grayed counts as checked
         r.inputs.surface = AltitudeSurface::Cubic;
         r.dialogs.answers = {"300"};
     },
     golden::kCubicOver300},
    {"ParabolicHillOver100",
     [](FieldRun& r) {
         r.inputs.count = "1";
         r.inputs.useZPlane = true;
         r.inputs.altitudeCreation = true;
         r.inputs.surface = AltitudeSurface::ParabolicHill;
         r.dialogs.answers = {"100"};
     },
     golden::kParabolicHillOver100},
    {"BothShadowFlags",
     [](FieldRun& r) {
         r.inputs.count = "1";
         r.inputs.castShadows = true;
         r.inputs.receiveShadows = true;
     },
     golden::kBothShadowFlags},
    {"CastShadowOnly",
     [](FieldRun& r) {
         r.inputs.count = "0";
         r.inputs.castShadows = true;
     },
     golden::kCastShadowOnly},
    {"FractionalCount1Point5GivesTwoRecords", [](FieldRun& r) { r.inputs.count = "1.5"; },
     golden::kFractionalCount1Point5GivesTwoRecords},
    {"NegativeCountMinus0Point4GivesNothing", [](FieldRun& r) { r.inputs.count = "-0.4"; },
     golden::kNegativeCountMinus0Point4GivesNothing},
    {"NegativeCountMinus1GivesNothing", [](FieldRun& r) { r.inputs.count = "-1"; },
     golden::kNegativeCountMinus1GivesNothing},
};

// The lambda turns each row's name into the test suffix, so a failing setting can be run alone by
// name.
INSTANTIATE_TEST_SUITE_P(Settings, GoldenRun, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The order of the draws and the two phases ----

// The draws of one record, taken by hand from a second source in the documented order.
FieldRecord expectedRecord(RandomSource& reference, const ObjectNameList& names, bool multiple,
                           double fieldX, double fieldY, double zSize, double low, double high) {
    // The statements below must stay in this order, since each one takes the next value of the
    // reference. The altitude is always filled in, so the result fits only runs that use the Z
    // plane without a surface.
    FieldRecord r;
    // The literal name takes no draw. Picking a name does, which shifts every value that follows
    // it in the stream.
    r.name = multiple ? std::string_view(names.pickName(reference)) : "object01";
    // Centres the field on 0: with fieldX 300, a draw of 0.25 gives 75 - 150 = -75. A negative
    // size mirrors the axis but keeps it centred: 0.25 with -80 gives -20 + 40 = 20.
    r.x = static_cast<double>(reference.nextRandom()) * fieldX - fieldX / 2;
    r.y = static_cast<double>(reference.nextRandom()) * fieldY - fieldY / 2;
    r.altitude = static_cast<double>(reference.nextRandom()) * zSize;
    // The high size is a span added to the low size, not an upper bound. With low 0.5 and high 2,
    // a draw of 0.5 gives 1.5, and draws close to 1 approach 2.5.
    r.scale = static_cast<double>(reference.nextRandom()) * high + low;
    return r;
}

// Runs the generator, then rebuilds the same 21 records by hand from a source with the same clock
// reading. Any change in the order or number of draws makes the texts differ.
TEST(FieldDraws, NamePickThenXThenYThenAltitudeThenScale) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "with name picks" : "without name picks");
        FieldRun run;
        run.names.addName("fir");
        run.names.addName("oak");
        run.inputs.count = "20";
        run.inputs.fieldX = "300";
        // A negative size is legal input and goes through the same formula, so the position stays
        // within 40 of the centre.
        run.inputs.fieldY = "-80";
        run.inputs.zSize = "7";
        run.inputs.multipleObjects = multiple;
        run.inputs.useZPlane = true;
        const std::string text = run.text();

        RandomSource reference{[] { return kClockReading; }};
        std::vector<FieldRecord> expected;
        for (int k = 0; k <= 20; ++k)
            expected.push_back(expectedRecord(reference, run.names, multiple, 300, -80, 7, 0.5, 2));
        EXPECT_EQ(text, writeFieldText(expected, false, false).text);
        // The run took exactly the draws above and no more.
        EXPECT_EQ(run.random.nextRandom(), reference.nextRandom());
        // With this seed at least one of the 21 picks lands on the second added name, which shows
        // that the picks do vary.
        if (multiple) {
            EXPECT_THAT(text, HasSubstr("\"oak\""));
        }
    }
}

// Renaming the first entry changes the list but not the literal used while multiple objects are
// off. The same FieldRun runs twice, so only the flag differs between the two expectations, which
// look at names and not at drawn numbers.
TEST(FieldDraws, UncheckedMultipleUsesTheLiteralAfterChangeObject01) {
    FieldRun run;
    run.names.replaceFirstName("pine");
    run.inputs.count = "0";
    EXPECT_THAT(run.text(), HasSubstr("\"eobject0\" \"object01\""));
    run.inputs.multipleObjects = true;
    EXPECT_THAT(run.text(), HasSubstr("\"eobject0\" \"pine\""));
}

// The divisor prompt depends on the chosen surface alone. useZPlane stays off here, so the answer
// is required yet has no effect on the records, whose altitude is written as 0.
TEST(FieldDraws, SurfaceIsAskedEvenWhenTheRecordsAreFlat) {
    FieldRun run;
    run.inputs.count = "0";
    run.inputs.surface = AltitudeSurface::Sine;
    run.dialogs.answers = {"", "abc", "250"};  // Cancel and words bring the prompt back
    const std::string text = run.text();
    ASSERT_EQ(run.dialogs.prompts.size(), 3u);
    EXPECT_EQ(run.dialogs.prompts[0].title, "Sine Frequency");
    EXPECT_EQ(run.dialogs.prompts[0].defaultText, "200");
    EXPECT_THAT(text, HasSubstr(" 0  "));
}

// recordEnds holds the offset just past each record, so record k spans from the previous end to
// its own. The records must join up without gaps, and the last end must equal the length of the
// text.
TEST(FieldDraws, RecordEndsSplitTheTextIntoItsRecords) {
    FieldRun run;
    run.inputs.count = "12";
    run.dialogs.yesNo = {false};
    const FieldOutput output = run.run();
    ASSERT_EQ(output.scene.recordEnds.size(), 13u);
    EXPECT_EQ(output.scene.recordEnds.back(), output.scene.text.size());
    std::string joined;
    for (std::size_t k = 0; k < 13; ++k) {
        const std::string_view record = output.scene.record(k);
        EXPECT_THAT(std::string(record),
                    StartsWith(" objectelement { \"eobject" + std::to_string(k) + "\""));
        EXPECT_EQ(record.back(), ' ');
        joined += record;
    }
    EXPECT_EQ(joined, output.scene.text);
}

// ---- Drawn where they are written, on several threads ----

FieldSettings drawnSettings(AltitudeSurface surface) {
    // Builds settings directly, without the window's texts or a prompt, so the divisor has to be
    // filled in here.
    FieldSettings s;
    s.fieldX = 500;
    s.fieldY = 300;
    s.zSize = 100;
    // Without a surface the records are flat; with one, this flag and altitudeCreation together
    // make the surface apply.
    s.useZPlane = surface != AltitudeSurface::None;
    s.altitudeCreation = true;
    s.surface = surface;
    s.divisor = 200;
    s.lowSize = 0.5;
    s.highSize = 2;
    s.castShadow = true;
    return s;
}

// One combination for comparing threaded drawing with drawing in order. Cases that give no options
// get the defaults, with rotation and tilt off.
struct ParallelCase {
    std::int64_t count;
    unsigned threads;
    AltitudeSurface surface;
    PlacementOptions options = {};
};

class DrawnWhereWritten : public ::testing::TestWithParam<ParallelCase> {};

// Every value and its order as drawing in order gives them, for any count and threads; and
// the source stands where drawing in order leaves it.
TEST_P(DrawnWhereWritten, GivesTheTextAndSourceOfDrawingInOrder) {
    const auto [count, threads, surface, options] = GetParam();
    const FieldSettings s = drawnSettings(surface);
    const ObjectNameList names;
    RandomSource inOrder;
    // The reference result comes from two separate steps: all records are drawn in order on one
    // source, and then the finished list is written.
    const PlacedFieldRecords placed = drawPlacedFieldRecords(s, count, names, inOrder, options);
    const SceneText expected = writeFieldText(placed.records, s.castShadow, s.receiveShadows,
                                              placed.orientations, options);
    RandomSource random;
    const SceneText scene = drawAndWriteFieldText(s, count, names, random, threads, options);
    // Comparing inside EXPECT_TRUE reports a mismatch without printing both texts, which can hold
    // more than twenty thousand records.
    EXPECT_TRUE(scene.text == expected.text);
    EXPECT_EQ(scene.recordEnds, expected.recordEnds);
    // Compares the state of the two sources, not just their next value, so a source left at
    // another place in the stream is noticed even if the texts agree.
    EXPECT_EQ(random.stream(), inOrder.stream());
}

std::vector<ParallelCase> parallelCases() {
    std::vector<ParallelCase> cases;
    // The counts include fewer records than threads, such as 1 record on 61 threads, counts on
    // either side of 4096, and 20011, which none of the thread counts above 1 divides evenly.
    for (const std::int64_t count : {1, 2, 3, 64, 4095, 4096, 4097, 20'011})
        for (const unsigned threads : {1u, 2u, 3u, 7u, 16u, 61u})
            cases.push_back({count, threads, AltitudeSurface::None});
    for (const AltitudeSurface surface : {AltitudeSurface::Sine, AltitudeSurface::ParabolicPit,
                                          AltitudeSurface::Cubic, AltitudeSurface::ParabolicHill})
        cases.push_back({10'000, 8, surface});
    // Orientations without spacing: one or two values more a record.
    PlacementOptions rotation;
    rotation.rotation = 360;
    PlacementOptions tilt;
    tilt.tilt = 5;
    // Starts as a copy of the rotation options, so adding a tilt leaves both switched on.
    PlacementOptions both = rotation;
    both.tilt = 30;
    // These cases use the sine surface, so each record's altitude and orientation are both checked
    // when the work is divided among threads.
    for (const PlacementOptions& options : {rotation, tilt, both})
        for (const std::int64_t count : {1, 4097, 20'011})
            for (const unsigned threads : {1u, 7u, 16u})
                cases.push_back({count, threads, AltitudeSurface::Sine, options});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Counts, DrawnWhereWritten, ::testing::ValuesIn(parallelCases()),
                         [](const auto& info) {
                             // Count, threads, surface and the two suffixes together make each
                             // name unique, which GoogleTest requires. The sizes of the rotation
                             // and tilt are left out, so two cases differing only in those would
                             // clash.
                             const PlacementOptions& o = info.param.options;
                             return std::to_string(info.param.count) + "_records_" +
                                    std::to_string(info.param.threads) + "_threads_surface" +
                                    std::to_string(static_cast<int>(info.param.surface)) +
                                    (o.rotation > 0 ? "_rotated" : "") +
                                    (o.tilt > 0 ? "_tilted" : "");
                         });

// The scale of a record beyond a double: the failure of that record, as drawing in order
// names it, with the source where drawing in order stops.
TEST(DrawnWhereWritten, AFailingRecordFailsAsInOrder) {
    FieldSettings s = drawnSettings(AltitudeSurface::None);
    // The limit of a double is about 1.79769e308 and low plus high is 1.79781e308, so only a draw
    // very close to 1 goes over it.
    s.lowSize = 7.9781e307;
    s.highSize = 1e308;  // r * high + low overflows for r above 0.99988: about 1 in 8000
    const ObjectNameList names;
    std::string expected;
    RandomSource inOrder;
    try {
        // The returned records are not needed: this call is made for its exception message and for
        // the place where it leaves the source.
        drawFieldRecords(s, 50'000, names, inOrder);
        FAIL() << "no record failed";
    } catch (const OverflowError& e) {
        expected = e.what();
    }
    // A failure in the very first record would not test much. Here many good records come first,
    // so the threaded version has to find the earliest failure among work that is spread out.
    EXPECT_THAT(expected, ::testing::Not(HasSubstr("eobject0 "))) << "a record far into the run";
    RandomSource random;
    try {
        drawAndWriteFieldText(s, 50'000, names, random, 8);
        // ADD_FAILURE records the failure without leaving the test, so the check of the source
        // below still runs.
        ADD_FAILURE() << "no record failed";
    } catch (const OverflowError& e) {
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(e.what(), expected);
    }
    // Even when threads have worked on later records, the caller's source must end where drawing
    // in order stops.
    EXPECT_EQ(random.stream(), inOrder.stream());
}

// ---- The count ----

struct CountCase {
    const char* name;
    const char* text;
    // The count rounded to an integer, halves going to the even neighbour: "5.5" and "6.5" both
    // give 6.
    std::int32_t entries;
    // The number of k from 0 with k <= count: "5.5" gives 0 to 5, six records, and "-0.4" gives
    // none. It needs 64 bits because the largest 32-bit count gives 2147483648.
    std::int64_t records;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountTable : public ::testing::TestWithParam<CountCase> {};

// Checks both readings of one text together, since they round differently: "6.5" has 6 entries but
// 7 records.
TEST_P(CountTable, ReadThreeWays) {
    const FieldCount count = countFieldRecords(GetParam().text);
    EXPECT_EQ(count.entries, GetParam().entries);
    EXPECT_EQ(count.records, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountTable,
    ::testing::Values(CountCase{"Five", "5", 5, 6}, CountCase{"Zero", "0", 0, 1},
                      CountCase{"MinusZero", "-0", 0, 1},
                      CountCase{"FivePointFiveRoundsTheTableUp", "5.5", 6, 6},
                      CountCase{"SixPointFiveRoundsToEven", "6.5", 6, 7},
                      CountCase{"Blanks", " 7 ", 7, 8}, CountCase{"Exponent", "1e2", 100, 101},
                      CountCase{"MinusPoint4HasOneEmptyEntry", "-0.4", 0, 0},
                      CountCase{"MinusOneHasNoTable", "-1", -1, 0},
                      CountCase{"Int32Max", "2147483647", 2147483647, 2147483648}),
    [](const auto& info) { return std::string(info.param.name); });

// The message must quote the text exactly as entered, the empty one included. Trailing words are
// refused rather than ignored, and 2147483648 is the first whole number past the 32-bit limit.
TEST(FieldCount, TextsThatAreNoCountNameTheFieldAndTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", R"("# of Trees": "abc" is not a number.)"},
        {"", R"("# of Trees": "" is not a number.)"},
        {"5 trees", R"("# of Trees": "5 trees" is not a number.)"},
        {"2147483648",
         R"("# of Trees": "2147483648" does not fit in a 32-bit integer (-2147483648 to 2147483647).)"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THROW_MSG(countFieldRecords(text), Failure, std::string(message));
    }
}

// A negative count is a valid run with no records, not a failure. The output question is still
// asked once, No gives an empty text, and Yes writes an empty file.
TEST(FieldRunCount, NegativeCountsStillAskAndOutputNothing) {
    for (const char* count : {"-1", "-0.4", "-2147483648"}) {
        SCOPED_TRACE(count);
        FieldRun no;
        no.inputs.count = count;
        no.inputs.fieldX = "1e999";  // never read: no record needs it
        EXPECT_EQ(no.text(), "");
        EXPECT_EQ(no.dialogs.questions, std::vector<std::string>{std::string(kOutputQuestion)});
        EXPECT_TRUE(no.progress.empty());

        FieldRun yes;
        yes.inputs.count = count;
        yes.dialogs.yesNo = {true};
        yes.dialogs.answers = {"/tmp/empty.txt"};
        const FieldOutput output = yes.run();
        EXPECT_EQ(output.destination, FieldOutput::Destination::File);
        EXPECT_EQ(yes.files.files.at("/tmp/empty.txt"), "");
        // The random source was not touched.
        EXPECT_EQ(yes.random.nextRandom(), RandomSource().nextRandom());
    }
}

// The record count is one more than the largest 32-bit integer, so it has to be computed in 64
// bits. No limit is set here, so the refusal relies on the memory the generator finds on the
// computer. It comes before any question, progress report or draw.
TEST(FieldRunCount, CountBeyondMemoryIsRefusedBeforeAnyRecord) {
    FieldRun run;
    run.inputs.count = "2147483647";
    EXPECT_THROW_MSG(
        run.run(), TooLargeError,
        ::testing::AllOf(StartsWith(R"("# of Trees": "2147483647" asks for 2147483648 records, )"
                                    "which need at least "),
                         HasSubstr(" GB of memory; this computer has ")));
    EXPECT_TRUE(run.dialogs.questions.empty());
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(run.random.nextRandom(), RandomSource().nextRandom());
}

// Checks both sides of the limit: one byte less than needed is refused, and exactly the needed
// amount is let through.
TEST(FieldRunCount, MemoryLimitGivesTheSizeNeeded) {
    FieldRun run;
    run.inputs.count = "99999";
    FieldGenerator generator(run.inputs, run.dialogs, run.names, run.random, run.files);
    // The count 99999 means 100000 records, and 8 is the length of the literal name "object01".
    const std::uint64_t needed = runBytes(100000, 8);
    EXPECT_GT(needed, 100000u * 100u);  // at least the text and the record table
    generator.setMemoryLimit(needed - 1);
    EXPECT_THROW_MSG(generator.run(), TooLargeError,
                     R"("# of Trees": "99999" asks for 100000 records, which need at least )" +
                         describeBytes(static_cast<double>(needed)) +
                         " of memory; this computer has " +
                         describeBytes(static_cast<double>(needed - 1)) + " free.");
    // The same generator runs again with the higher limit, so a refused run must leave it usable.
    generator.setMemoryLimit(needed);
    run.dialogs.yesNo = {false};
    EXPECT_EQ(generator.run().scene.recordEnds.size(), 100000u);
}

// What a run holds at once must not exceed what it was let through for: a check on less lets
// a count through whose reservations the system then cannot back.
struct RunMemoryCase {
    const char* name;
    const char* count;
    std::string addedName;  // with "Use Multiple Objects"; empty: the literal name
    // Sets both shadow flags, which lengthen the text of every record.
    bool flags;
};

void PrintTo(const RunMemoryCase& c, std::ostream* out) { *out << c.name; }

class RunMemory : public ::testing::TestWithParam<RunMemoryCase> {};

TEST_P(RunMemory, TheCheckCoversEveryReservation) {
    FieldRun run;
    run.inputs.count = GetParam().count;
    // The length of "object01", used unless the case supplies its own name.
    std::size_t longestName = 8;
    if (!GetParam().addedName.empty()) {
        run.names.replaceFirstName(GetParam().addedName);
        run.inputs.multipleObjects = true;
        longestName = GetParam().addedName.size();
    }
    run.inputs.castShadows = GetParam().flags;
    run.inputs.receiveShadows = GetParam().flags;
    const std::int64_t records = std::stoll(GetParam().count) + 1;
    const std::uint64_t needed = runBytes(records, longestName);

    FieldGenerator generator(run.inputs, run.dialogs, run.names, run.random, run.files);
    generator.setMemoryLimit(needed);
    run.dialogs.yesNo = {false};
    const FieldOutput output = generator.run();
    ASSERT_EQ(output.scene.recordEnds.size(), static_cast<std::size_t>(records));
    // Adds up the record table, the text and the table of ends. Capacity is used instead of size
    // because the whole reservation has to be backed by memory, including the part that is never
    // filled.
    const std::uint64_t held = records * sizeof(FieldRecord) + output.scene.text.capacity() +
                               output.scene.recordEnds.capacity() * sizeof(std::size_t);
    EXPECT_LE(held, needed);

    // One byte less is refused before any record is drawn.
    generator.setMemoryLimit(needed - 1);
    run.dialogs.yesNo = {false};
    // Draws from a copy, which shows the next value without advancing the run's own source. A
    // fresh reference would not do, because the successful run above has already moved the source
    // on.
    const float nextBefore = RandomSource(run.random).nextRandom();
    EXPECT_THROW(generator.run(), TooLargeError);
    EXPECT_EQ(run.random.nextRandom(), nextBefore);
}

// The 5000-character name makes the text by far the largest part, which tests the name's share of
// the estimate; the short names test the fixed part of each record.
INSTANTIATE_TEST_SUITE_P(Counts, RunMemory,
                         ::testing::Values(RunMemoryCase{"LiteralName", "9999", "", false},
                                           RunMemoryCase{"BothFlags", "9999", "", true},
                                           RunMemoryCase{"LongNamePicked", "999",
                                                         std::string(5000, 'n'), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Progress ----

// One caption, the last hundred: nothing repaints in between, so the user sees what counting
// every hundred showed.
TEST(FieldRunProgress, TheLastHundredOnceComplete) {
    // The last record's number is the count itself, and it is rounded down to a hundred: 249
    // reports 200 and 99 reports 0. Without records nothing is reported.
    const std::pair<const char*, std::vector<std::int64_t>> cases[] = {
        {"0", {0}}, {"99", {0}}, {"100", {100}}, {"249", {200}}, {"-1", {}}};
    for (const auto& [count, expected] : cases) {
        FieldRun run;
        run.inputs.count = count;
        run.text();
        EXPECT_EQ(run.progress, expected) << count;
    }
}

// ---- Failures stop the run before any output ----

struct FailureCase {
    const char* name;
    // Puts the broken input in place, along with answers for the surface prompts that come before
    // the failure.
    std::function<void(FieldRun&)> setup;
    const char* message;
    std::size_t prompts;  // surface prompts shown before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

// Scripts a complete save over an existing file, so a run that failed to stop in time would show
// up as a question, a write or changed contents.
TEST_P(FailedRun, LeavesEverythingAndNamesTheField) {
    FieldRun run;
    run.files.files["/tmp/old.txt"] = "old";
    GetParam().setup(run);
    run.dialogs.yesNo = {true};
    // Appended after setup so that it stays behind the divisor answers, which are used first.
    run.dialogs.answers.push_back("/tmp/old.txt");
    EXPECT_THROW_MSG(run.run(), Failure, std::string(GetParam().message));
    EXPECT_EQ(run.dialogs.prompts.size(), GetParam().prompts);
    EXPECT_TRUE(run.dialogs.questions.empty());
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(run.files.writes, 0);
    EXPECT_EQ(run.files.files.at("/tmp/old.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedRun,
    ::testing::Values(
        FailureCase{"CountNotANumberAfterTheSurfacePrompt",
                    [](FieldRun& r) {
                        // The divisor prompt comes before the count is read, so it has already
                        // been shown once when the bad count stops the run.
                        r.inputs.count = "five";
                        r.inputs.surface = AltitudeSurface::ParabolicHill;
                        r.dialogs.answers = {"100"};
                    },
                    R"("# of Trees": "five" is not a number.)", 1},
        FailureCase{"ZeroDivisorWithTheSurfaceApplied",
                    [](FieldRun& r) {
                        // The zero divisor matters only when the surface is applied to the
                        // records, hence both flags.
                        r.inputs.useZPlane = true;
                        r.inputs.altitudeCreation = true;
                        r.inputs.surface = AltitudeSurface::ParabolicPit;
                        r.dialogs.answers = {"0"};
                    },
                    R"("Parabolic Pit": the divisor "0" is 0, and the altitude divides by it.)", 1},
        FailureCase{"DivisorTooSmallForADoubleIsZero",
                    [](FieldRun& r) {
                        // 1e-400 is below the smallest double and reads as 0. Unlike a number that
                        // is too large, it is not asked for again at the prompt, so it fails later
                        // as a zero divisor, and the message keeps the text as typed.
                        r.inputs.useZPlane = true;
                        r.inputs.altitudeCreation = true;
                        r.inputs.surface = AltitudeSurface::Cubic;
                        r.dialogs.answers = {"1e-400"};
                    },
                    R"("x^3 Style": the divisor "1e-400" is 0, and the altitude divides by it.)",
                    1},
        FailureCase{"FieldSizeBeyondADouble", [](FieldRun& r) { r.inputs.fieldY = "2e308"; },
                    R"("Field Y Size": "2e308" is too large a number.)", 0},
        FailureCase{"ScaleBeyondADouble",
                    [](FieldRun& r) {
                        // Each size fits in a double, but 1.7e308 + r * 1.6e308 does not once r
                        // exceeds about 0.061. The first record's draw is above that with this
                        // fixed stream.
                        r.inputs.lowSize = "1.7e308";
                        r.inputs.highSize = "1.6e308";
                    },
                    "\"Tree Low Size\" and \"Tree High Size\": the scale of eobject0 is too "
                    "large a number (from 1.7e+308 and 1.6e+308).",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Saving ----

TEST(SceneFile, QuotesEveryRecordOnItsOwnLine) {
    // The adjacent literals join into the five characters abc"d, and the ends 2, 2 and 5 cut them
    // into ab, an empty record and c"d. The empty record still gets its quotes and line end, and
    // the inner quote is written without an escape.
    SceneText scene;
    scene.text =
        "ab"
        ""
        "c\"d";
    scene.recordEnds = {2, 2, 5};
    EXPECT_EQ(sceneFileBytes(std::move(scene)), "\"ab\"\r\n\"\"\r\n\"c\"d\"\r\n");
    EXPECT_EQ(sceneFileBytes(SceneText{}), "");
}

// Fixes the file format to the byte: every record is wrapped in quotes and ends with a carriage
// return and line feed, the last one included. The blanks inside the records count too.
TEST(FieldRunSave, SavedBytesAreExact) {
    FieldRun run;
    run.inputs.count = "1";
    run.dialogs.yesNo = {true};
    run.dialogs.answers = {"scene.txt"};
    run.run();
    EXPECT_EQ(
        run.files.files.at("scene.txt"),
        "\""
        R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0  125.129610300064 ) }  scale {  1.31898367404938 }  } )"
        "\"\r\n"
        "\""
        R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 0  -136.344820261002 ) }  scale {  1.32052850723267 }  } )"
        "\"\r\n");
}

// Two separate FieldRun objects get the same inputs and the same clock reading, so they draw the
// same records. Reusing one object would continue its stream and give different numbers.
TEST(FieldRunSave, FileHoldsTheSameRecordsAsTheTextBox) {
    FieldRun shown;
    // The hex escape ends at the r, which is not a hex digit; a following letter from a to f would
    // be read as part of it.
    shown.names.replaceFirstName("\xC3\xA9rable");  // "érable", kept as UTF-8 bytes
    shown.inputs.multipleObjects = true;
    shown.inputs.castShadows = true;
    const FieldOutput text = [&] {
        shown.dialogs.yesNo = {false};
        return shown.run();
    }();

    FieldRun saved;
    saved.names.replaceFirstName("\xC3\xA9rable");
    saved.inputs.multipleObjects = true;
    saved.inputs.castShadows = true;
    // The old contents must be gone afterwards: saving replaces the file and does not append to
    // it.
    saved.files.files["/tmp/scene.txt"] = "an older run";
    saved.dialogs.yesNo = {true};
    saved.dialogs.answers = {"/tmp/scene.txt"};
    const FieldOutput output = saved.run();
    EXPECT_EQ(output.destination, FieldOutput::Destination::File);
    EXPECT_EQ(output.path, "/tmp/scene.txt");
    // After a save the output carries only the path; the text is not handed back as well.
    EXPECT_TRUE(output.scene.text.empty());
    ASSERT_EQ(saved.dialogs.prompts.size(), 1u);
    EXPECT_EQ(saved.dialogs.prompts[0].prompt, kSavePathPrompt);
    EXPECT_EQ(saved.dialogs.prompts[0].title, std::nullopt);
    EXPECT_EQ(saved.dialogs.prompts[0].defaultText, std::nullopt);

    std::string expected;
    // Rebuilds the file from the text box run by quoting each record, so the two outputs can
    // differ only in the quotes and line ends.
    for (std::size_t k = 0; k < 6; ++k)
        expected += "\"" + std::string(text.scene.record(k)) + "\"\r\n";
    EXPECT_EQ(saved.files.files.at("/tmp/scene.txt"), expected);
    EXPECT_THAT(expected, HasSubstr("\"eobject5\" \"\xC3\xA9rable\""));
}

// The fake refuses this one path. The error has to name it in quotes, and no partial file may be
// left behind.
TEST(FieldRunSave, FailedSaveIsReportedWithThePath) {
    FieldRun run;
    run.files.failing = {"/no/such/folder/scene.txt"};
    run.dialogs.yesNo = {true};
    run.dialogs.answers = {"/no/such/folder/scene.txt"};
    EXPECT_THROW_MSG(run.run(), IoError, HasSubstr("\"/no/such/folder/scene.txt\""));
    EXPECT_TRUE(run.files.files.empty());
}

// ---- A text too large to show ----

// With every number 0, the altitude among them, each record is as short as a record can be.
TEST(FieldRunTooLargeToShow, LeastCharactersAreTheShortestRunsText) {
    // The counts lie around changes in the number of digits: "9" ends at eobject9 and "10" at
    // eobject10. A minimum that ignored the growing record numbers would go wrong there.
    for (const char* count : {"0", "9", "10", "999", "1000"}) {
        SCOPED_TRACE(count);
        FieldRun run;
        run.inputs.count = count;
        // Replaces each of the five texts with "0", so every position, altitude and scale becomes
        // 0 whatever is drawn.
        for (std::string* number : {&run.inputs.lowSize, &run.inputs.highSize, &run.inputs.fieldX,
                                    &run.inputs.fieldY, &run.inputs.zSize})
            number->assign(1, '0');
        run.inputs.useZPlane = true;
        const std::string text = run.text();
        EXPECT_EQ(leastTextCharacters(std::stoll(count) + 1, 8), text.size());
    }
    // With the usual inputs the numbers are longer, so the value is a lower bound and not the real
    // length.
    FieldRun usual;
    EXPECT_LT(leastTextCharacters(6, 8), usual.text().size());
}

// An empty answer to the path prompt cancels the run. With a text too large to show, the path is
// asked before anything is drawn, so cancelling costs no work and leaves the source untouched.
TEST(FieldRunTooLargeToShow, CancelAtThePathBuildsNothing) {
    FieldRun run;
    FieldGenerator generator(run.inputs, run.dialogs, run.names, run.random, run.files);
    generator.setProgress([&run](std::int64_t k) { run.progress.push_back(k); });
    // At 12 bytes a character, a budget of 1 byte is too small for any text; the final 0 sets no
    // limit on characters.
    generator.setTextBoxRoom({12, MemoryBudget(1), 0});
    run.dialogs.yesNo = {true};
    run.dialogs.answers = {""};
    EXPECT_EQ(generator.run().destination, FieldOutput::Destination::None);
    EXPECT_EQ(run.files.writes, 0);
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(run.random.nextRandom(), RandomSource([] { return kClockReading; }).nextRandom());
}

struct ShowingRoomRow {
    const char* name;
    // Holds the bytes needed per character, the free memory and the most characters the box takes.
    // A zero in either of the last two means no limit.
    TextBoxRoom room;
    std::string reason;  // empty: the text may be shown
};

void PrintTo(const ShowingRoomRow& row, std::ostream* out) { *out << row.name; }

// Six records of at least `kLeast` characters.
const std::uint64_t kLeast = leastTextCharacters(6, 8);

class ShowingRoom : public ::testing::TestWithParam<ShowingRoomRow> {
  protected:
    FieldRun run;
    // Does the work of FieldRun::run but also sets the room of the text box, which FieldRun has no
    // member for. Both scripts replace whatever was queued before.
    FieldOutput runWith(std::deque<bool> yesNo, std::deque<std::string> answers = {}) {
        run.dialogs.yesNo = std::move(yesNo);
        run.dialogs.answers = std::move(answers);
        FieldGenerator generator(run.inputs, run.dialogs, run.names, run.random, run.files);
        generator.setProgress([this](std::int64_t k) { run.progress.push_back(k); });
        generator.setTextBoxRoom(GetParam().room);
        return generator.run();
    }
    // The expected wording depends on the row: the usual question when the text fits, otherwise
    // one that gives the count, the records and the reason.
    std::string question() const {
        if (GetParam().reason.empty()) return std::string(kOutputQuestion);
        return "\"# of Trees\": \"5\" gives 6 records, too many to show in the text box (" +
               GetParam().reason + "). Would you like to save them to a file instead?";
    }
};

// No means something different in the two questions. To the usual one it chooses the text box; to
// the offer of a file it ends the run with no output, no path prompt and no draw.
TEST_P(ShowingRoom, NoKeepsEverythingAsItWas) {
    const FieldOutput output = runWith({false});
    EXPECT_EQ(run.dialogs.questions, std::vector<std::string>{question()});
    if (GetParam().reason.empty()) {
        EXPECT_EQ(output.destination, FieldOutput::Destination::TextBox);
        EXPECT_EQ(output.scene.recordEnds.size(), 6u);
        return;
    }
    EXPECT_EQ(output.destination, FieldOutput::Destination::None);
    EXPECT_TRUE(run.progress.empty());
    EXPECT_TRUE(run.dialogs.prompts.empty());
    EXPECT_EQ(run.random.nextRandom(), RandomSource([] { return kClockReading; }).nextRandom());
}

// Yes leads to the same file in every row. The reference run has no room set, so equal bytes show
// that the check for room changes neither the draws nor the format.
TEST_P(ShowingRoom, YesSavesTheRecordsThatTheUsualRunSaves) {
    FieldRun usual;
    usual.dialogs.yesNo = {true};
    usual.dialogs.answers = {"scene.txt"};
    usual.run();

    const FieldOutput output = runWith({true}, {"scene.txt"});
    EXPECT_EQ(output.destination, FieldOutput::Destination::File);
    EXPECT_EQ(run.dialogs.questions, std::vector<std::string>{question()});
    ASSERT_EQ(run.dialogs.prompts.size(), 1u);
    EXPECT_EQ(run.dialogs.prompts[0].prompt, kSavePathPrompt);
    EXPECT_EQ(run.files.files.at("scene.txt"), usual.files.files.at("scene.txt"));
    // Six records end at number 5, which rounds down to the hundred 0.
    EXPECT_EQ(run.progress, std::vector<std::int64_t>{0});
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, ShowingRoom,
    ::testing::Values(
        ShowingRoomRow{"Fits", {12, MemoryBudget(12 * kLeast), kLeast + 5}, ""},
        ShowingRoomRow{"NoLimits", {12, MemoryBudget(0), 0}, ""},
        ShowingRoomRow{"MemoryShort",
                       {12, MemoryBudget(12 * kLeast - 1), 0},
                       "showing them would need at least " + describeBytes(12.0 * kLeast) +
                           " of memory, and " + describeBytes(12.0 * kLeast - 1) + " is free"},
        ShowingRoomRow{"CharactersBeyondTheBox",
                       {12, MemoryBudget(0), kLeast + 4},
                       "their text would have at least " + std::to_string(kLeast) +
                           " characters, and the box holds at most " + std::to_string(kLeast + 4)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reading a run back ----

// The scene format's tokens: strings in double quotes, braces, parentheses, identifiers and
// numbers with an optional leading "-". An exponent is not part of a number.
struct Token {
    // A number's text is kept as written, so a test can compare its exact digits before converting
    // it.
    enum Kind { String, Punct, Identifier, Number } kind;
    std::string text;
};

// Walks through the text once, with i at the start of the next token. Blanks only separate tokens,
// so spacing is not checked here, and a character that fits no kind throws.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            // The string ends at the next quote, since the format has no escapes; a name
            // containing a quote would be cut short.
            const std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) throw std::runtime_error("open string");
            tokens.push_back({Token::String, std::string(s.substr(i + 1, end - i - 1))});
            i = end + 1;
        } else if (c == '{' || c == '}' || c == '(' || c == ')') {
            tokens.push_back({Token::Punct, std::string(1, c)});
            ++i;
        } else if (isDigit(c) || (c == '-' && i + 1 < s.size() && isDigit(s[i + 1]))) {
            std::size_t j = i + 1;
            while (j < s.size() && (isDigit(s[j]) || s[j] == '.')) ++j;
            // Only digits and dots continue a number. Text such as 1e5 becomes the number 1 and
            // the identifier e5, so an exponent breaks the expected order of tokens and is
            // noticed.
            tokens.push_back({Token::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // The cast in the test above is needed because isalpha is undefined for negative
            // values, which bytes of UTF-8 text can be when char is signed.
            std::size_t j = i;
            while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
            tokens.push_back({Token::Identifier, std::string(s.substr(i, j - i))});
            i = j;
        } else {
            throw std::runtime_error(std::string("stray character ") + c);
        }
    }
    return tokens;
}

// Parses the whole text and checks it token by token against records drawn again from a second
// source. Unlike the golden texts, this covers 301 records with awkward names and both very small
// and very large coordinates.
TEST(FieldRunReadBack, EveryRecordComesBackAsDrawn) {
    FieldRun run;
    // An empty name and names with a blank or an underscore must each come back as a single quoted
    // string.
    for (const char* name : {"fir", "", "old oak", "Tree_2"}) run.names.addName(name);
    run.inputs.count = "300";
    run.inputs.fieldX = "0.001";  // small numbers: an exponent would show here
    run.inputs.fieldY = "123456789";
    run.inputs.zSize = "40";
    run.inputs.multipleObjects = true;
    run.inputs.receiveShadows = true;
    run.inputs.useZPlane = true;
    const std::string text = run.text();

    RandomSource reference{[] { return kClockReading; }};
    const std::vector<Token> tokens = tokenize(text);
    std::size_t t = 0;
    // Checks one token and moves the shared position t on. A failed ASSERT returns from this
    // lambda only, not from the test, and leaves t where it was.
    const auto expect = [&](Token::Kind kind, const std::string& value) {
        ASSERT_LT(t, tokens.size());
        EXPECT_EQ(tokens[t].kind, kind) << "token " << t << " " << tokens[t].text;
        EXPECT_EQ(tokens[t].text, value) << "token " << t;
        ++t;
    };
    const auto expectNumber = [&](double value) {
        ASSERT_LT(t, tokens.size());
        ASSERT_EQ(tokens[t].kind, Token::Number) << "token " << t << " " << tokens[t].text;
        EXPECT_EQ(tokens[t].text, formatNumber(value));
        // Numbers are written with 15 significant digits, which changes a value by at most 5 parts
        // in 1e15, within the tolerance. For the value 0 the tolerance is 0 as well, so it must
        // come back exactly.
        EXPECT_NEAR(toDouble(tokens[t].text), value, std::fabs(value) * 1e-14);
        ++t;
    };
    for (int k = 0; k <= 300; ++k) {
        const FieldRecord r =
            expectedRecord(reference, run.names, true, 0.001, 123456789, 40, 0.5, 2);
        expect(Token::Identifier, "objectelement");
        expect(Token::Punct, "{");
        expect(Token::String, "eobject" + std::to_string(k));
        expect(Token::String, std::string(r.name));
        expect(Token::Identifier, "loc");
        expect(Token::Punct, "{");
        expect(Token::Punct, "(");
        // The position is written as x, altitude, y, although the draws are taken in the order x,
        // y, altitude.
        expectNumber(r.x);
        expectNumber(*r.altitude);
        expectNumber(r.y);
        expect(Token::Punct, ")");
        expect(Token::Punct, "}");
        expect(Token::Identifier, "scale");
        expect(Token::Punct, "{");
        expectNumber(r.scale);
        expect(Token::Punct, "}");
        // A shadow flag is an identifier with empty braces. Only receiveShadows is set, so no
        // other flag may stand between the scale and the closing brace.
        expect(Token::Identifier, "receiveshadows");
        expect(Token::Punct, "{");
        expect(Token::Punct, "}");
        expect(Token::Punct, "}");
        // Stops at the first bad record. Once a token is off, the position no longer matches and
        // every later record would fail too.
        if (::testing::Test::HasFailure()) return;
    }
    // Nothing may follow the last record.
    EXPECT_EQ(t, tokens.size());
}

}  // namespace
}  // namespace quillow
