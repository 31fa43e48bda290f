// SPDX-License-Identifier: MIT
// Every piece of work that runs on threads, run again while the system refuses threads after
// the first few: the same bytes come out, and nothing aborts.
#include "refusingpthread.h"

#include "core/objectelement.h"
#include "core/objectnamelist.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"
#include "core/parallelwriter.h"
#include "core/randomsource.h"
#include "field/fieldgenerator.h"
#include "field/fieldstream.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"
#include "support/fakes.h"
#include "textbox/joinedtext.h"
#include "ui/picturecanvas.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quillow {
namespace {

// Both runs of a work build their RandomSource on this fixed clock value, so the draws of a
// refused run can be compared with those of the unrefused one.
constexpr std::uint64_t kClock = 4242;
// Threads every run asks for, whatever the machine: enough that refusals fall at each stage.
constexpr unsigned kAsked = 8;

// Adds the record ends in decimal, so a wrong boundary shows even where the text agrees: the text
// "ab" with ends 1 and 2 becomes "ab 1 2".
std::string withEnds(const SceneText& scene) {
    std::string out = scene.text;
    for (const std::size_t end : scene.recordEnds) out += ' ' + std::to_string(end);
    return out;
}

std::string parallelWriter() {
    const auto append = [](std::string& text, std::size_t i) {
        text += " record ";
        // The number depends on i alone, so a record comes out the same whichever thread writes
        // it. It has one to six digits (0 gives 0, 1 gives 7919, 13 gives 2944), so the records
        // differ in length and a record's offset doesn't follow from its index.
        text += std::to_string(i * 7919 % 100003);
    };
    return withEnds(writeRecords(200'000, append, kAsked));
}

FieldSettings fieldSettings(bool names) {
    FieldSettings s;
    s.fieldX = 500;
    s.fieldY = 500;
    s.lowSize = 0.5;
    s.highSize = 2;
    s.useMultipleObjects = names;
    return s;
}

ObjectNameList threeNames() {
    ObjectNameList names;
    names.addName("fir");
    names.addName("oak");
    return names;
}

std::string fieldGenerator(bool names) {
    RandomSource random{[] { return kClock; }};
    const SceneText scene =
        drawAndWriteFieldText(fieldSettings(names), 100'000, threeNames(), random);
    // The draw after the run shows where the run left the random source. Equal text with a
    // different next number would mean that a different number of draws was used up.
    return withEnds(scene) + " next " + std::to_string(random.nextRandom());
}

std::string streaming(bool names) {
    RandomSource random{[] { return kClock; }};
    std::string out;
    // The pieces are joined, so the comparison ignores where one ends and the next begins but not
    // their order. The callback appends without a lock and needs its calls one at a time.
    streamFieldRecords(fieldSettings(names), 300'000, threeNames(), random, RecordForm::QuotedLines,
                       [&](std::string_view text) { out += text; });
    return out + " next " + std::to_string(random.nextRandom());
}

HeightMap heights(const char* size) {
    HeightMap map;
    updateMap({size, size}, map);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows())
            map.setHeight(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 251));
    return map;
}

std::string mapGenerator(bool names) {
    const HeightMap map = heights("300");
    MapInputs inputs;
    inputs.objectCount = "60000";
    inputs.fieldX = "300";
    inputs.fieldY = "300";
    inputs.multipleObjects = names;
    testing::ScriptedDialogs dialogs;
    dialogs.answers = {"5"};
    const ObjectNameList list = threeNames();
    RandomSource random{[] { return kClock; }};
    const SceneText scene = MapGenerator(inputs, dialogs, map, list, random).run();
    return withEnds(scene) + " next " + std::to_string(random.nextRandom());
}

std::string pointDumpText() {
    const HeightMap map = heights("1200");
    // The dump is a temporary that ends with this statement, so what its view shows is copied into
    // a string first.
    return std::string(pointDump(map, {"1200", "1200"}).view());
}

// Above the size from which the text store copies on several threads.
std::string textStore() {
    std::string text;
    std::vector<std::size_t> ends;
    // The bound is 20,971,520 bytes. The record that reaches it is still finished and its end
    // noted, so the last end equals the text's size.
    while (text.size() < (std::size_t{20} << 20)) {
        text += " objectelement { \"eobject" + std::to_string(ends.size()) + "\" } ";
        ends.push_back(text.size());
    }
    JoinedText joined;
    joined.assign(std::move(text), ends);
    const QString copy = joined.toQString(0, joined.size(), JoinedText::Breaks::Kept);
    return copy.toStdString();
}

std::string showHeightsPixels() {
    const HeightMap map = heights("2000");
    const PictureSize picture{30000, 30000};
    // At this scale the canvas is 30000 / 15 = 2000 pixels on each side.
    constexpr double kTwipsPerPixel = 15;
    PictureCanvas canvas(128);
    canvas.resize({static_cast<int>(picture.width / kTwipsPerPixel),
                   static_cast<int>(picture.height / kTwipsPerPixel)});
    canvas.showHeights(map, picture, kTwipsPerPixel, kTwipsPerPixel);
    const QImage image = canvas.copy(canvas.rect());
    // Pointer and length are given together because pixel bytes may be zero, which would cut a C
    // string short. The copy is made while the image still owns the bytes.
    return {reinterpret_cast<const char*>(image.constBits()),
            static_cast<std::size_t>(image.sizeInBytes())};
}

struct Work {
    // Also the key under which unrefused() keeps the bytes and the start of the test's name, so it
    // must be unique and made of letters, digits or underscores.
    const char* name;
    std::function<std::string()> run;
};

const Work kWorks[] = {
    {"ParallelWriter", parallelWriter},
    {"FieldGenerator", [] { return fieldGenerator(false); }},
    {"FieldGeneratorPickingNames", [] { return fieldGenerator(true); }},
    {"MapGenerator", [] { return mapGenerator(false); }},
    {"MapGeneratorPickingNames", [] { return mapGenerator(true); }},
    {"Streaming", [] { return streaming(false); }},
    {"StreamingPickingNames", [] { return streaming(true); }},
    {"PointDump", pointDumpText},
    {"TextStore", textStore},
    {"ShowHeights", showHeightsPixels},
};

// Each work's bytes with every thread it asks for, made once.
const std::string& unrefused(const Work& work) {
    static std::map<std::string, std::string> made;
    // Puts in an empty string if the name is new, and only then is the work run. References into a
    // std::map stay valid as later works are added.
    const auto [it, added] = made.try_emplace(work.name);
    if (added) {
        const ScopedThreadLimit limit(kAsked);
        it->second = work.run();
    }
    return it->second;
}

class RefusedThreadsTest : public ::testing::TestWithParam<std::tuple<Work, int>> {};

TEST_P(RefusedThreadsTest, GiveTheSameBytes) {
    const auto& [work, allowed] = GetParam();
    // Must come before the refusals below begin, since the first call for a work runs it and would
    // otherwise keep bytes made with refused threads.
    const std::string& expected = unrefused(work);
    ASSERT_FALSE(expected.empty());
    const ScopedThreadLimit limit(kAsked);
    std::string got;
    int refused = 0;
    {
        // The inner scope ends the refusals before anything is compared; the count has to be read
        // while the object lives.
        const testing::RefusedThreads refusing(allowed);
        got = work.run();
        refused = refusing.refused();
    }
    // Else the run asked for no more threads than were let through, and showed nothing.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(got.size(), expected.size());
    // Compared as a bool, since EXPECT_EQ would print both strings, which can be many megabytes.
    // The sizes are checked apart to give a failure some numbers.
    EXPECT_TRUE(got == expected) << "the bytes differ";
}

// Each count let through is below 7, the threads a team of eight starts besides its caller, so a
// full team meets a refusal.
INSTANTIATE_TEST_SUITE_P(Works, RefusedThreadsTest,
                         ::testing::Combine(::testing::ValuesIn(kWorks),
                                            ::testing::Values(0, 1, 2, 3, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "After" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A team is as large as the threads the system gave, and every part of some work is done
// once, however few started.
TEST(RefusedThreads, ATeamGoesOnWithTheThreadsStarted) {
    for (const int allowed : {0, 1, 3, 7}) {
        SCOPED_TRACE(allowed);
        const testing::RefusedThreads refusing(allowed);
        unsigned told = 0;
        // Atomic because the members count at the same time. With one thread allowed the counts
        // end as 1, 1 and six zeros.
        std::vector<std::atomic<int>> members(8);
        const unsigned size = runTeam(
            8, [&](unsigned team) { told = team; }, [&](unsigned i) { ++members[i]; });
        EXPECT_EQ(size, static_cast<unsigned>(allowed) + 1);
        EXPECT_EQ(told, size);
        for (unsigned i = 0; i < members.size(); ++i)
            EXPECT_EQ(members[i].load(), i < size ? 1 : 0);

        // A team of the expected size has used up the allowance, so this work finds no new thread
        // to start and all 100 parts must still be done.
        std::vector<std::atomic<int>> parts(100);
        runParts(8, parts.size(), [&](std::size_t part) { ++parts[part]; });
        for (const auto& part : parts) EXPECT_EQ(part.load(), 1);
    }
}

}  // namespace
}  // namespace quillow
