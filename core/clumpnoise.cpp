// SPDX-License-Identifier: MIT
#include "core/clumpnoise.h"

#include <cmath>

namespace quillow {
namespace {

// A lattice point's value from 0 to 1: a 32-bit mix of its indices and the seed, the same on
// every machine.
double latticeValue(std::int64_t i, std::int64_t j, std::uint32_t seed) {
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(i) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(j) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h >> 8) * 0x1p-24;
}

double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The noise's middle range, which turns into the groves' edges.
constexpr double kEdgeLow = 0.56;
constexpr double kEdgeHigh = 0.64;

}  // namespace

ClumpNoise::ClumpNoise(std::uint32_t seed, double size, double contrast)
    : mSeed(seed), mInverseSize(1.0 / size), mContrast(contrast) {}

double ClumpNoise::octave(double x, double y, std::uint32_t salt) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto i = static_cast<std::int64_t>(fx);
    const auto j = static_cast<std::int64_t>(fy);
    const double s = fade(x - fx);
    const double t = fade(y - fy);
    const std::uint32_t seed = mSeed + salt * 0x632BE5ABu;
    const double a = latticeValue(i, j, seed);
    const double b = latticeValue(i + 1, j, seed);
    const double c = latticeValue(i, j + 1, seed);
    const double d = latticeValue(i + 1, j + 1, seed);
    const double low = a + s * (b - a);
    const double high = c + s * (d - c);
    return low + t * (high - low);
}

double ClumpNoise::noiseAt(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // Lattice indices beyond 2^52 would lose the fraction: the ground wraps there.
    double u = x * mInverseSize;
    double v = y * mInverseSize;
    if (!(std::fabs(u) < 0x1p40)) u = std::isfinite(u) ? std::fmod(u, 0x1p40) : 0;
    if (!(std::fabs(v) < 0x1p40)) v = std::isfinite(v) ? std::fmod(v, 0x1p40) : 0;
    // Octaves of half the size and half the weight; the sum is scaled back to 0 to 1.
    return (octave(u, v, 0) * 4 + octave(u * 2 + 17.3, v * 2 + 5.1, 1) * 2 +
            octave(u * 4 + 3.7, v * 4 + 29.9, 2)) /
           7.0;
}

double ClumpNoise::chanceAt(double x, double y) const {
    const double n = noiseAt(x, y);
    double grove = (n - kEdgeLow) / (kEdgeHigh - kEdgeLow);
    grove = grove <= 0 ? 0 : grove >= 1 ? 1 : grove * grove * (3 - 2 * grove);
    return 1 - mContrast + mContrast * grove;
}

}  // namespace quillow
