// SPDX-License-Identifier: MIT
// The density layer painted beside a map's heights: per cell the chance, 0 to 255, that a run
// keeps a candidate there. A new layer is 255 everywhere and holds no memory until a cell is
// painted below that.
#pragma once

#include "core/densitymask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow {

class DensityLayer {
  public:
    // No cells (a map without a grid).
    DensityLayer() = default;
    // Cells x in 0..maxX and y in 0..maxY, all 255.
    DensityLayer(std::int32_t maxX, std::int32_t maxY);

    std::int64_t columns() const { return mColumns; }
    std::int64_t rows() const { return mRows; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < mColumns && y < mRows;
    }
    // 255 outside the layer and where nothing was painted.
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        if (mValues.empty() || !contains(x, y)) return 255;
        return mValues[offset(x, y)];
    }
    // Nothing outside the layer. The layer's memory is taken at the first value below 255:
    // TooLargeError then when it does not fit, the layer unchanged.
    void set(std::int32_t x, std::int32_t y, std::uint8_t value);

    // Whether a cell is below 255: only then does the layer thin a run.
    bool isPainted() const { return mThinned > 0; }
    // The cells below 255.
    std::uint64_t thinnedCells() const { return mThinned; }
    // The memory the layer holds.
    std::size_t bytes() const { return mValues.capacity(); }

    // The layer as a run's density mask, one pixel per cell (row 0 the cells of y = 0).
    // TooLargeError when it does not fit in memory.
    DensityMask mask() const;
    // Every cell from the mask's pixel; the mask must have one pixel per cell. TooLargeError
    // when the layer's memory cannot be had; the layer then stays as it was.
    void assign(const DensityMask& mask);

  private:
    std::size_t offset(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(mRows) +
               static_cast<std::size_t>(y);
    }
    void allocate();

    std::int64_t mColumns = 0;
    std::int64_t mRows = 0;
    std::uint64_t mThinned = 0;
    std::vector<std::uint8_t> mValues;  // column by column as the heights; empty: all 255
};

}  // namespace quillow
