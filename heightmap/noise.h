// SPDX-License-Identifier: MIT
// Fractal gradient noise over a map's cells ("Terrain -> Generate..."), as fine heights.
//
// The same options give the same levels on every machine and with any number of threads: the
// value path is integers only (a 64-bit hash picks each lattice point's gradient, and the
// fractions, the fade curve and the octaves' sums are fixed point). The options' few doubles
// become integers once, by plain IEEE operations (no pow, exp or sin), before any cell is
// worked out.
#pragma once

#include "heightmap/heightmap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

enum class NoiseKind { Fbm, Ridged, Billow };

struct NoiseOptions {
    NoiseKind kind = NoiseKind::Fbm;
    double featureSize = 64;  // cells across the first octave's features
    std::int32_t octaves = 6;
    double persistence = 0.5;  // each octave's amplitude over the one before
    double lacunarity = 2;     // each octave's frequency over the one before
    std::uint64_t seed = 0;
    double low = 0;  // the lowest cell's height
    double high = 255;
};

// The flags' names, used in messages.
namespace noiselabel {
inline constexpr std::string_view kFeatureSize = "--feature-size";
inline constexpr std::string_view kOctaves = "--octaves";
inline constexpr std::string_view kPersistence = "--persistence";
inline constexpr std::string_view kLacunarity = "--lacunarity";
inline constexpr std::string_view kRange = "--range";
}  // namespace noiselabel

// "fbm", "ridged" or "billow"; ConversionError naming --noise for any other.
NoiseKind noiseKindNamed(std::string_view name);
std::string_view noiseKindName(NoiseKind kind);

// ConversionError naming the option and its value when it is outside its range: feature size
// 1 to 2^30 cells, octaves 1 to 16, persistence above 0 up to 1, lacunarity 1 to 16 (and the
// finest octave at most 2^16 cycles a cell), range 0 <= low <= high <= 255.
void checkNoise(const NoiseOptions& options);

// Fills the map with noise, its lowest cell at `low` and its highest at `high` (levels
// rounded), and makes it fine. Threads: 0 for all the machine has. IndexError without a grid;
// checkNoise's failures before any cell changes.
void generateNoise(HeightMap& map, const NoiseOptions& options, unsigned threads = 0);

// A small picture of the noise over a map of cells 0..maxX and 0..maxY: width × height greys,
// row by row, each pixel the cell at its place, the lowest black and the highest white.
// checkNoise's failures.
std::vector<std::uint8_t> noisePreview(const NoiseOptions& options, std::int32_t maxX,
                                       std::int32_t maxY, int width, int height);

// The noise's raw value at one cell, fixed point with 65536 for 1: -65536..65536 (fbm,
// billow) or 0..65536 (ridged). For tests and the preview.
std::int32_t noiseAt(const NoiseOptions& options, std::int64_t x, std::int64_t y);

}  // namespace quillow
