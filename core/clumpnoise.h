// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace quillow {

// Groves: a smooth noise over the ground whose features are about `size` units across,
// turned into a chance that a candidate is kept. Fractal value noise of three octaves from a
// 32-bit seed, so the same seed gives the same groves on every machine; the noise's upper
// range holds the groves and a narrow band below it their edges. `contrast` 0 keeps every
// candidate, 1 keeps none between the groves.
class ClumpNoise {
  public:
    ClumpNoise(std::uint32_t seed, double size, double contrast);

    // The noise at (x, y), from 0 to 1.
    double noiseAt(double x, double y) const;
    // The chance from 0 to 1 that a candidate at (x, y) is kept.
    double chanceAt(double x, double y) const;

  private:
    double octave(double x, double y, std::uint32_t salt) const;

    std::uint32_t mSeed;
    double mInverseSize;
    double mContrast;
};

}  // namespace quillow
