// SPDX-License-Identifier: MIT
#include "heightmap/altitudeband.h"

#include "core/numbers.h"

#include <algorithm>

namespace quillow {

// Counts or looks for the cells of a height map whose height lies in a band, and words the outcome
// for the user. Both searches walk column by column over the same clipped area, but the count
// visits all of it while the yes-or-no question stops at the first hit. Without a grid they give 0
// and false.
std::int64_t cellsInBand(const HeightMap& map, const AltitudeBand& band, std::int32_t lastX,
                         std::int32_t lastY) {
    if (!map.hasGrid()) return 0;
    lastX = std::min(lastX, map.maxX());
    lastY = std::min(lastY, map.maxY());
    // The band as a table of the 256 heights, so a column is counted without a comparison.
    bool qualifies[256];
    for (int h = 0; h < 256; ++h) qualifies[h] = inBand(band, static_cast<std::uint8_t>(h));
    std::int64_t count = 0;
    for (const std::int32_t x : IndexRange(lastX)) {
        const auto column = map.column(x).first(static_cast<std::size_t>(lastY) + 1);
        // A bool adds as 0 or 1: for a band from 10 to 200, the heights 9, 10, 200 and 201 add 2.
        for (const std::uint8_t h : column) count += qualifies[h];
    }
    return count;
}

bool anyCellInBand(const HeightMap& map, const AltitudeBand& band, std::int32_t lastX,
                   std::int32_t lastY) {
    if (!map.hasGrid()) return false;
    lastX = std::min(lastX, map.maxX());
    lastY = std::min(lastY, map.maxY());
    for (const std::int32_t x : IndexRange(lastX)) {
        // lastY is an index, so 4 takes five rows; -1 wraps round to none.
        const auto column = map.column(x).first(static_cast<std::size_t>(lastY) + 1);
        for (const std::uint8_t h : column)
            if (inBand(band, h)) return true;
    }
    return false;
}

std::string describeBand(const HeightMap& map, const AltitudeBand& band) {
    // The maxima are last indexes, so 500 and 500 give 501 * 501 = 251001. Widening comes first to
    // keep the product out of 32 bits.
    const std::int64_t cells =
        map.hasGrid() ? (std::int64_t{map.maxX()} + 1) * (std::int64_t{map.maxY()} + 1) : 0;
    return std::to_string(cellsInBand(map, band)) + " of " + std::to_string(cells) +
           " cells have a height from " + describeNumber(band.low) + " to " +
           describeNumber(band.high) + ".";
}

// Looks at no map; the caller must already know that no cell qualifies.
std::string emptyBandMessage(const AltitudeBand& band) {
    return "\"" + std::string(placementlabel::kBand) + "\": no cell of the height map that an " +
           "object can land in has a height from " + describeNumber(band.low) + " to " +
           describeNumber(band.high) + "; change the band or paint the map.";
}

}  // namespace quillow
