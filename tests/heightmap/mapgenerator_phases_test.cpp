// SPDX-License-Identifier: MIT
// The map generator draws every record first and writes them after, on several threads for
// a long run: the text must be what drawing and writing one record after another gives.
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallel/threadcount.h"
#include "core/parallelwriter.h"
#include "heightmap/picture.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

constexpr std::uint64_t kClock = 99;

struct MapSetup {
    MapInputs inputs;
    testing::ScriptedDialogs dialogs;
    HeightMap map;
    ObjectNameList names;

    MapSetup(const char* count, const char* size) {
        inputs.objectCount = count;
        inputs.fieldX = size;
        inputs.fieldY = size;
        updateMap({size, size}, map);
        // Up to 200 where objects land; 255 on the last column, which no draw reaches.
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows())
                map.setHeight(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 201));
        for (const std::int32_t y : map.rows()) map.setHeight(map.maxX(), y, 255);
    }
};

// One record after another, drawn in the documented order and written at once.
std::string writtenInOrder(const MapSetup& s, std::int64_t count, std::int16_t m, double size,
                           bool multiple, RandomSource& random) {
    const auto index = [&](std::int32_t last) {
        for (;;) {
            const auto i = roundToInt16(size * static_cast<double>(random.nextRandom()) - 1);
            if (i >= 0 && i <= last) return i;
        }
    };
    std::string text;
    for (std::int64_t n = 0; n < count; ++n) {
        const std::int16_t X = index(s.map.maxX());
        const std::int16_t Y = index(s.map.maxY());
        const std::string_view name = recordName(multiple, s.names, random);
        const auto x = static_cast<float>(X + static_cast<double>(random.nextRandom()));
        const auto altitude = static_cast<std::int16_t>(s.map.heightAt(X, Y) * m);
        const auto y = static_cast<float>(Y + static_cast<double>(random.nextRandom()));
        const double scale = roundDigits(static_cast<double>(random.nextRandom()) * 2 + 0.5, 13);
        const std::string xText = formatNumber(x);
        const std::string altitudeText = formatNumber(altitude);
        const std::string yText = formatNumber(y);
        const std::string scaleText = formatNumber(scale);
        appendObjectElement(text, {n, name, xText, altitudeText, yText, scaleText,
                                   s.inputs.castShadows, s.inputs.receiveShadows});
    }
    return text;
}

struct PhaseCase {
    const char* name;
    const char* multiplier;
    std::int16_t m;
    bool multiple;
    bool shadows;
};

// 150 times the last column's 255 would overflow, so its altitudes are looked up while
// drawing; 5 times any height fits, so they are looked up while writing.
const PhaseCase kPhases[] = {
    {"altitudes looked up while writing", "5", 5, false, false},
    {"altitudes looked up while drawing", "150", 150, false, true},
    {"names picked from the list", "5", 5, true, false},
};

TEST(MapGeneratorPhases, LongRunOnSeveralThreadsIsTheTextOfOneRecordAfterAnother) {
    constexpr std::int64_t kCount = 3 * static_cast<std::int64_t>(kMinRecordsPerThread) + 17;
    // Several threads whatever the machine or QUILLOW_THREADS says.
    const ScopedThreadLimit threads(4);
    ASSERT_GT(writerThreads(kCount), 1u);
    for (const PhaseCase& c : kPhases) {
        SCOPED_TRACE(c.name);
        MapSetup s(std::to_string(kCount).c_str(), "200");
        s.names.replaceFirstName("fir");
        s.names.addName("\xC3\xA9rable");
        s.names.addName("oak");
        s.inputs.multipleObjects = c.multiple;
        s.inputs.castShadows = c.shadows;
        s.inputs.receiveShadows = c.shadows;
        s.dialogs.answers = {c.multiplier};
        RandomSource random{[] { return kClock; }};
        const SceneText run = MapGenerator(s.inputs, s.dialogs, s.map, s.names, random).run();

        RandomSource reference{[] { return kClock; }};
        EXPECT_EQ(run.text, writtenInOrder(s, kCount, c.m, 200, c.multiple, reference));
        ASSERT_EQ(run.recordEnds.size(), static_cast<std::size_t>(kCount));
        EXPECT_EQ(run.recordEnds.back(), run.text.size());
        // The run took exactly those draws.
        EXPECT_EQ(random.nextRandom(), reference.nextRandom());
    }
}

TEST(MapGeneratorPhases, ScaleBeyondADoubleStopsAtItsRecordAfterTheCaptionsBefore) {
    // The sum leaves a double for draws above 0.999: about one record in a thousand.
    MapSetup s("100000", "50");
    s.inputs.highSize = "1e306";
    s.inputs.lowSize = "1.7877031e308";
    s.dialogs.answers = {"1"};
    RandomSource random{[] { return kClock; }};
    std::vector<std::string> captions;
    try {
        MapGenerator(s.inputs, s.dialogs, s.map, s.names, random).run([&](std::int64_t caption) {
            captions.push_back(std::to_string(caption));
        });
        ADD_FAILURE() << "ran";
    } catch (const OverflowError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"Tree High Size\": "));
        EXPECT_THAT(e.what(), HasSubstr("is too large a number"));
    }
    // The first record whose sum leaves a double ends the run, after the caption before it.
    RandomSource reference{[] { return kClock; }};
    const auto index = [&] {
        for (;;) {
            const auto i = roundToInt16(50 * static_cast<double>(reference.nextRandom()) - 1);
            if (i >= 0 && i <= 50) return;
        }
    };
    std::int64_t failing = 0;
    for (;; ++failing) {
        index();
        index();
        reference.nextRandom();  // x
        reference.nextRandom();  // y
        if (!std::isfinite(static_cast<double>(reference.nextRandom()) * 1e306 + 1.7877031e308))
            break;
    }
    ASSERT_GT(failing, 100) << "the seed gives too short a run to show the captions";
    // One caption: the last hundred drawn before the failing record.
    EXPECT_EQ(captions, (std::vector<std::string>{std::to_string((failing - 1) / 100 * 100)}));
    // No draw after the failing record's.
    EXPECT_EQ(random.nextRandom(), reference.nextRandom());
}

// ---- Drawn on several threads ----

struct ThreadsCase {
    const char* name;
    const char* count;
    const char* fieldX;  // on a grid of 501 x 501
    const char* fieldY;
    unsigned threads;
    std::int16_t multiplier = 3;
    bool fails = false;
};

void PrintTo(const ThreadsCase& c, std::ostream* out) { *out << c.name; }

class DrawnOnThreads : public ::testing::TestWithParam<ThreadsCase> {};

// Every value in its record as drawing in order gives it, whatever the count, the threads and
// how often an index is drawn again; the source ends where drawing in order leaves it, and
// the failure, where there is one, is that of drawing in order.
TEST_P(DrawnOnThreads, AreTheDrawsOfDrawingInOrder) {
    const ThreadsCase& c = GetParam();
    MapSetup s(c.count, "500");
    s.inputs.fieldX = c.fieldX;
    s.inputs.fieldY = c.fieldY;
    const auto draw = [&](bool onThreads, RandomSource& random, std::string& failure) {
        try {
            return onThreads
                       ? drawMapRecordsOnThreads(s.inputs, s.map, c.multiplier, s.names, random,
                                                 c.threads)
                       : drawMapRecordsInOrder(s.inputs, s.map, c.multiplier, s.names, random);
        } catch (const Failure& e) {
            failure = e.what();
            return MapDraws{};
        }
    };
    RandomSource inOrder{[] { return kClock; }};
    RandomSource onThreads{[] { return kClock; }};
    std::string expectedFailure;
    std::string failure;
    const MapDraws expected = draw(false, inOrder, expectedFailure);
    const MapDraws drawn = draw(true, onThreads, failure);
    EXPECT_EQ(failure, expectedFailure);
    EXPECT_EQ(!expectedFailure.empty(), c.fails) << expectedFailure;
    ASSERT_EQ(drawn.records.size(), expected.records.size());
    for (std::size_t k = 0; k < drawn.records.size(); ++k) {
        const MapDraw& a = drawn.records[k];
        const MapDraw& b = expected.records[k];
        ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.x == b.x && a.y == b.y &&
                    a.altitude == b.altitude && a.scale == b.scale && a.name == b.name)
            << "record " << k;
    }
    EXPECT_EQ(onThreads.stream(), inOrder.stream());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DrawnOnThreads,
    ::testing::Values(
        ThreadsCase{"FewestOnThreads", "4096", "500", "500", 2},
        ThreadsCase{"OddThreads", "20011", "500", "500", 7},
        ThreadsCase{"ManyThreads", "100003", "500", "500", 61},
        ThreadsCase{"HalfTheDrawsAgain", "30000", "1", "1.2", 5},
        ThreadsCase{"MostDrawsBeyondTheGrid", "30000", "5000", "700", 16},
        // About 5000 draws for each X: records that reach over several pieces.
        ThreadsCase{"RarelyInTheGrid", "4096", "0.5001", "500", 61},
        ThreadsCase{"FractionalCount", "9999.5", "500.7", "499.2", 3},
        // Rarely beyond 16 bits, and only past the grid: some hundred records in.
        ThreadsCase{"IndexBeyond16Bits", "100000", "32768.6", "500", 8, 3, true},
        // Column 500 (height 255) only now and then: 255 times 150 is beyond 16 bits.
        ThreadsCase{"AltitudeBeyond16Bits", "100000", "501", "501", 8, 150, true},
        ThreadsCase{"SizeNoNumber", "100000", "500", "abc", 8, 3, true},
        // Nearly every draw beyond 16 bits: found in the first piece, not after following all.
        ThreadsCase{"NearlyAllBeyond16Bits", "100000", "2147483647", "500", 8, 3, true},
        // Too few records for threads, failing: drawn in order once, not again.
        ThreadsCase{"FewRecordsFailing", "10", "40000", "500", 8, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
