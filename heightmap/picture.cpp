// SPDX-License-Identifier: MIT
#include "heightmap/picture.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/memorybudget.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace quillow {
namespace {

double fieldSize(std::string_view text, std::string_view label) {
    const double value = inField(label, [&] { return toDouble(text); });
    if (value < 0) {
        throw ConversionError(fieldPrefix(label) + quoteForMessage(text) +
                              " is negative; a field size must be 0 or more.");
    }
    return value;
}

std::string fieldsText(std::string_view fieldXText, std::string_view fieldYText) {
    return fieldWithText(MapSizeInputs::kFieldXLabel, fieldXText) + " by " +
           fieldWithText(MapSizeInputs::kFieldYLabel, fieldYText);
}

// For each pixel along one side, the last cell whose point falls into it, or -1. Found
// pixel by pixel, so a side of 2^31 cells costs no more than its pixels.
std::vector<std::int32_t> winners(std::int32_t lastCell, double twipsPerPixel, int pixels) {
    std::vector<std::int32_t> cell(static_cast<std::size_t>(pixels), -1);
    // Non-decreasing in c: the pixel of cell c's point.
    const auto pixelOf = [&](std::int64_t c) {
        return std::floor(static_cast<double>(c) * kTwipsPerCell / twipsPerPixel);
    };
    for (int p = 0; p < pixels; ++p) {
        // The quotient is rounded; settle the last cell with a pixel up to p on the exact test.
        const double estimate = std::floor((p + 1.0) * twipsPerPixel / kTwipsPerCell);
        auto c = static_cast<std::int64_t>(std::min<double>(estimate, lastCell));
        while (c >= 0 && pixelOf(c) > p) --c;
        while (c < lastCell && pixelOf(c + 1) <= p) ++c;
        if (c >= 0 && pixelOf(c) == p)
            cell[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(c);
    }
    return cell;
}

}  // namespace

PictureSize updateMap(const MapSizeInputs& size, HeightMap& map, const MemoryBudget& budget) {
    const std::string_view fieldXText = size.fieldX;
    const std::string_view fieldYText = size.fieldY;
    const double sizeX = fieldSize(fieldXText, MapSizeInputs::kFieldXLabel);
    const double sizeY = fieldSize(fieldYText, MapSizeInputs::kFieldYLabel);
    const std::int32_t maxX =
        inField(MapSizeInputs::kFieldXLabel, [&] { return toInt32(fieldXText); });
    const std::int32_t maxY =
        inField(MapSizeInputs::kFieldYLabel, [&] { return toInt32(fieldYText); });
    const double cells = (static_cast<double>(maxX) + 1) * (static_cast<double>(maxY) + 1);
    // The painted grid that the new one replaces is freed first.
    const MemoryBudget released = budget.releasing(map.residentBytes(), "the old map");
    released.require(cells, fieldsText(fieldXText, fieldYText) + " give a height map of " +
                                std::to_string(static_cast<std::int64_t>(maxX) + 1) + " \xC3\x97 " +
                                std::to_string(static_cast<std::int64_t>(maxY) + 1) +
                                " cells, which");
    map.recreate(maxX, maxY, budget);
    // Both sizes are below 2^31 here, so the single-precision widths are finite; adding 0
    // turns a typed "-0" into a plain 0.
    return {static_cast<float>(sizeX * kTwipsPerCell) + 0.0f,
            static_cast<float>(sizeY * kTwipsPerCell) + 0.0f};
}

std::int64_t lastCellWithin(double twips) {
    if (!(twips >= 0)) return -1;
    const double limit = std::min(twips, 1e18);
    auto last = static_cast<std::int64_t>(std::floor(limit / kTwipsPerCell));
    // The quotient is rounded; settle the last index on the exact products.
    while (static_cast<double>(last + 1) * kTwipsPerCell <= limit) ++last;
    while (last >= 0 && static_cast<double>(last) * kTwipsPerCell > limit) --last;
    return last;
}

void drawHeights(const HeightMap& map, std::span<const std::int32_t> cellOfColumn,
                 std::span<const std::int32_t> cellOfRow, HeightImage& image) {
    // Column by column, so each grid column is read in order; the image is written strided.
    const auto stride = static_cast<std::size_t>(image.width);
    for (int i = 0; i < image.width; ++i) {
        const std::int32_t x = cellOfColumn[static_cast<std::size_t>(i)];
        if (x < 0) continue;
        const std::uint8_t* heights = map.column(x).data();
        std::uint32_t* out = image.pixels.data() + i;
        for (int j = 0; j < image.height; ++j) {
            const std::int32_t y = cellOfRow[static_cast<std::size_t>(j)];
            if (y >= 0) out[static_cast<std::size_t>(j) * stride] = redOf(heights[y]);
        }
    }
}

HeightImage showHeights(const HeightMap& map, PictureSize picture, double twipsPerPixel) {
    if (!(twipsPerPixel > 0) || !std::isfinite(twipsPerPixel))
        throw std::invalid_argument("showHeights: twipsPerPixel must be positive");
    HeightImage image;
    image.twipsPerPixel = twipsPerPixel;
    const std::int64_t lastColumn = lastCellWithin(picture.width);
    const std::int64_t lastRow = lastCellWithin(picture.height);
    if (lastColumn < 0 || lastRow < 0) return image;
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // Columns and rows that the picture shows beyond the grid are skipped.
    const auto lastX = static_cast<std::int32_t>(std::min<std::int64_t>(lastColumn, map.maxX()));
    const auto lastY = static_cast<std::int32_t>(std::min<std::int64_t>(lastRow, map.maxY()));

    const double width = std::floor(static_cast<double>(lastX) * kTwipsPerCell / twipsPerPixel) + 1;
    const double height =
        std::floor(static_cast<double>(lastY) * kTwipsPerCell / twipsPerPixel) + 1;
    requireMemory(width * height * sizeof(std::uint32_t), "An image of the heights of " +
                                                              describeNumber(width) + " \xC3\x97 " +
                                                              describeNumber(height) + " pixels");
    if (width > 0x7fffffff || height > 0x7fffffff)
        throw TooLargeError("An image of the heights would be too wide to show.");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);

    const auto cellOfColumn = winners(lastX, twipsPerPixel, image.width);
    const auto cellOfRow = winners(lastY, twipsPerPixel, image.height);
    drawHeights(map, cellOfColumn, cellOfRow, image);
    return image;
}

}  // namespace quillow
