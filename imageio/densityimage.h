// SPDX-License-Identifier: MIT
// Density maps from image files, by the height import's rules: one pixel per cell, x to the
// right and y down, 8-bit grey as it is, 16-bit grey scaled to 0–255, colour by luminance.
#pragma once

#include "core/densitymask.h"

#include <string>

namespace quillow {

// The image's grey levels as a density mask. The height import's failures, naming
// "Density map".
DensityMask importDensityMask(const std::string& path);

}  // namespace quillow
