// SPDX-License-Identifier: MIT
// The map window's picture in twips and cells: "Update Map" and "Show Heights".
#pragma once

#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillow {

inline constexpr int kTwipsPerCell = 10;
inline constexpr double kTwipsPerInch = 1440;

// The twips one screen pixel covers: 15 at 96 dots per inch.
inline double twipsPerPixel(double dotsPerInch) { return kTwipsPerInch / dotsPerInch; }

// The picture's overall width and height in twips. The window keeps this as "Update Map" gave
// it and hands it to every later action, rather than reading it back from whole pixels.
struct PictureSize {
    float width = 0;
    float height = 0;
};

// "Update Map": the picture's new size from the field size texts (value × 10 twips,
// fraction kept) and a fresh all-zero grid up to their values rounded half to even. Checks
// everything before it changes anything: on a failure the grid is untouched and the caller
// leaves the picture as it was. ConversionError for a text that is not a number or is
// negative, OverflowError beyond 32 bits, TooLargeError when the grid would not fit in
// `budget` and the memory the old grid gives back.
PictureSize updateMap(const MapSizeInputs& size, HeightMap& map,
                      const MemoryBudget& budget = MemoryBudget::freeNow());

// The heights in red, as pixels to lay over the picture's drawing area from its top-left
// corner. Pixel (i, j) covers the twips i × twipsPerPixel up to (i + 1) × twipsPerPixel
// across and likewise down; the point of cell (x, y), at twips (10x, 10y), falls into the
// pixel that holds it, and where several do the highest x, then the highest y, wins.
// Pixels that no point falls into have alpha 0 and must leave what is beneath them.
struct HeightImage {
    int width = 0;   // pixels
    int height = 0;  // pixels
    double twipsPerPixel = 15;
    // Row by row from the top, 0xAARRGGBB as QImage::Format_ARGB32 (or its premultiplied
    // form, which has the same values here) holds them: 0xFFhh0000 or 0.
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline constexpr std::uint32_t kOpaque = 0xFF000000u;
inline std::uint32_t redOf(std::uint8_t height) {
    return kOpaque | (static_cast<std::uint32_t>(height) << 16);
}

// Pixel (i, j) of `image`, already sized, made the red of cell (cellOfColumn[i],
// cellOfRow[j]); left as it is where either is -1.
void drawHeights(const HeightMap& map, std::span<const std::int32_t> cellOfColumn,
                 std::span<const std::int32_t> cellOfRow, HeightImage& image);

// "Show Heights": the points of columns 0..W/10 and rows 0..H/10 of the picture, W and H
// its size in twips, skipping those beyond the grid. The image is just large enough for the
// points drawn (0 × 0 when none is). IndexError when a point is due and there is no grid;
// TooLargeError when the image would not fit in memory. `twipsPerPixel` must be positive.
HeightImage showHeights(const HeightMap& map, PictureSize picture, double twipsPerPixel);

// The last cell index whose point 10 × index lies within `twips` (-1 when none does).
std::int64_t lastCellWithin(double twips);

}  // namespace quillow
