// SPDX-License-Identifier: MIT
#include "core/randomsource.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quillow {
namespace {

std::vector<float> draws(RandomSource& random, int n) {
    std::vector<float> values;
    for (int i = 0; i < n; ++i) values.push_back(random.nextRandom());
    return values;
}

TEST(RandomSource, EveryStartRepeatsTheSameValues) {
    RandomSource a;
    RandomSource b;
    EXPECT_EQ(draws(a, 100), draws(b, 100));
}

TEST(RandomSource, ValuesStayBelowOne) {
    RandomSource random;
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const float r = random.nextRandom();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(RandomSource, ReseedWithAnInjectedClockIsDeterministic) {
    RandomSource a([] { return 42u; });
    RandomSource b([] { return 42u; });
    a.reseedFromClock();
    b.reseedFromClock();
    EXPECT_EQ(draws(a, 10), draws(b, 10));
}

TEST(RandomSource, ReseedMixesTheClockIntoTheState) {
    RandomSource plain;
    RandomSource reseeded([] { return 1u; });
    reseeded.reseedFromClock();
    EXPECT_NE(draws(plain, 10), draws(reseeded, 10));

    RandomSource early([] { return 1000u; });
    RandomSource late([] { return 1001u; });
    early.reseedFromClock();
    late.reseedFromClock();
    EXPECT_NE(early.nextRandom(), late.nextRandom());
}

// A fast run reseeds many times within one clock tick; the draws must still spread.
TEST(RandomSource, ReseedsWithinOneTickStillDiffer) {
    RandomSource random([] { return 123456789u; });
    std::set<float> seen;
    for (int i = 0; i < 1000; ++i) {
        random.reseedFromClock();
        seen.insert(random.nextRandom());
    }
    EXPECT_GT(seen.size(), 990u);
}

// A long run draws its pieces at once, each from a copy moved on to its first draw.
TEST(RandomSource, AdvanceMovesOnAsThatManyDraws) {
    for (const std::uint64_t steps : {0ull, 1ull, 2ull, 3ull, 4095ull, 4096ull, 1000003ull}) {
        SCOPED_TRACE(steps);
        RandomSource stepped([] { return 7u; });
        stepped.reseedFromClock();
        RandomSource jumped = stepped;
        for (std::uint64_t i = 0; i < steps; ++i) stepped.next32();
        jumped.advance(steps);
        EXPECT_EQ(draws(jumped, 5), draws(stepped, 5));
    }
}

}  // namespace
}  // namespace quillow
