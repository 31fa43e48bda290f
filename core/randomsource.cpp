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

void Pcg32::advance(std::uint64_t steps) {
    // s -> a s + c applied 2^k times is s -> A s + C, with A and C got by squaring (Brown,
    // "Random number generation with arbitrary strides"); all arithmetic is modulo 2^64.
    std::uint64_t multiplier = kMultiplier;
    std::uint64_t increment = kIncrement;
    std::uint64_t totalMultiplier = 1;
    std::uint64_t totalIncrement = 0;
    for (; steps > 0; steps >>= 1) {
        if (steps & 1u) {
            totalMultiplier *= multiplier;
            totalIncrement = totalIncrement * multiplier + increment;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    mState = totalMultiplier * mState + totalIncrement;
}

RandomSource::RandomSource(Clock clock)
    : mStream(kStartSeed), mClock(clock ? std::move(clock) : Clock(systemClockNanos)) {
    mStream.next32();
}

RandomSource RandomSource::fromSeed(std::uint64_t seed) {
    RandomSource random([] { return std::uint64_t{0}; });
    random.mStream = Pcg32(mix(seed ^ kStartSeed));
    random.mStream.next32();
    return random;
}

void RandomSource::reseedFromClock() {
    mStream = Pcg32(mStream.state() + mix(mClock()));
    mStream.next32();
}

}  // namespace quillow
