// SPDX-License-Identifier: MIT
#include "heightmap/cellpatch.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/memorybudget.h"

#include <algorithm>
#include <cstring>

namespace quillow {

// Finds the square of cells a press can reach, cut to the picture and the map. With centre column
// 2, radius 5 and last column 100, the columns are 0 to 7.
CellBox pressBox(float Xp, float Yp, std::string_view radiusText, PictureSize picture,
                 const HeightMap& map) {
    if (!map.hasGrid()) return {};
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::int32_t r = 0;
    try {
        // The division drops the remainder toward zero, so a point less than one cell before the
        // edge still counts as cell 0.
        cx = roundToInt32(Xp) / kTwipsPerCell;
        cy = roundToInt32(Yp) / kTwipsPerCell;
        r = toInt32(radiusText) / kTwipsPerCell;
    } catch (const Failure&) {
        // UpCircle meets the same failure before it changes a cell.
        return {};
    }
    if (r <= 0) return {};
    const std::int64_t lastX = std::min<std::int64_t>(lastCellWithin(picture.width), map.maxX());
    const std::int64_t lastY = std::min<std::int64_t>(lastCellWithin(picture.height), map.maxY());
    // 64-bit sums keep centre plus or minus radius from overflowing before the cut to the grid.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{cx} - r, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{cx} + r, lastX);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{cy} - r, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{cy} + r, lastY);
    // A press wholly outside crosses its bounds: centre 120, radius 5 and last column 100 give 115
    // to 100. Past this test the bounds fit 32 bits again.
    if (x0 > x1 || y0 > y1) return {};
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
}

// Copies the box, runs the edit, then keeps the old values of just the cells that differ. The edit
// must stay within the box, since a change outside it is neither recorded nor put back on failure.
// With an empty box the edit still runs, and the patch stays empty.
CellPatch CellPatch::record(HeightMap& map, CellBox box, const std::function<void()>& edit) {
    CellPatch patch;
    if (box.empty()) {
        edit();
        return patch;
    }
    // A fine map's levels are kept with its bytes; an edit does not make a map fine.
    const bool fine = map.isFine();
    const std::size_t rows = static_cast<std::size_t>(box.y1 - box.y0) + 1;
    // A cell takes one byte of height, plus two of level on a fine map: 100 cells need 100 or 300
    // bytes. Asking before the edit means a refusal leaves the map as it was.
    requireMemory(static_cast<double>(box.cells()) * (fine ? 3 : 1), "Keeping a press for undo");
    std::vector<std::uint8_t> before(static_cast<std::size_t>(box.cells()));
    std::vector<std::uint16_t> levelsBefore(fine ? before.size() : 0);
    // The copies lie column after column: with x0 = 4 and 5 rows, column 6 starts at index 10.
    const auto at = [&](std::int32_t x) { return static_cast<std::size_t>(x - box.x0) * rows; };
    const auto levelsOf = [&](std::int32_t x) { return map.levels(x).data() + box.y0; };
    for (const std::int32_t x : IndexRange(box.x0, box.x1)) {
        const auto column = map.column(x).subspan(static_cast<std::size_t>(box.y0), rows);
        std::memcpy(before.data() + at(x), column.data(), rows);
        if (fine) std::memcpy(levelsBefore.data() + at(x), levelsOf(x), rows * 2);
    }
    const auto keepChanged = [&] {
        for (const std::int32_t x : IndexRange(box.x0, box.x1)) {
            const std::uint8_t* now = map.column(x).data() + box.y0;
            const std::uint8_t* was = before.data() + at(x);
            const std::uint16_t* levelNow = fine ? levelsOf(x) : nullptr;
            const std::uint16_t* levelWas = fine ? levelsBefore.data() + at(x) : nullptr;
            const auto changed = [&](std::size_t y) {
                // On a fine map a level can change while its height byte stays the same, and that
                // cell must be kept too.
                return now[y] != was[y] || (fine && levelNow[y] != levelWas[y]);
            };
            std::size_t y = 0;
            while (y < rows) {
                if (!changed(y)) {
                    ++y;
                    continue;
                }
                // Neighbouring changed cells share a run: changes at rows 2, 3 and 6 give one run
                // of length 2 and one of length 1.
                const std::size_t from = y;
                while (y < rows && changed(y)) ++y;
                patch.mRuns.push_back({x, box.y0 + static_cast<std::int32_t>(from),
                                       static_cast<std::uint32_t>(y - from)});
                // A run stores no offset into the values, so they must be appended in the order of
                // the runs, which is how swap finds them.
                patch.mHeights.insert(patch.mHeights.end(), was + from, was + y);
                if (fine) patch.mLevels.insert(patch.mLevels.end(), levelWas + from, levelWas + y);
            }
        }
        patch.mRuns.shrink_to_fit();
        patch.mHeights.shrink_to_fit();
        patch.mLevels.shrink_to_fit();
    };
    try {
        edit();
    } catch (...) {
        // A failed edit leaves the box as it found it.
        for (const std::int32_t x : IndexRange(box.x0, box.x1)) {
            std::memcpy(map.column(x).data() + box.y0, before.data() + at(x), rows);
            if (fine) std::memcpy(levelsOf(x), levelsBefore.data() + at(x), rows * 2);
        }
        throw;
    }
    keepChanged();
    return patch;
}

// Exchanges the kept values with the map's, so one call undoes the edit and the next redoes it. If
// a press raised 40 to 55, the patch holds 40; after a swap the map has 40 and the patch 55. The
// cells must be as the edit or the last swap left them.
void CellPatch::swap(HeightMap& map) {
    std::uint8_t* kept = mHeights.data();
    std::uint16_t* keptLevels = mLevels.data();
    const bool fine = !mLevels.empty() && map.isFine();
    for (const Run& run : mRuns) {
        std::uint8_t* cells =
            map.column(run.x).subspan(static_cast<std::size_t>(run.y), run.length).data();
        std::swap_ranges(cells, cells + run.length, kept);
        kept += run.length;
        if (!fine) continue;
        std::uint16_t* levels =
            map.levels(run.x).subspan(static_cast<std::size_t>(run.y), run.length).data();
        std::swap_ranges(levels, levels + run.length, keptLevels);
        keptLevels += run.length;
    }
}

}  // namespace quillow
