// SPDX-License-Identifier: MIT
// A height map as the rows of a greyscale image: pixel (x, y) is cell (x, y), x to the right
// and y down, one byte of height per pixel.
#pragma once

#include "heightmap/heightmap.h"

#include <cstdint>
#include <functional>

namespace quillow {

// How an image's pixels become heights.
enum class PixelKind {
    Grey8,   // one byte per pixel: the height
    Grey16,  // two bytes (native order): the levels of a fine map (heightmap.h)
    Argb32,  // 0xAARRGGBB per pixel: the luminance of red, green and blue; alpha ignored
};

// A 16-bit grey level scaled to a byte, rounded to nearest: 0 → 0, 65535 → 255.
inline std::uint8_t greyOf16(std::uint16_t level) { return byteOfLevel(level); }

// The luminance of a colour (Rec. 601 weights 0.299, 0.587, 0.114), rounded to nearest; a
// grey (v, v, v) gives v.
inline std::uint8_t luminanceOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint8_t>((299u * red + 587u * green + 114u * blue + 500u) / 1000u);
}

// The pixels of row y, from x = 0, as `kind` lays them out.
using RowSource = std::function<const void*(std::int32_t y)>;
// Where row y's width bytes of heights go, from x = 0.
using RowSink = std::function<std::uint8_t*(std::int32_t y)>;

// A grid of width × height cells from an image's rows, fine for Grey16. IndexError for a size
// below 1 × 1; TooLargeError when the grid does not fit in memory.
HeightMap gridFromRows(std::int32_t width, std::int32_t height, PixelKind kind,
                       const RowSource& row);

// Writes the grid's heights row by row, y = 0 first. IndexError without a grid.
void rowsFromGrid(const HeightMap& map, const RowSink& row);

// Where row y's width 16-bit levels go, from x = 0.
using LevelRowSink = std::function<std::uint16_t*(std::int32_t y)>;
// Writes the grid's levels (heightmap.h; a byte map's are its bytes' levels) row by row.
void levelRowsFromGrid(const HeightMap& map, const LevelRowSink& row);

}  // namespace quillow
