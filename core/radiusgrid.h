// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow {

// Positions on the ground plane, each with the room it keeps: a candidate is clear when it
// stands at least the larger of its own radius and each placed one's from every position.
// One structure for objects of every size, so that a small one keeps a large one's room and
// the other way round. Square cells as wide as the largest radius: a look reads three by three.
// Tiled, the cells are gathered into square tiles, each keeping its own points: then positions
// may be looked at and added on several threads at once, as long as no two of them work in
// tiles that touch.
class RadiusGrid {
  public:
    // Positions lie in the rectangle from (x0, y0) to (x1, y1), either corner first; none has
    // a radius above `largestRadius`. `capacity` is the most positions that will be added.
    RadiusGrid(double x0, double y0, double x1, double y1, double largestRadius,
               std::size_t capacity);

    // Gathers the cells into tiles `tileCells` cells a side (at least 1); before any add.
    void divideIntoTiles(std::int64_t tileCells);

    bool isClear(double x, double y, double radius) const;
    void add(double x, double y, double radius);
    std::size_t size() const;

    double left() const { return mMinX; }
    double bottom() const { return mMinY; }
    double cellWidth() const { return 1 / mInverseCell; }
    std::int64_t columns() const { return mColumns; }
    std::int64_t rows() const { return mRows; }
    std::int64_t tileColumns() const { return mTileColumns; }
    std::int64_t tileRows() const { return mTileRows; }
    // The tile the cell of (x, y) belongs to.
    std::size_t tileOf(double x, double y) const {
        return static_cast<std::size_t>((row(y) / mTileCells) * mTileColumns +
                                        column(x) / mTileCells);
    }

  private:
    struct Point {
        double x;
        double y;
        double radius;
        std::int32_t next;  // the cell's next point in its tile, or -1
    };
    struct alignas(64) Tile {
        std::vector<Point> points;
    };

    std::int64_t column(double x) const;
    std::int64_t row(double y) const;

    double mMinX = 0;
    double mMinY = 0;
    double mInverseCell = 1;
    std::int64_t mColumns = 1;
    std::int64_t mRows = 1;
    std::int64_t mTileCells = 1;
    std::int64_t mTileColumns = 1;
    std::int64_t mTileRows = 1;
    std::vector<std::int32_t> mHeads;  // per cell, its last point added, or -1
    std::vector<Tile> mTiles;
};

}  // namespace quillow
