// SPDX-License-Identifier: MIT
// The height of the ground a map run's objects stand on, between the cells' middles: the
// same triangles the exported terrain is made of (scene/terrain.h).
#pragma once

#include "core/groundslope.h"
#include "heightmap/heightmap.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillow {

// The height at (s, t), each from 0 to 1, of a square cut into the triangles (0,0) (1,0) (1,1)
// and (0,0) (1,1) (0,1), from its corners' heights.
double heightOnSquare(double h00, double h10, double h11, double h01, double s, double t);

// The terrain's points along one axis of a map whose last cell is `max`, keeping every
// step-th cell and the last: point 0 on the map's edge 0, then the middle of each kept cell
// (0, step, 2 step, ..., max), then the far edge max + 1. Step 1 keeps every cell.
class MapAxis {
  public:
    MapAxis(std::int32_t max, std::int32_t step);
    std::size_t points() const { return mKept + 2; }
    // Where point j lies.
    double at(std::size_t j) const;
    // The cell whose height point j takes: the kept cell, or on an edge the cell beside it.
    std::int32_t cell(std::size_t j) const;
    // The span [at(j), at(j + 1)) holding x, and x's place in it from 0 to 1; beyond the ends
    // the nearest end.
    std::pair<std::size_t, double> locate(double x) const;

  private:
    std::int32_t mMax;
    std::int32_t mStep;
    std::size_t mKept;  // cells kept
};

// A step for a terrain: ConversionError naming `what` unless 1 to 2^31 - 1.
std::int32_t checkTerrainStep(std::int64_t step, const char* what);

// The smallest step whose terrain of the map has at most `vertices` points. IndexError without
// a grid, ConversionError when no step gives so few.
std::int32_t stepForVertices(const HeightMap& map, std::uint64_t vertices);

// The height of a map's cell as the terrain takes it: its fine height on a fine map.
inline double terrainCellHeight(const HeightMap& map, std::int32_t x, std::int32_t y) {
    return map.isFine() ? map.preciseHeightAt(x, y) : static_cast<double>(map.heightAt(x, y));
}

// The ground at (x, y) of the map, at a step: a point at the middle of every kept cell with the
// cell's height times `multiplier`, and one on each edge of the map (0 and maxX + 1) with the
// height of the cell beside it; beyond the map, the height at the nearest point of its edge.
// IndexError without a grid. Safe from any thread while the map does not change.
double mapTerrainHeight(const HeightMap& map, double multiplier, double x, double y,
                        std::int32_t step = 1);

// The rise per unit along x and y of the triangle of that ground under (x, y): on a
// triangle's edge, the one mapTerrainHeight takes there. Beyond the map, the ground is flat.
GroundGradient mapTerrainGradient(const HeightMap& map, double multiplier, double x, double y,
                                  std::int32_t step = 1);

}  // namespace quillow
