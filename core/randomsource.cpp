// SPDX-License-Identifier: MIT
#include "core/randomsource.h"

#include <chrono>

namespace quillow {
namespace {

std::uint64_t systemClockNanos() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// SplitMix64's finaliser: spreads a clock reading that changes only in its low bits over
// the whole state.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

RandomSource::RandomSource(Clock clock)
    : mState(kStartSeed), mClock(clock ? std::move(clock) : Clock(systemClockNanos)) {
    next32();
}

RandomSource RandomSource::fromSeed(std::uint64_t seed) {
    RandomSource random([] { return std::uint64_t{0}; });
    random.mState = mix(seed ^ kStartSeed);
    random.next32();
    return random;
}

void RandomSource::reseedFromClock() {
    mState += mix(mClock());
    next32();
}

void RandomSource::advance(std::uint64_t steps) {
    // The generator's step is state * a + c; n steps are state * A + C, built from the
    // squares of the step (F. Brown, "Random number generation with arbitrary strides").
    std::uint64_t multiplier = 1;
    std::uint64_t increment = 0;
    std::uint64_t stepMultiplier = kMultiplier;
    std::uint64_t stepIncrement = kIncrement;
    for (; steps > 0; steps >>= 1) {
        if (steps & 1u) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = (stepMultiplier + 1) * stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    mState = mState * multiplier + increment;
}

}  // namespace quillow
