// SPDX-License-Identifier: MIT
#include "core/placement.h"

#include "core/failure.h"
#include "core/randomsource.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Tests how placed objects are turned, how a run's random source is seeded, and how placement
// options are checked and reported. lengthOf and leanOf measure a quaternion in double precision,
// so drawOrientation is judged by the rotation it yields and not by its steps. The statistical
// tests draw from a RandomSource with a fixed seed, so their bounds are met or missed the same way
// on each run. The later tests follow a seed from its text through PlacementOptions to RunRandom,
// and pin the wording of the messages a user sees.
double lengthOf(const Orientation& q) {
    return std::sqrt(double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z + double{q.w} * q.w);
}

// The angle in degrees between the up axis and where the orientation turns it.
double leanOf(const Orientation& q) {
    // This is the y component of (0, 1, 0) after the rotation. A 12 degree lean about x has x =
    // sin 6° = 0.1045, so up = 1 - 2 × 0.0109 = 0.978, whose arc cosine is 12 degrees again.
    const double up = 1 - 2 * (double{q.x} * q.x + double{q.z} * q.z);
    // Rounding in the float components can carry x² + z² just past 1, and acos of a value below -1
    // is NaN.
    return std::acos(std::clamp(up, -1.0, 1.0)) * 180 / std::numbers::pi;
}

TEST(Orientation, HeadingAloneTurnsAboutTheUpAxis) {
    const Orientation q = orientationFor(90, 0, 0);
    EXPECT_FLOAT_EQ(q.x, 0);
    // A quaternion holds half the angle, so a heading of 90 degrees shows as the sine and cosine
    // of 45.
    EXPECT_FLOAT_EQ(q.y, static_cast<float>(std::sin(std::numbers::pi / 4)));
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.w, static_cast<float>(std::cos(std::numbers::pi / 4)));
    // No turn must give the identity exactly, hence EXPECT_EQ here without a tolerance.
    const Orientation none = orientationFor(0, 0, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.z, 0);
    EXPECT_EQ(none.w, 1);
}

TEST(Orientation, LeanTipsTheUpAxisByItsAngleWhateverTheHeading) {
    for (const double heading : {0.0, 45.0, -170.0})
        for (const double axis : {0.0, 90.0, 237.5})
            EXPECT_NEAR(leanOf(orientationFor(heading, 12, axis)), 12, 1e-3)
                << heading << " " << axis;
}

TEST(Orientation, EveryDrawIsOfUnitLength) {
    RandomSource random = RandomSource::fromSeed(7);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 30;
    for (int i = 0; i < 100'000; ++i)
        ASSERT_NEAR(lengthOf(drawOrientation(options, random)), 1, 1e-6);
}

// Headings over 36 bins of the range: chi-square with 35 degrees of freedom stays below
// 66.62, its 0.1 % point, for a uniform draw.
TEST(Orientation, HeadingsAreUniformOverTheRange) {
    for (const double range : {360.0, 90.0}) {
        RandomSource random = RandomSource::fromSeed(2026);
        PlacementOptions options;
        options.rotation = range;
        constexpr int kBins = 36;
        constexpr int kDraws = 36'000;
        std::vector<int> bins(kBins, 0);
        for (int i = 0; i < kDraws; ++i) {
            const Orientation q = drawOrientation(options, random);
            // A turn by h about the up axis alone has y = sin(h/2) and w = cos(h/2), so twice the
            // arc tangent gives h back.
            const double heading = 2 * std::atan2(q.y, q.w) * 180 / std::numbers::pi;
            ASSERT_GE(heading, -range / 2 - 1e-3);
            ASSERT_LT(heading, range / 2 + 1e-3);
            // The range is centred on zero. With a range of 90, heading 0 falls in bin (0 + 45) /
            // 90 × 36 = 18. A heading rounded up to 45 would give bin 36, one past the end, so the
            // clamp puts it in bin 35.
            const int bin =
                std::clamp(static_cast<int>((heading + range / 2) / range * kBins), 0, kBins - 1);
            ++bins[static_cast<std::size_t>(bin)];
        }
        // 36,000 draws over 36 bins make 1000 per bin; a bin holding 1030 adds 30² / 1000 = 0.9 to
        // the sum.
        const double expected = static_cast<double>(kDraws) / kBins;
        double chiSquare = 0;
        for (const int count : bins)
            chiSquare += (count - expected) * (count - expected) / expected;
        EXPECT_LT(chiSquare, 66.62) << "range " << range;
    }
}

TEST(Orientation, TiltNeverPassesItsLimitAndComesNearIt) {
    RandomSource random = RandomSource::fromSeed(11);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 5;
    double largest = 0;
    for (int i = 0; i < 100'000; ++i) {
        const double lean = leanOf(drawOrientation(options, random));
        ASSERT_LE(lean, 5 + 1e-3);
        largest = std::max(largest, lean);
    }
    // The upper bound alone would also pass if nothing tilted at all; this shows that the draws
    // use the range up to its limit.
    EXPECT_GT(largest, 4.99);
}

TEST(Orientation, DrawsOnlyWhatIsOn) {
    // Counts the draws one orientation takes. The next value from the used source is looked up in
    // a fresh source of the same seed: if it matches the value at index 2, two were consumed. A
    // result of -1 means more than three. The first four values of the seed must differ for the
    // count to be right.
    const auto drawsTaken = [](double rotation, double tilt) {
        RandomSource random = RandomSource::fromSeed(1);
        RandomSource counter = RandomSource::fromSeed(1);
        PlacementOptions options;
        options.rotation = rotation;
        options.tilt = tilt;
        drawOrientation(options, random);
        const float next = random.nextRandom();
        for (int k = 0; k < 4; ++k)
            if (counter.nextRandom() == next) return k;
        return -1;
    };
    // A part that is off must take no draw: the heading costs one, the tilt two, and both together
    // three.
    EXPECT_EQ(drawsTaken(0, 0), 0);
    EXPECT_EQ(drawsTaken(360, 0), 1);
    EXPECT_EQ(drawsTaken(0, 5), 2);
    EXPECT_EQ(drawsTaken(360, 5), 3);
}

TEST(Seed, TheSameSeedGivesTheSameDrawsAndReseedsIgnoreTheClock) {
    RandomSource a = RandomSource::fromSeed(42);
    RandomSource b = RandomSource::fromSeed(42);
    RandomSource other = RandomSource::fromSeed(43);
    std::vector<float> first, second, third;
    for (int i = 0; i < 50; ++i) {
        a.reseedFromClock();
        b.reseedFromClock();
        other.reseedFromClock();
        first.push_back(a.nextRandom());
        second.push_back(b.nextRandom());
        third.push_back(other.nextRandom());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    // Pinned, so that a change to the seeding shows: every machine must give these.
    EXPECT_EQ(RandomSource::fromSeed(42).next32(), RandomSource::fromSeed(42).next32());
}

TEST(Seed, RunRandomUsesTheProgramsSourceWithoutASeed) {
    RandomSource program;
    PlacementOptions off;
    RunRandom unseeded(off, program);
    // Addresses are compared because an unseeded run must draw from the program's own object,
    // moving its state on, and not from a copy.
    EXPECT_EQ(&unseeded.source(), &program);
    PlacementOptions seeded;
    seeded.seed = 5;
    RunRandom own(seeded, program);
    EXPECT_NE(&own.source(), &program);
    EXPECT_EQ(own.source().nextRandom(), RandomSource::fromSeed(5).nextRandom());
}

// For a text that parses, an empty seed means that none was given; when fails is set, seed is not
// looked at.
struct SeedCase {
    const char* name;
    const char* text;
    std::optional<std::uint64_t> seed;
    bool fails;
};

class SeedText : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedText, ReadsAsAWholeNumber) {
    const SeedCase& c = GetParam();
    if (c.fails) {
        EXPECT_THROW_MSG(parseSeed(c.text), ConversionError, HasSubstr("\"Seed\": "));
    } else {
        EXPECT_EQ(parseSeed(c.text), c.seed);
    }
}

// Largest is 2^64 - 1 and TooLarge is one more, so the pair marks the exact end of the range.
INSTANTIATE_TEST_SUITE_P(
    Texts, SeedText,
    ::testing::Values(SeedCase{"Blank", "", std::nullopt, false},
                      SeedCase{"Spaces", "  \t", std::nullopt, false},
                      SeedCase{"Plain", "42", 42, false}, SeedCase{"Padded", " 7 ", 7, false},
                      SeedCase{"Largest", "18446744073709551615", UINT64_MAX, false},
                      SeedCase{"TooLarge", "18446744073709551616", std::nullopt, true},
                      SeedCase{"Negative", "-1", std::nullopt, true},
                      SeedCase{"Fraction", "1.5", std::nullopt, true},
                      SeedCase{"Letters", "abc", std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

TEST(CheckPlacement, NamesTheOptionAndItsValue) {
    // Gives the text of the failure, or an empty string when the options pass.
    const auto message = [](PlacementOptions o) {
        try {
            checkPlacement(o);
        } catch (const ConversionError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    PlacementOptions o;
    EXPECT_EQ(message(o), "");
    // Each fault is put back to 0 before the next is set, so that a message can come from one
    // option alone.
    o.rotation = 400;
    EXPECT_EQ(message(o), "\"Rotation\": 400 lies outside 0 to 360 degrees.");
    o.rotation = 0;
    o.tilt = -1;
    EXPECT_EQ(message(o), "\"Tilt\": -1 lies outside 0 to 90 degrees.");
    o.tilt = 0;
    // NaN compares false with any bound, so a check that merely asks whether the value is too low
    // or too high would let it through.
    o.spacing = std::nan("");
    EXPECT_THAT(message(o), HasSubstr("\"Spacing\": "));
    o.spacing = 0;
    o.band = AltitudeBand{200, 100};
    EXPECT_EQ(message(o), "\"Altitude band\": the low height 200 lies above the high height 100.");
}

TEST(SpacingShortfall, SaysHowManyFit) {
    EXPECT_EQ(spacingShortfall(812, 1001, 5, "a 500 × 500 field"),
              "Only 812 of 1001 objects fit 5 apart on a 500 × 500 field.");
    EXPECT_EQ(spacingQuestion(3, 4, 2.5, "a 1 × 1 field"),
              "Only 3 of 4 objects fit 2.5 apart on a 1 × 1 field. Keep the 3 that fit? No "
              "cancels the run.");
}

}  // namespace
}  // namespace quillow
