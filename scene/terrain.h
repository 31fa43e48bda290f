// SPDX-License-Identifier: MIT
// The ground the objects stand on, as a grid of triangles in the records' own frame: a vertex
// is (x, altitude, y), and the scene's up axis is the middle coordinate.
#pragma once

#include "field/altitude.h"
#include "heightmap/heightmap.h"
#include "heightmap/terrainheight.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::scene {

class TextOut;

// Heights over the crossings of columns `xs` and rows `ys`, both increasing. Each grid
// square from (xs[i], ys[j]) to (xs[i+1], ys[j+1]) is cut along that diagonal into two
// triangles: (i, j) (i+1, j) (i+1, j+1) and (i, j) (i+1, j+1) (i, j+1).
struct TerrainGrid {
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> heights;  // heights[i * ys.size() + j] at (xs[i], ys[j])

    std::size_t pointCount() const { return xs.size() * ys.size(); }
    std::size_t triangleCount() const {
        return xs.size() < 2 || ys.size() < 2 ? 0 : 2 * (xs.size() - 1) * (ys.size() - 1);
    }
    double height(std::size_t i, std::size_t j) const { return heights[i * ys.size() + j]; }
    // The point's index in both writers' point lists, from 0.
    std::size_t index(std::size_t i, std::size_t j) const { return i * ys.size() + j; }

    // The height of the triangle above (x, y), on the triangles the writers write; a point
    // beyond the grid takes the height at the nearest point of its edge.
    double heightAt(double x, double y) const;
};

// The painted map as ground: a map run puts an object at x in [X, X + 1) of cell column X
// (and y alike) with the cell's height times the multiplier, so the grid has a point at the
// middle of every cell with that height, and one on each edge of the map (0 and maxX + 1)
// with the height of the cell beside it; a fine map's heights at their precision. With a step,
// only every step-th cell's middle and the last (MapAxis). IndexError without a grid.
TerrainGrid mapTerrain(const HeightMap& map, double multiplier, std::int32_t step = 1);

// mapTerrain(map, multiplier, step).heightAt(x, y) is mapTerrainHeight(map, multiplier, x, y,
// step) to the last bit (heightmap/terrainheight.h): what a map run following the terrain writes.
using quillow::mapTerrainHeight;

// The main window's field as ground: the surface (None is flat) over the x and y a run draws,
// -|fieldX| / 2 to |fieldX| / 2 and alike for y, sampled `resolution` squares a side from
// surfaceAltitude. With a step, only every step-th of those points a side and the last, each
// where the full grid has it. ConversionError for a resolution outside 1 to kMaxResolution or
// an empty field; the surface's own failures as surfaceAltitude gives them.
inline constexpr std::int64_t kMaxResolution = 4000;
TerrainGrid surfaceTerrain(AltitudeSurface surface, double divisor, double zSize, double fieldX,
                           double fieldY, std::int64_t resolution, std::int32_t step = 1);

// Wavefront .obj text: `v x altitude y` per point, `vt u v` per point, and triangles whose
// right-handed normals point up (counter-clockwise seen from above), LF line ends.
std::string objText(const TerrainGrid& grid, std::string_view objectName);

// objText(grid, objectName), handed to `sink` a piece at a time: the memory is the grid's and
// a few pieces'.
void writeObj(const TerrainGrid& grid, std::string_view objectName,
              const std::function<void(std::string_view)>& sink);

// mapTerrain(map, multiplier, step).pointCount(), without the grid. IndexError without a grid.
std::size_t mapTerrainPoints(const HeightMap& map, std::int32_t step);

// objText(mapTerrain(map, multiplier, step), objectName), handed to `sink` a piece at a time
// and worked out from the map itself: the memory is the map's and a few pieces', whatever its
// size. IndexError without a grid.
void writeMapObj(const HeightMap& map, double multiplier, std::int32_t step,
                 std::string_view objectName, const std::function<void(std::string_view)>& sink);

// An .an8 `object` holding one mesh of the grid, with texture coordinates, its faces wound
// as the modeller winds them (clockwise seen from the side they face), each line at `indent`
// plus two spaces a level and ending in `lineEnd`.
void appendAn8Object(std::string& out, const TerrainGrid& grid, std::string_view objectName,
                     std::string_view indent, std::string_view lineEnd);
// The same handed to `out` as it is made: streamed, the mesh's text is never held whole.
// Without `lastLineEnd`, the closing brace ends the text.
void writeAn8Object(TextOut& out, const TerrainGrid& grid, std::string_view objectName,
                    std::string_view indent, std::string_view lineEnd, bool lastLineEnd = true);

// A number as the writers write it: shortest round trip, never "-0".
void appendNumber(std::string& out, double value);

}  // namespace quillow::scene
