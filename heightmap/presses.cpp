// SPDX-License-Identifier: MIT
#include "heightmap/presses.h"

#include "core/failure.h"
#include "heightmap/circlebrush.h"

namespace quillow {

// The product is formed in double and rounded to float once, so a large cell number keeps as much
// precision as a float can give; cell 3 gives 30.
float pressTwips(std::int32_t cell) {
    return static_cast<float>(static_cast<double>(cell) * kTwipsPerCell);
}

void applyPresses(std::span<const CellPress> presses, PictureSize picture, std::uint8_t peaksFactor,
                  HeightMap& map) {
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const CellPress& press = presses[i];
        // The message counts presses from 1, so index 0 is reported as press 1.
        inField("press " + std::to_string(i + 1) + " at cell (" + std::to_string(press.cellX) +
                    ", " + std::to_string(press.cellY) + ")",
                [&] {
                    pressPicture(press.brush, pressTwips(press.cellX), pressTwips(press.cellY),
                                 picture, peaksFactor, map, {});
                });
    }
}

}  // namespace quillow
