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

}  // namespace quillow
