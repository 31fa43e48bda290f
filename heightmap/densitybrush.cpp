// SPDX-License-Identifier: MIT
#include "heightmap/densitybrush.h"

#include "core/failure.h"
#include "core/memorybudget.h"
#include "core/numbers.h"
#include "heightmap/circlebrush.h"

#include <algorithm>

namespace quillow {

// Paints one density into the cells of a circle, keeps a stroke so that it can be taken back, and
// turns the layer into an overlay and into the mask for a run. Painting goes cell by cell through
// DensityLayer::set, which keeps the layer's own count of thinned cells right. DensityPatch walks
// its box column by column in record and swap alike, so a running index is enough to match a kept
// value with its cell.
void paintDensity(float Xp, float Yp, std::string_view radiusText, PictureSize picture,
                  std::uint8_t value, HeightMap& map) {
    if (!isNumeric(radiusText)) return;
    const std::int32_t cx = roundToInt32(Xp) / kTwipsPerCell;
    const std::int32_t cy = roundToInt32(Yp) / kTwipsPerCell;
    const std::int32_t r =
        inField(BrushInputs::kRadiusLabel, [&] { return toInt32(radiusText); }) / kTwipsPerCell;
    // A radius below one cell has become 0 by now and ends the press quietly, even on a map
    // without a grid.
    if (r <= 0) return;
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const CellBox box = pressBox(Xp, Yp, radiusText, picture, map);
    DensityLayer& layer = map.density();
    for (std::int32_t x = box.x0; !box.empty() && x <= box.x1; ++x)
        for (std::int32_t y = box.y0; y <= box.y1; ++y)
            if (distance(x, y, cx, cy) < r) layer.set(x, y, value);
}

DensityPatch DensityPatch::record(DensityLayer& layer, CellBox box,
                                  const std::function<void()>& edit) {
    DensityPatch patch;
    if (box.empty()) {
        // The edit still runs for an empty box; the patch then stays empty and its swap does
        // nothing.
        edit();
        return patch;
    }
    requireMemory(static_cast<double>(box.cells()), "Keeping a density stroke for undo");
    patch.mBox = box;
    patch.mValues.reserve(static_cast<std::size_t>(box.cells()));
    for (std::int32_t x = box.x0; x <= box.x1; ++x)
        for (std::int32_t y = box.y0; y <= box.y1; ++y) patch.mValues.push_back(layer.at(x, y));
    edit();
    std::size_t k = 0;
    bool changed = false;
    for (std::int32_t x = box.x0; x <= box.x1 && !changed; ++x)
        for (std::int32_t y = box.y0; y <= box.y1; ++y)
            if (layer.at(x, y) != patch.mValues[k++]) {
                changed = true;
                break;
            }
    // An unchanged box gives up its copy, so empty() tells a stroke without effect from a real
    // one.
    if (!changed) return {};
    return patch;
}

void DensityPatch::swap(DensityLayer& layer) {
    std::size_t k = 0;
    for (std::int32_t x = mBox.x0; x <= mBox.x1; ++x)
        for (std::int32_t y = mBox.y0; y <= mBox.y1; ++y) {
            const std::uint8_t now = layer.at(x, y);
            // Written with set, not straight into the storage, so that the count behind isPainted
            // follows the swap.
            layer.set(x, y, mValues[k]);
            mValues[k++] = now;
        }
}

std::uint32_t densityTint(std::uint8_t density) {
    // Three quarters opaque at 0, so the heights still show through the barest ground.
    const std::uint32_t a = (255u - density) * 3u / 4u;
    // The added 127 rounds to the nearest value. At density 0, a is 191 and the blue 0xFF becomes
    // 191; at 255, a is 0 and so is the whole pixel.
    const auto premultiplied = [a](std::uint32_t c) { return (c * a + 127u) / 255u; };
    return (a << 24) | (premultiplied(0x20) << 16) | (premultiplied(0x60) << 8) |
           premultiplied(0xFF);
}

void tintDensity(const DensityLayer& layer, CellBox box, std::uint32_t* pixels,
                 std::size_t stride) {
    for (std::int32_t y = box.y0; !box.empty() && y <= box.y1; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y - box.y0) * stride;
        for (std::int32_t x = box.x0; x <= box.x1; ++x)
            row[x - box.x0] = densityTint(layer.at(x, y));
    }
}

std::shared_ptr<const DensityMask> withPaintedDensity(std::shared_ptr<const DensityMask> image,
                                                      const DensityLayer& layer) {
    if (!layer.isPainted()) return image;
    DensityMask painted = layer.mask();
    if (!image) return std::make_shared<const DensityMask>(std::move(painted));
    if (image->width() != painted.width() || image->height() != painted.height()) return image;
    std::vector<std::uint8_t> values(static_cast<std::size_t>(painted.width()) *
                                     static_cast<std::size_t>(painted.height()));
    std::size_t k = 0;
    // Row by row, the order of the mask's pixels. A 255 on either side leaves the other value as
    // it is; 128 with 128 gives (16384 + 127) / 255 = 64.
    for (std::int32_t y = 0; y < painted.height(); ++y)
        for (std::int32_t x = 0; x < painted.width(); ++x)
            values[k++] = static_cast<std::uint8_t>(
                (static_cast<std::uint32_t>(image->at(x, y)) * painted.at(x, y) + 127u) / 255u);
    return std::make_shared<const DensityMask>(painted.width(), painted.height(),
                                               std::move(values));
}

}  // namespace quillow
