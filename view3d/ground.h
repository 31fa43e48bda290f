// SPDX-License-Identifier: MIT
// The ground of the 3-D view as a mesh of lit triangles: the painted map at the run's
// multiplier, the surface a field run's objects stand on, or level ground.
#pragma once

#include "core/runvalues.h"
#include "heightmap/heightmap.h"
#include "scene/records.h"
#include "scene/terrain.h"
#include "view3d/vecmath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow::view3d {

// The painted map at `multiplier`, on the triangles the exported terrain is made of: a point
// at the middle of every cell and on the map's edges while the map has at most `largest`
// points a side; a larger map is sampled at `largest` evenly spaced points on that surface.
// IndexError without a grid.
scene::TerrainGrid mapGround(const HeightMap& map, double multiplier, int largest = 257);

// The surface a field run follows, from its objects' own altitudes: the mean altitude of the
// objects in each cell of a grid of at most `largest` cells a side over their bounds; cells
// that hold none take their neighbours'. Level ground at the altitude of all when they share
// one. Empty for no objects.
scene::TerrainGrid altitudeGround(const scene::SceneRecords& records, int largest = 129);
scene::TerrainGrid altitudeGround(const RunValues& values, int largest = 129);

// The multiplier of a map run over `map`: what the objects' altitudes are over their cells'
// heights (on the steps, or on the terrain between the cells' middles when the run followed
// it); 1 when no object stands on a raised cell.
double multiplierOf(const scene::SceneRecords& records, const HeightMap& map);
double multiplierOf(const RunValues& values, const HeightMap& map);

// Triangles in OpenGL's frame: a vertex is (x, altitude, y), six floats a point (position,
// then normal); point (i, j) of the grid is vertex i * rows + j.
struct GroundMesh {
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;  // three a triangle, wound counter-clockwise from above
    Box3 bounds;

    static constexpr std::size_t kFloatsPerVertex = 6;
    bool empty() const { return indices.empty(); }
    Vec3 position(std::size_t vertex) const;
    Vec3 normal(std::size_t vertex) const;
};

// The grid's triangles, as the terrain writers cut them, with normals from the slope.
GroundMesh meshOf(const scene::TerrainGrid& grid);

// The ground's level of detail from one eye: the grid in pieces of kPiece quads a side, each
// drawn from every `step`-th point (1, 2 or 4), as coarse as keeps its quads at most
// `leastPixels` across at the piece's nearest point. Where a piece meets a coarser one, its
// points on the shared side between the coarser one's are moved onto the coarser side's line,
// so that no gap opens between them.
struct GroundDetail {
    static constexpr std::size_t kPiece = 16;
    std::size_t pieceColumns = 0;
    std::size_t pieceRows = 0;
    std::vector<std::uint8_t> steps;     // piece (i, j) at i * pieceRows + j
    std::vector<std::uint32_t> indices;  // the triangles, wound as GroundMesh's
    std::vector<std::uint32_t> moved;    // vertices given another height
    std::vector<float> movedHeights;     // their heights, in the same order
};
// Each piece's step; `pixelsPerUnit` is the view's height in pixels over twice the tangent of
// half its field of view.
std::vector<std::uint8_t> groundSteps(const GroundMesh& mesh, Vec3 eye, double pixelsPerUnit,
                                      double leastPixels = 8);
GroundDetail groundDetail(const GroundMesh& mesh, std::vector<std::uint8_t> steps);

}  // namespace quillow::view3d
