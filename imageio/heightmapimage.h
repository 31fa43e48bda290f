// SPDX-License-Identifier: MIT
// Height maps to and from image files, without a window or a display: one pixel per cell, x
// to the right and y down. Both the map window and the command line read and write through
// these two functions.
#pragma once

#include "heightmap/heightmap.h"

#include <string>
#include <string_view>

class QImage;

namespace quillow {

// What the pixels of an imported image were, and so how they became heights.
enum class ImageSource {
    Grey8,   // 8-bit grey: each level is the height
    Grey16,  // 16-bit grey: a fine map, each level kept (heightmap.h)
    Colour,  // anything else (colour, palette, grey with transparency): the luminance
};

struct ImportedHeightMap {
    HeightMap map;  // maxX = width - 1, maxY = height - 1
    ImageSource source = ImageSource::Grey8;
};

// Reads a PNG or any other image Qt reads. IoError naming the path when the file cannot be
// read; ConversionError when it is not an image, or is cut short or broken; TooLargeError when
// the image or its grid would not fit in memory.
ImportedHeightMap importHeightMap(const std::string& path);

// What an import did, for the user: the size and how the pixels were read.
std::string describeImport(const ImportedHeightMap& imported, const std::string& path);

// The grid as PNG bytes: 8-bit grey for a byte map, 16-bit grey (its levels) for a fine one.
// IndexError without a grid, TooLargeError when the image would not fit in memory.
std::string encodeHeightMap(const HeightMap& map);

// The image as PNG bytes, its memory given back; TooLargeError naming `what` ("the height
// map") when it cannot be encoded.
std::string encodePng(QImage&& image, std::string_view what);

// Writes encodeHeightMap's PNG, whole or not at all. IoError naming the path when it cannot
// be written; encodeHeightMap's failures.
void exportHeightMap(const HeightMap& map, const std::string& path);

}  // namespace quillow
