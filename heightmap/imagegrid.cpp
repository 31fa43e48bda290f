// SPDX-License-Identifier: MIT
#include "heightmap/imagegrid.h"

#include "core/failure.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Rows are read in bands this tall, so each column is written in runs rather than one byte
// per row; the band's rows stay in cache while every column takes its run.
constexpr std::int32_t kBand = 64;

// Reads pixel x of a row as a byte height. The row is untyped, so kind must match what it really
// holds: x counts whole pixels of one, two or four bytes.
std::uint8_t heightOf(PixelKind kind, const void* row, std::int32_t x) {
    switch (kind) {
        case PixelKind::Grey8:
            return static_cast<const std::uint8_t*>(row)[x];
        case PixelKind::Grey16:
            return greyOf16(static_cast<const std::uint16_t*>(row)[x]);
        case PixelKind::Argb32: {
            const std::uint32_t argb = static_cast<const std::uint32_t*>(row)[x];
            // The shifts pick red, green and blue and leave alpha out: 0xFF102030 gives 0x10, 0x20
            // and 0x30.
            return luminanceOf(static_cast<std::uint8_t>(argb >> 16),
                               static_cast<std::uint8_t>(argb >> 8),
                               static_cast<std::uint8_t>(argb));
        }
    }
    return 0;
}

}  // namespace

HeightMap gridFromRows(std::int32_t width, std::int32_t height, PixelKind kind,
                       const RowSource& row) {
    if (width < 1 || height < 1) {
        throw IndexError("An image of " + std::to_string(width) + " \xC3\x97 " +
                         std::to_string(height) + " pixels has no cells.");
    }
    HeightMap map;
    map.recreate(width - 1, height - 1);
    // Must come before the loop, as levels() gives an empty span on a byte map and the writes
    // below would have nowhere to go.
    if (kind == PixelKind::Grey16) map.makeFine();
    std::array<const void*, kBand> rows{};
    for (std::int32_t y0 = 0; y0 < height; y0 += kBand) {
        // The last band may be shorter: 100 rows are read as 64 and then 36.
        const std::int32_t band = std::min(kBand, height - y0);
        // A band's row pointers are all held while its columns are filled, so the source must keep
        // up to 64 rows valid at once.
        for (std::int32_t j = 0; j < band; ++j) rows[static_cast<std::size_t>(j)] = row(y0 + j);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* cells = map.column(x).data() + y0;
            for (std::int32_t j = 0; j < band; ++j)
                cells[j] = heightOf(kind, rows[static_cast<std::size_t>(j)], x);
            // Only 16-bit grey has levels to fill. Both planes are written directly here, the
            // bytes through greyOf16 and the levels unrounded, so neither setLevel nor roundLevels
            // is used.
            if (kind != PixelKind::Grey16) continue;
            std::uint16_t* levels = map.levels(x).data() + y0;
            for (std::int32_t j = 0; j < band; ++j)
                levels[j] = static_cast<const std::uint16_t*>(rows[static_cast<std::size_t>(j)])[x];
        }
    }
    return map;
}

// Goes the other way from gridFromRows: the sink returns the buffer for each row, and that buffer
// must hold maxX + 1 levels and stay writable until its band is done.
void levelRowsFromGrid(const HeightMap& map, const LevelRowSink& row) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const std::int64_t width = std::int64_t{map.maxX()} + 1;
    const std::int64_t height = std::int64_t{map.maxY()} + 1;
    std::array<std::uint16_t*, kBand> rows{};
    // y0 is 64 bits wide, so the step past the last row cannot overflow even on the tallest grid.
    for (std::int64_t y0 = 0; y0 < height; y0 += kBand) {
        const auto band = static_cast<std::int32_t>(std::min<std::int64_t>(kBand, height - y0));
        for (std::int32_t j = 0; j < band; ++j)
            rows[static_cast<std::size_t>(j)] = row(static_cast<std::int32_t>(y0 + j));
        for (std::int64_t x = 0; x < width; ++x) {
            const auto column = static_cast<std::int32_t>(x);
            if (map.isFine()) {
                const std::uint16_t* levels = map.levels(column).data() + y0;
                for (std::int32_t j = 0; j < band; ++j)
                    rows[static_cast<std::size_t>(j)][x] = levels[j];
            } else {
                // A byte map is scaled on the way out, byte 3 becoming level 771 as levelAt would
                // give it, so the map need not be made fine.
                const std::uint8_t* cells = map.column(column).data() + y0;
                for (std::int32_t j = 0; j < band; ++j)
                    rows[static_cast<std::size_t>(j)][x] =
                        static_cast<std::uint16_t>(cells[j] * kLevelsPerUnit);
            }
        }
    }
}

// Hands out bytes alone. On a fine map these are the rounded levels, so code that wrote through
// levels() must call roundLevels before this.
void rowsFromGrid(const HeightMap& map, const RowSink& row) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // In 64 bits: the last index plus one is 2^31 for the widest grid.
    const std::int64_t width = std::int64_t{map.maxX()} + 1;
    const std::int64_t height = std::int64_t{map.maxY()} + 1;
    std::array<std::uint8_t*, kBand> rows{};
    for (std::int64_t y0 = 0; y0 < height; y0 += kBand) {
        const auto band = static_cast<std::int32_t>(std::min<std::int64_t>(kBand, height - y0));
        for (std::int32_t j = 0; j < band; ++j)
            rows[static_cast<std::size_t>(j)] = row(static_cast<std::int32_t>(y0 + j));
        for (std::int64_t x = 0; x < width; ++x) {
            // A column is contiguous in y, so adding y0 gives the band's run, and each of its
            // cells goes to a different row buffer at the same x.
            const std::uint8_t* cells = map.column(static_cast<std::int32_t>(x)).data() + y0;
            for (std::int32_t j = 0; j < band; ++j) rows[static_cast<std::size_t>(j)][x] = cells[j];
        }
    }
}

}  // namespace quillow
