// SPDX-License-Identifier: MIT
#include "field/fieldstream.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace quillow {
namespace {

// Checks that a field run streamed in pieces is byte for byte the run drawn whole in memory, and
// that a run which fails hands out no text first. The comparisons draw the same settings twice,
// from two random sources that start alike: once into memory and once through streamFieldRecords,
// whose sink joins the pieces. The fixed clock reading gives both sources the same start, without
// which no two texts could match. The late-failure table checks the forecast made from the
// settings alone, and the failure tests compare the streamed run's message with the one from
// memory.
constexpr std::uint64_t kClockReading = 1234567;

FieldSettings startSettings() {
    FieldSettings s;
    s.fieldX = 500;
    s.fieldY = 500;
    s.lowSize = 0.5;
    s.highSize = 2;
    return s;
}

ObjectNameList threeNames() {
    ObjectNameList names;
    names.addName("fir");
    names.addName("oak");
    return names;
}

// The same run held in memory, in the form asked for.
std::string inMemory(const FieldSettings& s, std::int64_t count, const ObjectNameList& names,
                     RandomSource& random, RecordForm form) {
    // The reference takes all draws first and writes afterwards, so it has no pieces or writers
    // that could affect the bytes. Quoted lines go through sceneFileBytes as a whole; the other
    // forms are put together record by record.
    SceneText scene =
        writeFieldText(drawFieldRecords(s, count, names, random), s.castShadow, s.receiveShadows);
    if (form == RecordForm::QuotedLines) return sceneFileBytes(std::move(scene));
    std::string out;
    for (std::size_t k = 0; k < scene.recordEnds.size(); ++k)
        appendInForm(out, scene.record(k), form);
    return out;
}

struct StreamCase {
    const char* name;
    std::int64_t count;
    std::size_t pieceRecords;
    unsigned writers;
    RecordForm form;
    // May be null, which leaves the start settings as they are; the test checks before calling,
    // since calling an empty std::function throws.
    std::function<void(FieldSettings&)> setup;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamedRun : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedRun, IsTheInMemoryRunByteForByte) {
    const StreamCase& c = GetParam();
    FieldSettings s = startSettings();
    if (c.setup) c.setup(s);
    const ObjectNameList names = threeNames();
    RandomSource memoryRandom{[] { return kClockReading; }};
    RandomSource streamRandom{[] { return kClockReading; }};
    const std::string expected = inMemory(s, c.count, names, memoryRandom, c.form);

    std::string streamed;
    int pieces = 0;
    // The sink appends and counts without a lock, so the test relies on the calls coming one at a
    // time and in record order, however many writers work on the pieces.
    streamFieldRecords(s, c.count, names, streamRandom, c.form,
                       [&](std::string_view text) {
                           streamed += text;
                           ++pieces;
                       },
                       {c.pieceRecords, c.writers});
    EXPECT_EQ(streamed, expected);
    // Rounds up: 1001 records in pieces of 16 give 1000 / 16 + 1 = 63 pieces, the last with 9
    // records. Zero records are left out because -1 / 16 truncates to 0 and the formula would ask
    // for one piece.
    if (c.count > 0) {
        EXPECT_EQ(pieces, (c.count - 1) / static_cast<std::int64_t>(c.pieceRecords) + 1);
    }
    // The stream took exactly the run's draws.
    EXPECT_EQ(streamRandom.next32(), memoryRandom.next32());
}

const auto zPlane = [](FieldSettings& s) {
    s.useZPlane = true;
    s.zSize = 7;
};
const auto hill = [](FieldSettings& s) {
    // The late-failure rows start from this and then change one or two fields. zSize is not set
    // here and keeps its default.
    s.useZPlane = s.altitudeCreation = true;
    s.surface = AltitudeSurface::ParabolicHill;
    s.divisor = 100;
};
const auto namedWithShadows = [](FieldSettings& s) {
    s.useMultipleObjects = true;
    s.castShadow = s.receiveShadows = true;
};

// The counts sit around the piece boundaries: none, one, exactly one full piece, and 5000 in
// sevens, which makes 715 pieces with 2 records in the last.
const StreamCase kStreamCases[] = {
    {"NoRecords", 0, 16, 3, RecordForm::Joined, nullptr},
    {"OneRecordOnThisThread", 1, 16, 0, RecordForm::Joined, nullptr},
    {"OnePieceExactly", 16, 16, 3, RecordForm::Joined, nullptr},
    {"ManyPiecesLastOneShort", 1001, 16, 3, RecordForm::Joined, zPlane},
    {"MorePiecesThanTheRing", 5000, 7, 2, RecordForm::QuotedLines, hill},
    {"PlainLinesOnOneWriter", 999, 50, 1, RecordForm::PlainLines, nullptr},
    {"NamesPickedInOrder", 3000, 64, 4, RecordForm::Joined, namedWithShadows},
    {"NamesInQuotedLines", 777, 10, 3, RecordForm::QuotedLines, namedWithShadows},
    {"ProcessorsChooseTheWriters", 20000, 512, 0, RecordForm::Joined, zPlane},
};

INSTANTIATE_TEST_SUITE_P(Shapes, StreamedRun, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With placement options that orient (and a seed), the stream is the placed run in memory.
TEST(StreamedRun, OrientedRecordsAreThePlacedRunInMemory) {
    // Rows with and without a seed take the same path through RunRandom, so both ways of starting
    // a run are compared.
    const struct {
        const char* name;
        PlacementOptions options;
        bool names;
    } cases[] = {
        {"rotation", {.rotation = 360}, false},
        {"tilt", {.tilt = 5}, false},
        {"both, seeded", {.rotation = 90, .tilt = 10, .seed = 42}, false},
        {"both, with names", {.rotation = 360, .tilt = 5, .seed = 7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldSettings s = startSettings();
        zPlane(s);
        s.useMultipleObjects = c.names;
        const ObjectNameList names = threeNames();
        RandomSource memoryProgram{[] { return kClockReading; }};
        RandomSource streamProgram{[] { return kClockReading; }};
        RunRandom memoryRandom(c.options, memoryProgram);
        RunRandom streamRandom(c.options, streamProgram);
        const PlacedFieldRecords placed =
            drawPlacedFieldRecords(s, 3001, names, memoryRandom.source(), c.options);
        // The shadow flags are written out as false here while the stream takes them from the
        // settings, so the texts match only as long as startSettings leaves both off.
        const SceneText expected =
            writeFieldText(placed.records, false, false, placed.orientations, c.options);
        // Without this check the comparison would also pass if both runs left the orientations
        // out.
        ASSERT_NE(expected.text.find("orientation { ( "), std::string::npos);
        std::string streamed;
        // 3001 records in pieces of 100 leave a single record for the 31st piece.
        streamFieldRecords(
            s, 3001, names, streamRandom.source(), RecordForm::Joined,
            [&](std::string_view text) { streamed += text; }, {100, 3}, c.options);
        EXPECT_EQ(streamed, expected.text);
        EXPECT_EQ(streamRandom.source().next32(), memoryRandom.source().next32());
    }
}

struct LateCase {
    const char* name;
    // Called without a null check, so every row needs a function, even one that does nothing.
    std::function<void(FieldSettings&)> setup;
    bool canFailLate;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateFailure : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFailure, IsKnownBeforeTheRun) {
    FieldSettings s = startSettings();
    GetParam().setup(s);
    EXPECT_EQ(fieldDrawsCanFailLate(s), GetParam().canFailLate);
}

// Late means that a record after the first may fail while earlier ones succeed. The limits follow
// from the largest double, about 1.797e308: 8e307 + 8e307 = 1.6e308 still fits, 1.7e308 twice does
// not, and neither does the square of 1e200.
const LateCase kLateCases[] = {
    {"WindowStart", [](FieldSettings&) {}, false},
    {"HugeButFiniteScaleSum",
     [](FieldSettings& s) {
         s.lowSize = 8e307;
         s.highSize = 8e307;
     },
     false},
    {"ScaleSumBeyondADouble",
     [](FieldSettings& s) {
         s.lowSize = 1.7e308;
         s.highSize = 1.7e308;
     },
     true},
    {"PitSquaresBeyondADouble",
     [](FieldSettings& s) {
         hill(s);
         s.surface = AltitudeSurface::ParabolicPit;
         s.fieldX = 1e200;
     },
     true},
    {"DivisorZeroFailsAtTheFirstRecord",
     [](FieldSettings& s) {
         hill(s);
         s.divisor = 0;
     },
     false},
    {"CubicWithATinyDivisor",
     [](FieldSettings& s) {
         hill(s);
         s.surface = AltitudeSurface::Cubic;
         // Dividing by 1e-300 takes any value above about 1.8e8 past a double, yet smaller ones
         // still pass, so the first record need not be the one that fails.
         s.divisor = 1e-300;
     },
     true},
    {"SineIsBoundedByTwiceZ",
     [](FieldSettings& s) {
         hill(s);
         s.surface = AltitudeSurface::Sine;
         // Twice 1e308 is already beyond a double.
         s.zSize = 1e308;
     },
     true},
    {"SurfaceWithoutZPlaneIsFlat",
     [](FieldSettings& s) {
         hill(s);
         // The surface is still selected, but with the z plane off the 1e200 field that counts as
         // late for the pit does no harm.
         s.useZPlane = false;
         s.fieldX = 1e200;
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Settings, LateFailure, ::testing::ValuesIn(kLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failure the same run in memory gives, and nothing handed to the sink before it.
std::string expectSameFailureAndNoText(const FieldSettings& s, std::int64_t count) {
    const ObjectNameList names;
    RandomSource memoryRandom;
    std::string expected;
    try {
        drawFieldRecords(s, count, names, memoryRandom);
        ADD_FAILURE() << "the run in memory did not fail";
    } catch (const Failure& failure) {
        expected = failure.what();
    }

    RandomSource streamRandom;
    bool sunk = false;
    try {
        // Pieces of four let whole pieces come before a late failure, so a stream that wrote as it
        // drew would set the flag.
        streamFieldRecords(s, count, names, streamRandom, RecordForm::Joined,
                           [&](std::string_view) { sunk = true; }, {4, 3});
        ADD_FAILURE() << "the stream did not fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), expected);
    }
    EXPECT_FALSE(sunk);
    return expected;
}

TEST(StreamFailure, DivisorZeroStopsBeforeAnyText) {
    FieldSettings s = startSettings();
    hill(s);
    s.divisor = 0;
    s.divisorAnswer = "-0";
    expectSameFailureAndNoText(s, 10000);
}

TEST(StreamFailure, OverflowLateInTheRunStopsBeforeAnyText) {
    FieldSettings s = startSettings();
    // Only a draw close to 1 takes the sum past a double: record 14, of the fourth piece.
    s.lowSize = 1.795e308;
    // The room between 1.795e308 and the largest double is about 2.69e305, so the sum overflows
    // only for a draw above roughly 0.96.
    s.highSize = 2.8e305;
    EXPECT_NE(expectSameFailureAndNoText(s, 10000).find("eobject14 "), std::string::npos);
}

TEST(StreamFailure, ASinkThatThrowsEndsTheRun) {
    const FieldSettings s = startSettings();
    const ObjectNameList names;
    RandomSource random;
    int calls = 0;
    EXPECT_THROW(streamFieldRecords(s, 100000, names, random, RecordForm::Joined,
                                    [&](std::string_view) {
                                        // Throws on the third of 1000 pieces. The exception must
                                        // reach the caller with its own type, and the count must
                                        // stay at 3: no further piece may be handed over after the
                                        // throw.
                                        if (++calls == 3) throw std::runtime_error("reader gone");
                                    },
                                    {100, 4}),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quillow
