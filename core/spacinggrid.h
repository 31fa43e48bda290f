// SPDX-License-Identifier: MIT
#pragma once

#include "core/uninitialized.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow {

// The positions placed so far on the ground plane, sorted into square cells at least twice as
// wide as the spacing, so that whether a candidate stands clear of all of them is a look at
// the two by two cells nearest to it. A cell keeps its first positions in itself, as offsets
// from its corner in cells, so that a look costs a few cache lines; a run's grid stays near 16
// bytes a position, whatever the ratio of field to spacing.
//
// The offsets are singles: a position within `margin()` beyond the spacing may count as too
// close, never one nearer than the spacing as clear.
//
// Tiled, the cells are gathered into square tiles of `tileCells` cells a side, each keeping
// its crowded cells' overflow and its count to itself: then positions may be looked at and
// added on several threads at once, as long as no two of them work in tiles that touch
// (a look reads at most one cell beyond the cell of its position).
class SpacingGrid {
  public:
    // Positions lie in the rectangle from (x0, y0) to (x1, y1), either corner first (ones
    // just outside count in the nearest cell of its rim; far outside, the singles would lose
    // the precision the margin allows for). `capacity` is the most positions that will be
    // added.
    SpacingGrid(double x0, double y0, double x1, double y1, double spacing, std::size_t capacity);

    // Gathers the cells into tiles `tileCells` cells a side (at least 1); before any add.
    void divideIntoTiles(std::int64_t tileCells);

    // Whether no position added stands closer than the spacing to (x, y).
    bool isClear(double x, double y) const;
    void add(double x, double y);
    // Asks the processor for the cells isClear(x, y) would read: a candidate known ahead
    // then costs no wait for memory.
    void prefetch(double x, double y) const;
    std::size_t size() const;
    double margin() const { return mMargin; }

    // The corner the cells count from and their width.
    double left() const { return mMinX; }
    double bottom() const { return mMinY; }
    double cellWidth() const { return mCell; }
    std::int64_t columns() const { return mColumns; }
    std::int64_t rows() const { return mRows; }
    // The cell (x, y) counts in, as column and row.
    std::int64_t column(double x) const;
    std::int64_t row(double y) const;
    // Tiled: the tiles across and down, and the one a cell belongs to.
    std::int64_t tileColumns() const { return mTileColumns; }
    std::int64_t tileRows() const { return mTileRows; }
    std::int64_t tileCells() const { return mTileCells; }
    std::size_t tileOfCell(std::int64_t c, std::int64_t r) const {
        return mTileCells == 0
                   ? 0
                   : static_cast<std::size_t>((r / mTileCells) * mTileColumns + c / mTileCells);
    }

  private:
    static constexpr int kInCell = 3;
    struct Cell {
        float x[kInCell];
        float y[kInCell];
        std::uint32_t count;
        std::int32_t more;  // the first position beyond kInCell in its tile's overflow, or -1
    };
    struct More {
        float x;
        float y;
        std::int32_t next;
    };

    // A tile's overflow, apart from its neighbours' so that threads in other tiles never share
    // a line of it.
    struct alignas(64) Tile {
        std::vector<More> more;
        std::size_t size = 0;
    };

    // The cells a look at (x, y) reads: columns c0 to c1 of rows r0 to r1, and (x, y) as
    // offsets (u, v) from the corner of its cell (c, r), in cells.
    struct Look {
        std::int64_t c, r, c0, c1, r0, r1;
        double u, v;
    };
    Look lookAt(double x, double y) const;

    double mMinX = 0;
    double mMinY = 0;
    double mCell = 1;
    double mInverseCell = 1;
    double mReach = 0;  // the spacing and half the margin
    float mReachInCellsSquared = 0;
    double mMargin = 0;
    std::int64_t mColumns = 1;
    std::int64_t mRows = 1;
    std::int64_t mTileCells = 0;
    std::int64_t mTileColumns = 1;
    std::int64_t mTileRows = 1;
    std::vector<Cell, UninitializedAllocator<Cell>> mCells;
    std::vector<Tile> mTiles;
};

}  // namespace quillow
