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
class RadiusGrid {
  public:
    // Positions lie in the rectangle from (x0, y0) to (x1, y1), either corner first; none has
    // a radius above `largestRadius`. `capacity` is the most positions that will be added.
    RadiusGrid(double x0, double y0, double x1, double y1, double largestRadius,
               std::size_t capacity);

    bool isClear(double x, double y, double radius) const;
    void add(double x, double y, double radius);
    std::size_t size() const { return mPoints.size(); }

  private:
    struct Point {
        double x;
        double y;
        double radius;
        std::int32_t next;  // the cell's next point, or -1
    };

    std::int64_t column(double x) const;
    std::int64_t row(double y) const;

    double mMinX = 0;
    double mMinY = 0;
    double mInverseCell = 1;
    std::int64_t mColumns = 1;
    std::int64_t mRows = 1;
    std::vector<std::int32_t> mHeads;  // per cell, its last point added, or -1
    std::vector<Point> mPoints;
};

}  // namespace quillow
