// SPDX-License-Identifier: MIT
#include "imageio/densityimage.h"

#include "core/failure.h"
#include "core/placement.h"
#include "imageio/heightmapimage.h"

#include <cmath>

namespace quillow {

DensityMask importDensityMask(const std::string& path) {
    return inField(placementlabel::kDensity, [&] {
        const ImportedHeightMap imported = importHeightMap(path);
        const HeightMap& map = imported.map;
        const std::int32_t width = map.maxX() + 1;
        const std::int32_t height = map.maxY() + 1;
        std::vector<std::uint8_t> values(static_cast<std::size_t>(width) *
                                         static_cast<std::size_t>(height));
        // Through the map's accessor: its cells are heights 0 to 255, whatever they are kept as.
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows())
                values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(std::lround(static_cast<double>(map.heightAt(x, y))));
        return DensityMask(width, height, std::move(values));
    });
}

}  // namespace quillow
