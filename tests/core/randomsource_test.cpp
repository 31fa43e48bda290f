// SPDX-License-Identifier: MIT
#include "core/randomsource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace quillow {
namespace {

// Tests that the random source repeats, spreads and can skip ahead without changing which values
// come out. The draws helper moves the source it is given, so comparing two sources with it also
// leaves both further on. Clocks are injected as functions returning a constant, which makes
// reseeding repeatable. The Pcg32 tests check the jump itself, and the last RandomSource tests
// check that the wrapper's stream, advance and continueFrom agree with plain drawing.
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
    // Both start at the wrong end, so the first draw replaces them.
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const float r = random.nextRandom();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // Among a million uniform draws, about a thousand fall below 0.001, so a miss here means that
    // the range is not filled.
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
    // The set drops repeats, so at least 991 different values are needed and up to nine repeats
    // are let through.
    EXPECT_GT(seen.size(), 990u);
}

// Jumping ahead must land exactly where drawing one value after another does, for short and
// long jumps alike: the parallel runs depend on it.
TEST(Pcg32, AdvanceLandsWhereSteppingDoes) {
    const Pcg32 start = RandomSource().stream();
    Pcg32 stepped = start;
    // The count carries over from one entry to the next, so the list must stay in ascending order:
    // after a larger entry, stepped would already be past a smaller one.
    std::uint64_t done = 0;
    for (const std::uint64_t steps : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 63u, 64u, 65u, 1000u, 4095u,
                                      4096u, 100'003u, 1'000'000u}) {
        while (done < steps) {
            stepped.next32();
            ++done;
        }
        Pcg32 jumped = start;
        jumped.advance(steps);
        ASSERT_EQ(jumped.state(), stepped.state()) << steps << " steps";
        // The value is drawn from a copy, since moving stepped itself would put it one ahead of
        // done.
        EXPECT_EQ(jumped.next32(), Pcg32(stepped).next32()) << steps << " steps";
    }
}

TEST(Pcg32, AdvancesAddUpAndWrapAtTheFullPeriod) {
    const Pcg32 start(0x0123456789abcdefULL);
    // The sum is taken in unsigned 64-bit arithmetic and may wrap: 0xffffffffffffffff + 1 is 0, so
    // the two jumps together must end at the start.
    for (const auto& [a, b] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, 0},
             {1, 2},
             {12345, 678910},
             {1ULL << 40, (1ULL << 40) + 17},
             {0xffffffffffffffffULL, 1},
             {0x8000000000000000ULL, 0x8000000000000000ULL}}) {
        Pcg32 twice = start;
        twice.advance(a);
        twice.advance(b);
        Pcg32 once = start;
        once.advance(a + b);  // modulo 2^64, the period
        EXPECT_EQ(twice, once) << a << " + " << b;
    }
    Pcg32 full = start;
    full.advance(0x8000000000000000ULL);
    // Half the period must not already return to the start, or the check after the second half
    // would prove less than the full period.
    EXPECT_NE(full, start);
    full.advance(0x8000000000000000ULL);
    EXPECT_EQ(full, start);
}

TEST(RandomSource, StreamAndAdvanceMatchDrawing) {
    RandomSource drawn;
    RandomSource skipped;
    // The stream is a copy, so drawing from it leaves skipped at its start, and the advance below
    // has the full 1234 steps to make.
    Pcg32 copy = skipped.stream();
    for (int i = 0; i < 1234; ++i) EXPECT_EQ(copy.nextRandom(), drawn.nextRandom());
    skipped.advance(1234);
    EXPECT_EQ(draws(skipped, 20), draws(drawn, 20));
    // By now skipped is 20 draws past copy, so this also shows that continueFrom replaces the
    // position, even backwards.
    skipped.continueFrom(copy);
    EXPECT_EQ(skipped.stream(), copy);
}

// A long run draws its pieces at once, each from a copy moved on to its first draw.
TEST(RandomSource, AdvanceMovesOnAsThatManyDraws) {
    for (const std::uint64_t steps : {0ull, 1ull, 2ull, 3ull, 4095ull, 4096ull, 1000003ull}) {
        SCOPED_TRACE(steps);
        RandomSource stepped([] { return 7u; });
        stepped.reseedFromClock();
        // The copy is taken after the reseed, so both begin from the same mixed state and differ
        // just in how they move on.
        RandomSource jumped = stepped;
        for (std::uint64_t i = 0; i < steps; ++i) stepped.next32();
        jumped.advance(steps);
        EXPECT_EQ(draws(jumped, 5), draws(stepped, 5));
    }
}

}  // namespace
}  // namespace quillow
