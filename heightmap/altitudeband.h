// SPDX-License-Identifier: MIT
// The altitude band of a map run: which cells of the height map may receive objects.
#pragma once

#include "core/placement.h"
#include "heightmap/heightmap.h"

#include <cstdint>
#include <string>

namespace quillow {

inline bool inBand(const AltitudeBand& band, std::uint8_t height) {
    return height >= band.low && height <= band.high;
}

// The cells of columns 0 to lastX and rows 0 to lastY (each cut to the grid) whose height
// lies in the band; 0 without a grid.
std::int64_t cellsInBand(const HeightMap& map, const AltitudeBand& band, std::int32_t lastX,
                         std::int32_t lastY);
inline std::int64_t cellsInBand(const HeightMap& map, const AltitudeBand& band) {
    return cellsInBand(map, band, map.maxX(), map.maxY());
}

// Whether any of those cells lies in the band: stops at the first, for a run's check.
bool anyCellInBand(const HeightMap& map, const AltitudeBand& band, std::int32_t lastX,
                   std::int32_t lastY);

// "1,234 of 251,001 cells have a height from 10 to 200." for the options dialog.
std::string describeBand(const HeightMap& map, const AltitudeBand& band);
// The failure's message when no cell a run can draw lies in the band.
std::string emptyBandMessage(const AltitudeBand& band);

}  // namespace quillow
