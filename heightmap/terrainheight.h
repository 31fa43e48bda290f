// SPDX-License-Identifier: MIT
// The height of the ground a map run's objects stand on, between the cells' middles: the
// same triangles the exported terrain is made of (scene/terrain.h).
#pragma once

#include "core/groundslope.h"
#include "heightmap/heightmap.h"

namespace quillow {

// The height at (s, t), each from 0 to 1, of a square cut into the triangles (0,0) (1,0) (1,1)
// and (0,0) (1,1) (0,1), from its corners' heights.
double heightOnSquare(double h00, double h10, double h11, double h01, double s, double t);

// The ground at (x, y) of the map: a point at the middle of every cell with the cell's height
// times `multiplier`, and one on each edge of the map (0 and maxX + 1) with the height of the
// cell beside it; beyond the map, the height at the nearest point of its edge. IndexError
// without a grid. Safe from any thread while the map does not change.
double mapTerrainHeight(const HeightMap& map, double multiplier, double x, double y);

// The rise per unit along x and y of the triangle of that ground under (x, y): on a
// triangle's edge, the one mapTerrainHeight takes there. Beyond the map, the ground is flat.
GroundGradient mapTerrainGradient(const HeightMap& map, double multiplier, double x, double y);

}  // namespace quillow
