// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillow {

// A grey image of the chance that a candidate is kept: 255 always, 0 never. Row 0 lies at the
// ground's smallest y, as the height map's row 0 does (an image's top row).
class DensityMask {
  public:
    DensityMask() = default;
    // `values` row by row, `width` a row; their count must be width × height.
    DensityMask(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> values);

    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return mValues[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
                       static_cast<std::size_t>(x)];
    }
    // Whether every pixel is 0: such a mask keeps nothing.
    bool keepsNothing() const;

    // The chance from 0 to 1 at pixel (x, y).
    double chanceAt(std::int32_t x, std::int32_t y) const { return at(x, y) / 255.0; }
    // Where pixel (x, y) is kept, for a look that asks for it ahead of its use.
    const std::uint8_t* pixel(std::int32_t x, std::int32_t y) const {
        return mValues.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
               static_cast<std::size_t>(x);
    }
    // The chance at (u, v), each from 0 to 1 across the image, between the pixels' centres
    // (bilinear); beyond the outer centres the edge pixels' values.
    double chanceOver(double u, double v) const;

  private:
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::vector<std::uint8_t> mValues;
};

// `width × height`, with the multiplication sign, as the messages write sizes.
std::string describeSize(std::int64_t width, std::int64_t height);

}  // namespace quillow
