// SPDX-License-Identifier: MIT
#include "core/spacinggrid.h"

#include <algorithm>
#include <cmath>

namespace quillow {

SpacingGrid::SpacingGrid(double x0, double y0, double x1, double y1, double spacing,
                         std::size_t capacity)
    : mMinX(std::min(x0, x1)), mMinY(std::min(y0, y1)), mSpacingSquared(spacing * spacing) {
    const double width = std::max(std::fabs(x1 - x0), spacing);
    const double height = std::max(std::fabs(y1 - y0), spacing);
    // Cells no narrower than the spacing, so that a position's neighbours lie in the nine
    // cells around it; wider when the spacing would give more cells than positions.
    const double cells = 2.0 * static_cast<double>(std::max<std::size_t>(capacity, 1)) + 16;
    mCell = std::max(spacing, std::sqrt(width * height / cells));
    if (!(mCell > 0) || !std::isfinite(mCell)) mCell = 1;
    mColumns = std::clamp<std::int64_t>(static_cast<std::int64_t>(width / mCell) + 1, 1,
                                        static_cast<std::int64_t>(cells));
    mRows = std::clamp<std::int64_t>(static_cast<std::int64_t>(height / mCell) + 1, 1,
                                     static_cast<std::int64_t>(cells) / mColumns + 1);
    mFirst.assign(static_cast<std::size_t>(mColumns * mRows), -1);
    mPoints.reserve(capacity);
}

std::int64_t SpacingGrid::column(double x) const {
    const double c = std::floor((x - mMinX) / mCell);
    return std::clamp<std::int64_t>(
        std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -1.0, 9e18)) : 0, 0,
        mColumns - 1);
}

std::int64_t SpacingGrid::row(double y) const {
    const double r = std::floor((y - mMinY) / mCell);
    return std::clamp<std::int64_t>(
        std::isfinite(r) ? static_cast<std::int64_t>(std::clamp(r, -1.0, 9e18)) : 0, 0, mRows - 1);
}

std::size_t SpacingGrid::cellOf(double x, double y) const {
    return static_cast<std::size_t>(row(y) * mColumns + column(x));
}

bool SpacingGrid::isClear(double x, double y) const {
    const std::int64_t c = column(x);
    const std::int64_t r = row(y);
    for (std::int64_t rr = std::max<std::int64_t>(r - 1, 0); rr <= std::min(r + 1, mRows - 1);
         ++rr) {
        for (std::int64_t cc = std::max<std::int64_t>(c - 1, 0);
             cc <= std::min(c + 1, mColumns - 1); ++cc) {
            for (std::int32_t i = mFirst[static_cast<std::size_t>(rr * mColumns + cc)]; i >= 0;
                 i = mPoints[static_cast<std::size_t>(i)].next) {
                const Point& p = mPoints[static_cast<std::size_t>(i)];
                const double dx = p.x - x;
                const double dy = p.y - y;
                if (dx * dx + dy * dy < mSpacingSquared) return false;
            }
        }
    }
    return true;
}

void SpacingGrid::add(double x, double y) {
    const std::size_t cell = cellOf(x, y);
    mPoints.push_back({x, y, mFirst[cell]});
    mFirst[cell] = static_cast<std::int32_t>(mPoints.size() - 1);
}

}  // namespace quillow
