// SPDX-License-Identifier: MIT
#include "heightmap/terrainheight.h"

#include "core/failure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillow {
namespace {

// A map grid's edge k: 0, then the middle of every cell, then the far edge.
double mapEdge(std::size_t k, std::int32_t max) {
    if (k == 0) return 0;
    if (k >= static_cast<std::size_t>(max) + 2) return static_cast<double>(max) + 1;
    return static_cast<double>(k) - 0.5;
}

// The square among the map grid's edges that holds x, and x's place in it from 0 to 1.
std::pair<std::size_t, double> locateOnMap(double x, std::int32_t max) {
    const double last = static_cast<double>(max) + 1;
    if (!(x > 0)) return {0, 0};
    if (!(x < last)) return {static_cast<std::size_t>(max) + 1, 1};
    auto i = std::min<std::size_t>(static_cast<std::size_t>(std::floor(x + 0.5)),
                                   static_cast<std::size_t>(max) + 1);
    // x + 0.5 may round onto the next edge.
    if (i > 0 && mapEdge(i, max) > x) --i;
    const double from = mapEdge(i, max);
    return {i, (x - from) / (mapEdge(i + 1, max) - from)};
}

// The height of the map grid's point k, l: that of the cell it stands in or beside.
double mapPoint(const HeightMap& map, double multiplier, std::size_t k, std::size_t l) {
    const auto cell = [](std::size_t n, std::int32_t max) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(n) - 1, 0, max));
    };
    return static_cast<double>(map.heightAt(cell(k, map.maxX()), cell(l, map.maxY()))) * multiplier;
}

}  // namespace

double heightOnSquare(double h00, double h10, double h11, double h01, double s, double t) {
    if (s >= t) return h00 + s * (h10 - h00) + t * (h11 - h10);
    return h00 + t * (h01 - h00) + s * (h11 - h01);
}

double mapTerrainHeight(const HeightMap& map, double multiplier, double x, double y) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const auto [i, s] = locateOnMap(x, map.maxX());
    const auto [j, t] = locateOnMap(y, map.maxY());
    return heightOnSquare(mapPoint(map, multiplier, i, j), mapPoint(map, multiplier, i + 1, j),
                          mapPoint(map, multiplier, i + 1, j + 1),
                          mapPoint(map, multiplier, i, j + 1), s, t);
}

GroundGradient mapTerrainGradient(const HeightMap& map, double multiplier, double x, double y) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const double lastX = static_cast<double>(map.maxX()) + 1;
    const double lastY = static_cast<double>(map.maxY()) + 1;
    // Beyond the edge the height is the edge's along the way out: no rise that way.
    const bool insideX = x > 0 && x < lastX;
    const bool insideY = y > 0 && y < lastY;
    const auto [i, s] = locateOnMap(x, map.maxX());
    const auto [j, t] = locateOnMap(y, map.maxY());
    const double h00 = mapPoint(map, multiplier, i, j);
    const double h10 = mapPoint(map, multiplier, i + 1, j);
    const double h11 = mapPoint(map, multiplier, i + 1, j + 1);
    const double h01 = mapPoint(map, multiplier, i, j + 1);
    const double width = mapEdge(i + 1, map.maxX()) - mapEdge(i, map.maxX());
    const double depth = mapEdge(j + 1, map.maxY()) - mapEdge(j, map.maxY());
    // The two triangles of heightOnSquare: s >= t, and below it.
    const double alongS = s >= t ? h10 - h00 : h11 - h01;
    const double alongT = s >= t ? h11 - h10 : h01 - h00;
    return {insideX ? alongS / width : 0, insideY ? alongT / depth : 0};
}

}  // namespace quillow
