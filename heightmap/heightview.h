// SPDX-License-Identifier: MIT
// "Show Heights" one part at a time, for pictures far larger than one image can hold.
#pragma once

#include "heightmap/heightmap.h"
#include "heightmap/picture.h"

namespace quillow {

// The pixels showHeights(map, picture, twipsPerPixel) gives, of the window `width` × `height`
// pixels from (left, top): pixel (i, j) of the part is pixel (left + i, top + j) of the whole
// image, 0 beyond it. IndexError when a point is due and there is no grid. `twipsPerPixel`
// must be positive.
HeightImage showHeightsPart(const HeightMap& map, PictureSize picture, double twipsPerPixel,
                            int left, int top, int width, int height);

// The size in pixels of the whole image showHeights would give (0 × 0 when no point is drawn).
struct PixelExtent {
    int width = 0;
    int height = 0;
};
PixelExtent heightsExtent(const HeightMap& map, PictureSize picture, double twipsPerPixel);

}  // namespace quillow
