// SPDX-License-Identifier: MIT
// Erosion of a map's heights ("Terrain -> Erode..."), leaving it fine.
//
// Thermal erosion lets what stands steeper than the talus angle slide to its lower
// neighbours, every cell at once from the heights as they stood (so that the thread count
// cannot change a value), and at the end cuts back what still stands steeper than half a
// degree above the talus: no two neighbours are then steeper than that, whatever the count.
// Hydraulic erosion runs droplets of water one after another down the surface, each taking
// up soil where it speeds up and dropping it where it slows, and at its end dropping what it
// still carries: the soil moved is the soil laid down. Droplets run in order because each
// one's path depends on what those before it carved, which is what makes valleys; the seed
// picks where each starts.
#pragma once

#include "heightmap/heightmap.h"

#include <cstdint>
#include <string_view>

namespace quillow {

struct ThermalOptions {
    double talus = 35;  // degrees, with one unit of height a cell
    std::int32_t iterations = 50;
};

struct HydraulicOptions {
    std::int64_t droplets = 50000;
    std::uint64_t seed = 0;
};

namespace erosionlabel {
inline constexpr std::string_view kTalus = "--talus";
inline constexpr std::string_view kIterations = "--iterations";
inline constexpr std::string_view kDroplets = "--droplets";
}  // namespace erosionlabel

// ConversionError naming the option and its value: talus above 0 below 89 degrees,
// iterations 0 to 100000, droplets 0 to 10^9.
void checkThermal(const ThermalOptions& options);
void checkHydraulic(const HydraulicOptions& options);

// Erodes the map; threads: 0 for all the machine has. IndexError without a grid.
void erodeThermal(HeightMap& map, const ThermalOptions& options, unsigned threads = 0);
void erodeHydraulic(HeightMap& map, const HydraulicOptions& options);

// The steepest slope between any two neighbouring cells (diagonals √2 apart), in degrees,
// with the heights as they stand.
double steepestSlope(const HeightMap& map);

// The sum of every cell's height at its precision.
double totalHeight(const HeightMap& map);

}  // namespace quillow
