// SPDX-License-Identifier: MIT
// Density maps from image files, by the height import's rules: one pixel per cell, x to the
// right and y down, 8-bit grey as it is, 16-bit grey scaled to 0–255, colour by luminance.
#pragma once

#include "core/densitymask.h"
#include "heightmap/densitylayer.h"
#include "heightmap/heightmap.h"

#include <string>

namespace quillow {

// The image's grey levels as a density mask. The height import's failures, naming
// "Density map".
DensityMask importDensityMask(const std::string& path);

// "Import Density Map…": the image as a density layer for `map`, read as importDensityMask
// reads it. IndexError without a grid; ConversionError naming the size it must have when the
// image has not one pixel per cell; importDensityMask's failures.
DensityLayer importDensityLayer(const std::string& path, const HeightMap& map);

// "Export Density Map…": the layer as an 8-bit grey PNG, one pixel per cell, whole or not at
// all. IoError naming the path when it cannot be written; TooLargeError when the image does
// not fit in memory.
std::string encodeDensityLayer(const DensityLayer& layer);
void exportDensityLayer(const DensityLayer& layer, const std::string& path);

}  // namespace quillow
