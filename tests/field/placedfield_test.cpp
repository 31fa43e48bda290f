// SPDX-License-Identifier: MIT
// The main window's run with placement options: spacing, orientation and seed.
#include "field/fieldgenerator.h"

#include "scene/records.h"
#include "support/expectfailure.h"
#include "support/closestpair.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Runs the field generator end to end under placement options and checks the scene text by reading
// its records back. PlacedRun owns what one run touches, so a test fills inputs and options first,
// calls run() or text(), and then looks at the dialogs, files, progress and random source left
// behind. The generator itself lives only inside run(), while the state it worked on stays in the
// struct. Counts are typed as the highest index, so "999" gives 1000 objects.
struct PlacedRun {
    FieldInputs inputs;  // the window's start
    testing::ScriptedDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random;
    PlacementOptions options;
    std::vector<std::int64_t> progress;

    // The clock is a constant, so two runs built with the same value start from equal random
    // sources and can be compared text for text.
    explicit PlacedRun(std::uint64_t clock = 1234567) : random([clock] { return clock; }) {}
    FieldOutput run() {
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setProgress([this](std::int64_t k) { progress.push_back(k); });
        generator.setPlacement(options);
        return generator.run();
    }
    // The No is queued behind answers a test has already scripted and goes to the output question,
    // which then sends the text to the text box.
    std::string text() {
        dialogs.yesNo.push_back(false);
        FieldOutput output = run();
        EXPECT_EQ(output.destination, FieldOutput::Destination::TextBox);
        return output.scene.text;
    }
};

TEST(PlacedField, EveryPairOfAHundredThousandKeepsTheSpacing) {
    PlacedRun run;
    run.inputs.count = "99999";
    run.inputs.fieldX = run.inputs.fieldY = "2000";
    run.options.spacing = 3;
    const scene::SceneRecords records = scene::readSceneRecords(run.text());
    ASSERT_EQ(records.objects.size(), 100'000u);
    EXPECT_GE(testing::closestPair(records), 3);
    // All objects fit here, so the question about keeping a partial field must not appear.
    EXPECT_TRUE(run.dialogs.questions.size() == 1);  // only the output question
}

TEST(PlacedField, AFieldFarLongerThanWideStillHoldsItsRecordsApart) {
    PlacedRun run;
    run.inputs.count = "9999";
    // Dividing 1e300 by the spacing gives a number no integer type holds, so cell indices cannot
    // come straight from it. With Y at 2, below the spacing of 3, records can only be held apart
    // along x.
    run.inputs.fieldX = "1e300";
    run.inputs.fieldY = "2";
    run.options.spacing = 3;
    const scene::SceneRecords records = scene::readSceneRecords(run.text());
    ASSERT_EQ(records.objects.size(), 10'000u);
    EXPECT_GE(testing::closestPair(records), 3);
}

TEST(PlacedField, AFullFieldSaysHowManyFitAndKeepsThemOnYes) {
    PlacedRun run;
    run.inputs.count = "999";
    run.inputs.fieldX = run.inputs.fieldY = "50";
    run.options.spacing = 5;
    // Answers are taken in order: Yes keeps the objects that fit, No then picks the text box.
    run.dialogs.yesNo = {true, false};
    const FieldOutput output = run.run();
    ASSERT_EQ(output.destination, FieldOutput::Destination::TextBox);
    const scene::SceneRecords records = scene::readSceneRecords(output.scene.text);
    const std::size_t kept = records.objects.size();
    // Discs of diameter 5 cover about half a saturated field.
    EXPECT_GT(kept, 50u);
    // A disc of diameter 5 covers about 19.6, so half of the 2500 area holds some 64 discs, well
    // inside both bounds.
    EXPECT_LT(kept, 1000u);
    EXPECT_GE(testing::closestPair(records), 5);
    ASSERT_EQ(run.dialogs.questions.size(), 2u);
    EXPECT_EQ(run.dialogs.questions[0],
              "Only " + std::to_string(kept) +
                  " of 1000 objects fit 5 apart on a 50 × 50 field. Keep the " +
                  std::to_string(kept) + " that fit? No cancels the run.");
    EXPECT_EQ(run.dialogs.questions[1], kOutputQuestion);
    // Progress comes at every hundredth index counted from 0. Integer division drops the
    // remainder: 64 kept objects give 63 / 100 * 100 = 0.
    EXPECT_EQ(run.progress.back(), static_cast<std::int64_t>((kept - 1) / 100 * 100));
    EXPECT_EQ(records.elementName(records.objects.back()), "eobject" + std::to_string(kept - 1));
}

TEST(PlacedField, CancelOnAFullFieldOutputsNothing) {
    PlacedRun run;
    run.inputs.count = "999";
    run.inputs.fieldX = run.inputs.fieldY = "50";
    run.options.spacing = 5;
    run.dialogs.yesNo = {false};
    const FieldOutput output = run.run();
    EXPECT_EQ(output.destination, FieldOutput::Destination::None);
    EXPECT_TRUE(output.scene.text.empty());
    EXPECT_EQ(run.dialogs.questions.size(), 1u);
    EXPECT_THAT(run.dialogs.questions[0], HasSubstr("of 1000 objects fit 5 apart"));
    // No progress and no file show that the question comes before any record is reported or
    // written.
    EXPECT_TRUE(run.progress.empty());
    EXPECT_TRUE(run.files.files.empty());
}

TEST(PlacedField, OrientedRecordsReadBackWithUnitQuaternionsWithinTheTilt) {
    PlacedRun run;
    run.inputs.count = "999";
    run.options.rotation = 360;
    run.options.tilt = 5;
    const std::string text = run.text();
    EXPECT_THAT(text, HasSubstr(" ) }  orientation { ( "));
    const scene::SceneRecords records = scene::readSceneRecords(text);
    ASSERT_EQ(records.objects.size(), 1000u);
    for (const scene::SceneObject& o : records.objects) {
        ASSERT_TRUE(o.orientation);
        const Orientation& q = *o.orientation;
        ASSERT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1, 1e-6);
        // This is the y component of the turned y axis, which equals the cosine of its angle from
        // upright.
        const double up = 1 - 2 * (q.x * q.x + q.z * q.z);
        // Cosine falls as the angle grows, so the largest tilt gives a lower bound. The extra
        // 0.001 degree absorbs rounding in the printed quaternion.
        ASSERT_GE(up, std::cos(5.001 * 3.14159265358979 / 180));
    }
}

TEST(PlacedField, OrientationLeavesTheOtherValuesOfARecordAsTheyWere) {
    // Rotation adds draws after the scale only: the first record is the same but for it.
    PlacedRun plain;
    PlacedRun rotated;
    plain.inputs.count = rotated.inputs.count = "0";
    rotated.options.rotation = 360;
    const std::string a = plain.text();
    std::string b = rotated.text();
    // If the block were absent, find would return npos and erase would throw, so the test cannot
    // pass without an orientation.
    const std::size_t from = b.find("  orientation");
    b.erase(from, b.find("  scale") - from);
    EXPECT_EQ(a, b);
}

TEST(PlacedField, TheSameSeedGivesTheSameTextOnEveryStartNamesIncluded) {
    // Only clock and seed vary between calls; rotation and spacing are on so that their draws must
    // follow the seed too.
    const auto runWithClock = [](std::uint64_t clock, std::optional<std::uint64_t> seed) {
        PlacedRun run(clock);
        run.names.addName("oak");
        run.names.addName("pine");
        run.inputs.multipleObjects = true;
        run.inputs.count = "200";
        run.options.seed = seed;
        run.options.rotation = 360;
        run.options.spacing = 2;
        return run.text();
    };
    const std::string first = runWithClock(1, 42);
    EXPECT_EQ(first, runWithClock(987654321, 42));
    EXPECT_THAT(first, HasSubstr("\"oak\""));
    EXPECT_THAT(first, HasSubstr("\"pine\""));
    EXPECT_NE(first, runWithClock(1, 43));
    // Without a seed the clock reseeds the name picks.
    EXPECT_NE(runWithClock(1, std::nullopt), runWithClock(987654321, std::nullopt));
}

TEST(PlacedField, ASeedLeavesTheProgramsRandomSourceAlone) {
    PlacedRun seeded;
    PlacedRun plain;
    seeded.options.seed = 7;
    seeded.text();
    // An untouched source with the same clock gives the expected next value, so even one draw
    // taken by the seeded run would show.
    EXPECT_EQ(seeded.random.nextRandom(), plain.random.nextRandom());
}

TEST(PlacedField, TheMemoryCheckCountsWhatTheOptionsKeep) {
    PlacementOptions all;
    all.rotation = 360;
    all.spacing = 1;
    const std::uint64_t plain = runBytes(1000, 8);
    EXPECT_EQ(runBytes(1000, 8, PlacementOptions{}), plain);
    // The options add at least 121 bytes per object, 121,000 for the 1000 objects.
    EXPECT_GE(runBytes(1000, 8, all), plain + 1000 * (12 + 16 + 65 + 28));
    // A run that fits without the options but not with them is refused before it draws.
    PlacedRun run;
    run.inputs.count = "999";
    run.options = all;
    // Built by hand because PlacedRun::run() sets no memory limit.
    FieldGenerator generator(run.inputs, run.dialogs, run.names, run.random, run.files);
    generator.setPlacement(all);
    // The limit lies between the two needs: plain + 1000 covers the bare run but not the 121,000
    // bytes more.
    generator.setMemoryLimit(plain + 1000);
    EXPECT_THROW(generator.run(), TooLargeError);
    EXPECT_TRUE(run.dialogs.questions.empty());
}

TEST(PlacedField, OptionsOutOfRangeStopTheRunNamingThem) {
    PlacedRun run;
    run.options.tilt = 120;
    EXPECT_THROW_MSG(run.run(), ConversionError, "\"Tilt\": 120 lies outside 0 to 90 degrees.");
    EXPECT_TRUE(run.dialogs.questions.empty());
}

}  // namespace
}  // namespace quillow
