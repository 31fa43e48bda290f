// SPDX-License-Identifier: MIT
#include "heightmap/heightview.h"

#include "core/failure.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace quillow {
namespace {

// Works out which cell each pixel of a window onto the heights shows, so that a part can be drawn
// without making the whole image. lastCells limits the cells to those within both picture and
// grid, and -1 there means that no point is drawn. pixelOf takes a cell to its pixel, and
// winnersIn turns that round for one axis at a time. showHeightsPart passes the resulting column
// and row lists to drawHeights, while heightsExtent applies the same pixelOf to the last cells.
struct LastCells {
    std::int64_t x = -1;
    std::int64_t y = -1;
};

LastCells lastCells(const HeightMap& map, PictureSize picture) {
    const std::int64_t lastColumn = lastCellWithin(picture.width);
    const std::int64_t lastRow = lastCellWithin(picture.height);
    // Tested before the grid, so a picture too small for any point gives an empty result even when
    // there is no map.
    if (lastColumn < 0 || lastRow < 0) return {};
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    return {std::min<std::int64_t>(lastColumn, map.maxX()),
            std::min<std::int64_t>(lastRow, map.maxY())};
}

// The pixel a cell's point falls into, worked out as the whole image does.
double pixelOf(std::int64_t cell, double twipsPerPixel) {
    return std::floor(static_cast<double>(cell) * kTwipsPerCell / twipsPerPixel);
}

// For each of `count` pixels from `first`, the last cell up to `lastCell` whose point falls
// into it, or -1.
std::vector<std::int32_t> winnersIn(std::int64_t lastCell, double twipsPerPixel, int first,
                                    int count) {
    std::vector<std::int32_t> cell(static_cast<std::size_t>(std::max(count, 0)), -1);
    if (lastCell < 0 || count <= 0) return cell;
    // A margin of cells either side covers the rounding of the division.
    const double perCell = static_cast<double>(kTwipsPerCell) / twipsPerPixel;
    const auto from =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(first / perCell)) - 2);
    const auto to = std::min<std::int64_t>(
        lastCell,
        static_cast<std::int64_t>(std::ceil((static_cast<double>(first) + count) / perCell)) + 2);
    // Cells go upwards, so a later one replaces an earlier one in the same pixel. At 10 twips a
    // cell and 15 a pixel, cells 0 and 1 both fall into pixel 0, and cell 1 stays.
    for (std::int64_t c = from; c <= to; ++c) {
        const double p = pixelOf(c, twipsPerPixel) - first;
        // Drops the margin cells that fall outside the window, which would otherwise index past
        // the list.
        if (p >= 0 && p < count) cell[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(c);
    }
    return cell;
}

}  // namespace

PixelExtent heightsExtent(const HeightMap& map, PictureSize picture, double twipsPerPixel) {
    const LastCells last = lastCells(map, picture);
    if (last.x < 0 || last.y < 0) return {};
    const double width = pixelOf(last.x, twipsPerPixel) + 1;
    const double height = pixelOf(last.y, twipsPerPixel) + 1;
    // Compared as doubles, because converting a value too large for int is undefined.
    if (width > 0x7fffffff || height > 0x7fffffff)
        throw TooLargeError("An image of the heights would be too wide to show.");
    return {static_cast<int>(width), static_cast<int>(height)};
}

HeightImage showHeightsPart(const HeightMap& map, PictureSize picture, double twipsPerPixel,
                            int left, int top, int width, int height) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(twipsPerPixel > 0) || !std::isfinite(twipsPerPixel))
        throw std::invalid_argument("showHeightsPart: twipsPerPixel must be positive");
    HeightImage image;
    image.twipsPerPixel = twipsPerPixel;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    // Comes after the pixels are sized, so the early return still gives a zeroed image of the size
    // asked for.
    const LastCells last = lastCells(map, picture);
    if (last.x < 0 || last.y < 0 || image.pixels.empty()) return image;

    const auto cellOfColumn = winnersIn(last.x, twipsPerPixel, left, image.width);
    const auto cellOfRow = winnersIn(last.y, twipsPerPixel, top, image.height);
    drawHeights(map, cellOfColumn, cellOfRow, image);
    return image;
}

}  // namespace quillow
