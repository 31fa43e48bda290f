// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow {

// The positions placed so far on the ground plane, sorted into square cells at least as wide
// as the spacing, so that whether a candidate stands clear of all of them is a look at the
// nine cells around it. The cells are never more than about two per position the grid is
// made for, whatever the ratio of field to spacing.
class SpacingGrid {
  public:
    // Positions lie in the rectangle from (x0, y0) to (x1, y1), either corner first; ones
    // outside count in the nearest cell. `capacity` is the most positions that will be added.
    SpacingGrid(double x0, double y0, double x1, double y1, double spacing, std::size_t capacity);

    // Whether no position added stands closer than the spacing to (x, y).
    bool isClear(double x, double y) const;
    void add(double x, double y);
    std::size_t size() const { return mPoints.size(); }

  private:
    struct Point {
        double x;
        double y;
        std::int32_t next;  // the next position of the same cell, or -1
    };

    std::size_t cellOf(double x, double y) const;
    std::int64_t column(double x) const;
    std::int64_t row(double y) const;

    double mMinX = 0;
    double mMinY = 0;
    double mCell = 1;
    double mSpacingSquared = 0;
    std::int64_t mColumns = 1;
    std::int64_t mRows = 1;
    std::vector<std::int32_t> mFirst;  // per cell, its latest position, or -1
    std::vector<Point> mPoints;
};

}  // namespace quillow
