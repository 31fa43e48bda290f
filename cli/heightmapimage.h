// SPDX-License-Identifier: MIT
#pragma once

#include "heightmap/heightmap.h"

#include <string>

namespace quillow::cli {

// The height map of an image file: one cell per pixel, x to the right and y down, 8-bit
// grey as the height. IoError when the file cannot be read, ConversionError when it is no
// image; the map is unchanged then.
void readHeightMapImage(const std::string& path, HeightMap& map);

}  // namespace quillow::cli
