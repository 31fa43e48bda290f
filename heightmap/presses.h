// SPDX-License-Identifier: MIT
// Presses on the picture given by cell instead of by pointer, for scripts.
#pragma once

#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"

#include <cstdint>
#include <span>
#include <string>

namespace quillow {

// A press on the point of cell (cellX, cellY), at (10 cellX, 10 cellY) twips, with the
// brush's two texts as their boxes would hold them: the altitude and the radius in twips.
struct CellPress {
    std::int32_t cellX = 0;
    std::int32_t cellY = 0;
    BrushInputs brush;
};

// The press position of a cell's point in twips, in the single precision a press has.
float pressTwips(std::int32_t cell);

// Stamps each press in order, exactly as a press on the picture at that point would: an
// ignored press (an altitude or radius the picture would not draw) changes nothing, and a
// failing one throws what the picture would show, naming the press, with the presses before
// it applied.
void applyPresses(std::span<const CellPress> presses, PictureSize picture, std::uint8_t peaksFactor,
                  HeightMap& map);

}  // namespace quillow
