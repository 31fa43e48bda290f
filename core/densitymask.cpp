// SPDX-License-Identifier: MIT
#include "core/densitymask.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace quillow {

// Holds a grid of chances as bytes and samples it between pixel centres. The constructor throws
// unless the values fill the grid exactly, which the unchecked indexing in at() relies on.
DensityMask::DensityMask(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> values)
    : mWidth(width), mHeight(height), mValues(std::move(values)) {
    if (width < 1 || height < 1 ||
        mValues.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("DensityMask: the values do not fill width × height");
}

bool DensityMask::keepsNothing() const {
    // A mask built by default has no values and so counts as keeping nothing.
    return std::all_of(mValues.begin(), mValues.end(), [](std::uint8_t v) { return v == 0; });
}

double DensityMask::chanceOver(double u, double v) const {
    const auto locate = [](double t, std::int32_t size) {
        // Pixel i has its centre at (i + 0.5) / size, hence the half taken off. With 4 pixels, t =
        // 0.5 gives p = 1.5, halfway between pixels 1 and 2; t = 0 gives -0.5, clamped to pixel 0.
        const double p = std::clamp(t * size - 0.5, 0.0, static_cast<double>(size - 1));
        const auto i = std::min(static_cast<std::int32_t>(p), size - 1);
        const std::int32_t next = std::min(i + 1, size - 1);
        return std::tuple{i, next, p - i};
    };
    if (!std::isfinite(u) || !std::isfinite(v)) return 0;
    const auto [x0, x1, s] = locate(u, mWidth);
    const auto [y0, y1, t] = locate(v, mHeight);
    const double top = at(x0, y0) + s * (at(x1, y0) - at(x0, y0));
    const double bottom = at(x0, y1) + s * (at(x1, y1) - at(x0, y1));
    return (top + t * (bottom - top)) / 255.0;
}

std::string describeSize(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " \xC3\x97 " + std::to_string(height);
}

}  // namespace quillow
