// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

namespace quillow {

// One position in the PCG32 (XSH-RR) sequence. Cheap to copy, so that each thread of a long
// run can draw its share of the values from a copy moved ahead to where that share starts.
class Pcg32 {
  public:
    explicit constexpr Pcg32(std::uint64_t state) : mState(state) {}

    // Uniform in [0, 1), never 1: 24 random bits times 2^-24.
    float nextRandom() { return static_cast<float>(next32() >> 8) * 0x1p-24f; }

    std::uint32_t next32() {
        const std::uint64_t old = mState;
        mState = old * kMultiplier + kIncrement;
        return output(old);
    }

    // The value nextRandom gives after `skip` other draws, without drawing: a look ahead.
    float peekRandom(unsigned skip) const {
        std::uint64_t state = mState;
        for (unsigned i = 0; i < skip; ++i) state = state * kMultiplier + kIncrement;
        return static_cast<float>(output(state) >> 8) * 0x1p-24f;
    }

    // Moves on as `steps` calls of next32 would, in O(log steps).
    void advance(std::uint64_t steps);

    std::uint64_t state() const { return mState; }
    friend bool operator==(const Pcg32&, const Pcg32&) = default;

  private:
    static std::uint32_t output(std::uint64_t old) {
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

    std::uint64_t mState;
};

// The program's one source of random numbers: PCG32, started from a fixed seed so that a
// program start which never reseeds repeats its values.
class RandomSource {
  public:
    using Clock = std::function<std::uint64_t()>;

    // `clock` gives the reading that `reseedFromClock` mixes in; the default is the system
    // clock in nanoseconds.
    explicit RandomSource(Clock clock = {});

    // A source whose every value follows from `seed` alone: its reseeds mix in a fixed
    // reading instead of the clock's, so name picks repeat too.
    static RandomSource fromSeed(std::uint64_t seed);

    // Uniform in [0, 1), never 1: 24 random bits times 2^-24.
    float nextRandom() { return mStream.nextRandom(); }
    std::uint32_t next32() { return mStream.next32(); }

    // The value nextRandom gives after `skip` other draws, without drawing: a look ahead.
    float peekRandom(unsigned skip) const { return mStream.peekRandom(skip); }

    // Mixes the clock's reading into the state. Two reseeds within one clock tick still give
    // different following values, since the state itself moves on between them.
    void reseedFromClock();

    // The values from here on; drawing from the copy leaves this source where it is.
    Pcg32 stream() const { return mStream; }
    // Goes on from `stream`, as if its values had been drawn from here.
    void continueFrom(Pcg32 stream) { mStream = stream; }
    // Moves on as `steps` calls of next32 would, in a time that grows with log(steps): a
    // long run's pieces can then be drawn at once, each from where its draws begin.
    void advance(std::uint64_t steps) { mStream.advance(steps); }

  private:
    static constexpr std::uint64_t kStartSeed = 0x853c49e6748fea9bULL;

    Pcg32 mStream;
    Clock mClock;
};

}  // namespace quillow
