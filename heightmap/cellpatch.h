// SPDX-License-Identifier: MIT
// What an edit of the grid changed, kept so that it can be taken back and done again.
#pragma once

#include "heightmap/heightmap.h"
#include "heightmap/picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quillow {

// A rectangle of cells, both ends included; empty when x0 > x1 or y0 > y1.
struct CellBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = -1;
    std::int32_t y1 = -1;

    bool empty() const { return x0 > x1 || y0 > y1; }
    std::uint64_t cells() const {
        return empty() ? 0
                       : (static_cast<std::uint64_t>(x1) - x0 + 1) *
                             (static_cast<std::uint64_t>(y1) - y0 + 1);
    }
};

// The cells a press at (Xp, Yp) twips with the radius text `radiusText` may change: the square
// around its centre cell, as UpCircle works it out, cut to the grid and the picture. Empty when
// the press changes nothing or fails before it changes anything.
CellBox pressBox(float Xp, float Yp, std::string_view radiusText, PictureSize picture,
                 const HeightMap& map);

// The cells an edit changed, with the heights they do not have now: after recordChanges their
// old heights, after one swap their new ones, and so on. Only changed cells are kept, as runs
// within one column.
class CellPatch {
  public:
    // Runs `edit`, which may change cells inside `box` only, and keeps the ones it changed.
    // The box's old heights are held while `edit` runs; if `edit` throws, they are put back
    // and the failure goes on. TooLargeError, before `edit` runs, when they do not fit.
    static CellPatch record(HeightMap& map, CellBox box, const std::function<void()>& edit);

    // Exchanges the kept heights with those in the grid: undoes the edit, or does it again.
    void swap(HeightMap& map);

    std::size_t changedCells() const { return mHeights.size(); }
    // The memory the patch holds.
    std::size_t bytes() const {
        return mHeights.capacity() + mLevels.capacity() * 2 + mRuns.capacity() * sizeof(Run) +
               sizeof(*this);
    }

  private:
    struct Run {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t length;
    };
    std::vector<Run> mRuns;
    std::vector<std::uint8_t> mHeights;  // run after run
    std::vector<std::uint16_t> mLevels;  // alike, on a fine map
};

}  // namespace quillow
