// SPDX-License-Identifier: MIT
// Painting the density layer with the circle brush, taking a stroke back, the layer's tint
// over the picture, and the layer's part in a map run.
#pragma once

#include "heightmap/cellpatch.h"
#include "heightmap/densitylayer.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quillow {

// The cells a density press at (Xp, Yp) twips sets: those UpCircle would raise for the same
// radius (closer to the centre cell than the radius in cells), inside the grid and the picture.
// The altitude text plays no part. A radius text that is not a number paints nothing, as it
// stamps nothing; ConversionError or OverflowError from the radius text before any cell
// changes; TooLargeError when the layer's memory cannot be had.
void paintDensity(float Xp, float Yp, std::string_view radiusText, PictureSize picture,
                  std::uint8_t value, HeightMap& map);

// The densities a stroke changed, kept to take it back and do it again.
class DensityPatch {
  public:
    // Runs `edit`, which may change the layer's cells inside `box` only, and keeps the box's
    // old values; empty when nothing changed. TooLargeError before `edit` when they do not fit.
    static DensityPatch record(DensityLayer& layer, CellBox box, const std::function<void()>& edit);
    // Exchanges the kept values with the layer's: undoes the stroke, or does it again.
    void swap(DensityLayer& layer);

    bool empty() const { return mValues.empty(); }
    CellBox box() const { return mBox; }
    std::size_t bytes() const { return mValues.capacity() + sizeof(*this); }

  private:
    CellBox mBox;
    std::vector<std::uint8_t> mValues;  // column by column over the box
};

// The tint that shows a cell's density over the heights: clear at 255, a deepening blue
// toward 0, as 0xAARRGGBB premultiplied.
std::uint32_t densityTint(std::uint8_t density);
// The tints of the cells of `box` (inside the layer), row by row from box.y0, `stride` pixels
// from one row to the next.
void tintDensity(const DensityLayer& layer, CellBox box, std::uint32_t* pixels, std::size_t stride);

// The density mask a map run takes: `image` (Options → Density Map) where nothing is
// painted; the painted layer where no image is given; both multiplied, cell by cell, where
// both are (an image of another size is left for the run to refuse).
std::shared_ptr<const DensityMask> withPaintedDensity(std::shared_ptr<const DensityMask> image,
                                                      const DensityLayer& layer);

}  // namespace quillow
