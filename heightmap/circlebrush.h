// SPDX-License-Identifier: MIT
// The circle brush: a press on the picture stamps a hill centred on the pressed point.
#pragma once

#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quillow {

// peaksFactor when the map window loads.
inline constexpr std::uint8_t kStartPeaksFactor = 1;

// The grey disc a press draws: centred on the press, solid fill and outline both `colour`.
struct BrushDisc {
    float centreX = 0;  // twips
    float centreY = 0;  // twips
    float radius = 0;   // twips as typed, single precision; negative draws nothing
    std::uint8_t grey = 0;

    std::uint32_t colour() const {  // 0xAARRGGBB
        const std::uint32_t g = grey;
        return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
};

// The first steps of a press at (x, y) twips: the disc to draw, or none when the press is
// ignored (altitude text not numeric, above 255 or below -0.5; radius text not numeric).
// Never fails.
std::optional<BrushDisc> brushDisc(const BrushInputs& brush, float x, float y);

// Raises the cells within the brush's radius around the press (Xp, Yp) toward its
// altitude along the profile that peaksFactor shapes, and pulls cells already at
// least as high halfway down to it. Only cells inside the grid and the picture are visited.
// ConversionError or OverflowError from the radius text before any cell changes;
// IndexError without a grid.
void UpCircle(float Xp, float Yp, const BrushInputs& brush, PictureSize picture,
              std::uint8_t peaksFactor, HeightMap& map);

// A whole press: brushDisc, then `drawDisc` with the disc, then UpCircle. Gives the disc,
// or none for an ignored press.
std::optional<BrushDisc> pressPicture(const BrushInputs& brush, float x, float y,
                                      PictureSize picture, std::uint8_t peaksFactor, HeightMap& map,
                                      const std::function<void(const BrushDisc&)>& drawDisc);

// The Euclidean distance of the two cells, rounded half to even. OverflowError when a
// difference does not fit in 32 bits.
std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// peaksFactor after the peaks text became `text`: the text's value rounded half to
// even when it is a number that rounds into 1..255; `current` for any other text that fits
// a byte (empty, letters, 0, values rounding to 0). OverflowError, naming the field, for a
// value outside 0..255.
std::uint8_t peaksFactorFor(std::string_view text, std::uint8_t current);

}  // namespace quillow
