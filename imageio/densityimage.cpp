// SPDX-License-Identifier: MIT
#include "imageio/densityimage.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/memorybudget.h"
#include "core/placement.h"
#include "imageio/heightmapimage.h"

#include <QImage>

#include <cmath>
#include <memory>
#include <utility>

namespace quillow {

// Converts between image files, density masks and the density layer of a map. Import goes through
// the height map reader, turns the heights into bytes and, for a layer, checks the size against
// the map before copying the mask in. Export runs the other way: layer to mask, mask to grey
// image, image to PNG bytes, which are committed to the target only once complete. Failures while
// reading a mask are raised within the density field's label.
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

DensityLayer importDensityLayer(const std::string& path, const HeightMap& map) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // These options exist only to carry the mask into the shared size check; no run is started
    // with them.
    PlacementOptions run;
    run.density = std::make_shared<const DensityMask>(importDensityMask(path));
    // The same refusal, in the same words, as a run given a mask of the wrong size.
    checkDensityForCells(run, std::int64_t{map.maxX()} + 1, std::int64_t{map.maxY()} + 1);
    DensityLayer layer(map.maxX(), map.maxY());
    layer.assign(*run.density);
    return layer;
}

std::string encodeDensityLayer(const DensityLayer& layer) {
    if (layer.columns() == 0 || layer.rows() == 0) throw IndexError(noGridMessage());
    // QImage takes its sides as int, so a longer side is refused before anything is allocated.
    if (layer.columns() > 0x7fffffff || layer.rows() > 0x7fffffff)
        throw TooLargeError("A density layer of " + describeSize(layer.columns(), layer.rows()) +
                            " cells is too large for an image.");
    // Multiplied as doubles, since the product of two large sides could overflow an integer. One
    // byte per pixel for each of the three copies makes 3 MB for 1000 by 1000 cells.
    const double pixels = static_cast<double>(layer.columns()) * static_cast<double>(layer.rows());
    // The mask, the image and the encoded file beside it at most as large.
    requireMemory(pixels * 3,
                  "An image of " + describeSize(layer.columns(), layer.rows()) + " pixels");
    const DensityMask mask = layer.mask();
    QImage image(mask.width(), mask.height(), QImage::Format_Grayscale8);
    if (image.isNull())
        throw TooLargeError("An image of " + describeSize(mask.width(), mask.height()) +
                            " pixels does not fit in memory.");
    for (std::int32_t y = 0; y < mask.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (std::int32_t x = 0; x < mask.width(); ++x) row[x] = mask.at(x, y);
    }
    return encodePng(std::move(image), "density map");
}

void exportDensityLayer(const DensityLayer& layer, const std::string& path) {
    if (layer.columns() == 0 || layer.rows() == 0) throw IndexError(noGridMessage());
    try {
        // Opened before the layer is encoded, so an unusable target fails before that work. If
        // encoding throws, commit is never reached.
        AtomicFile file(path);
        file.write(encodeDensityLayer(layer));
        file.commit();
    } catch (const NotSavedError& error) {
        throw IoError("The density map cannot be written to " +
                      quoteForMessage(path, kShownPathCharacters) + ": " + error.reason() + ".");
    }
}

}  // namespace quillow
