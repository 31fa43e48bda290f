// SPDX-License-Identifier: MIT
#include "heightmap/terrainheight.h"

#include "core/failure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace quillow {

// Turns a grid of cell heights into continuous ground. A position is located on one axis object
// per direction, which gives a span between two terrain points and a fraction within it; the four
// corner heights are then interpolated over one of two triangles. Height and gradient share the s
// >= t choice, so the slope belongs to the surface the height describes. The count of kept cells
// rounds up and adds one, so the last cell stays even when the step does not divide it: max 10 and
// step 4 keep 0, 4, 8 and 10.
MapAxis::MapAxis(std::int32_t max, std::int32_t step)
    : mMax(max),
      mStep(std::max(step, 1)),
      mKept(static_cast<std::size_t>((std::int64_t{max} + mStep - 1) / mStep) + 1) {}

// For max 10 and step 4 the points lie at 0, 0.5, 4.5, 8.5, 10.5 and 11, so the two edge spans are
// half a cell wide and the last inner one may be shorter than a step.
double MapAxis::at(std::size_t j) const {
    if (j == 0) return 0;
    if (j > mKept) return static_cast<double>(mMax) + 1;
    return static_cast<double>(cell(j)) + 0.5;
}

std::int32_t MapAxis::cell(std::size_t j) const {
    if (j == 0) return 0;
    if (j > mKept) return mMax;
    // Multiplied in 64 bits and then limited, because the last kept point can overshoot: with max
    // 10 and step 4, point 4 gives 12 and becomes 10.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(j - 1) * mStep, mMax));
}

std::pair<std::size_t, double> MapAxis::locate(double x) const {
    const std::size_t last = mKept + 1;
    // The negated test also sends NaN here, before it could reach the cast to an index.
    if (!(x > 0)) return {0, 0};
    // The last span with fraction 1, not the last point, so that callers can still read point j +
    // 1.
    if (!(x < at(last))) return {last - 1, 1};
    std::size_t j = 0;
    if (x >= 0.5) {
        // With max 10 and step 4, x = 9 gives span 3 and the fraction 0.25. For x = 10.7 the guess
        // is also 3, and the loop below moves it to 4, since the last kept cell is nearer than a
        // full step.
        const double guess = std::floor((x - 0.5) / mStep) + 1;
        j = static_cast<std::size_t>(std::min(guess, static_cast<double>(last - 1)));
    }
    // The guess may be off by one where x - 0.5 rounds onto a point.
    while (j > 0 && at(j) > x) --j;
    while (j + 1 < last && at(j + 1) <= x) ++j;
    const double from = at(j);
    return {j, (x - from) / (at(j + 1) - from)};
}

// Takes 64 bits so that a value too large for a step is refused instead of being narrowed into a
// valid one.
std::int32_t checkTerrainStep(std::int64_t step, const char* what) {
    if (step < 1 || step > std::numeric_limits<std::int32_t>::max())
        throw ConversionError(std::string(what) + ": " + std::to_string(step) +
                              " is no step; it keeps every K-th cell, K from 1 to 2147483647.");
    return static_cast<std::int32_t>(step);
}

std::int32_t stepForVertices(const HeightMap& map, std::uint64_t vertices) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const auto pointsAt = [&](std::int32_t step) {
        return static_cast<std::uint64_t>(MapAxis(map.maxX(), step).points()) *
               MapAxis(map.maxY(), step).points();
    };
    // At this step only the first and last cells of each axis remain, which is the fewest points
    // possible; if even that exceeds the limit, no step can meet it.
    const std::int32_t widest = std::max({map.maxX(), map.maxY(), 1});
    if (pointsAt(widest) > vertices)
        throw ConversionError("A terrain of this map has at least " +
                              std::to_string(pointsAt(widest)) + " vertices, more than " +
                              std::to_string(vertices) + ".");
    // The points only fall as the step grows.
    std::int32_t low = 1;
    std::int32_t high = widest;
    // Bisection: high always meets the limit and every step below low exceeds it, so they meet at
    // the smallest step that fits.
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (pointsAt(mid) <= vertices)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// On the diagonal s = t both formulas reduce to h00 + s * (h11 - h00), so the triangles join
// without a gap.
double heightOnSquare(double h00, double h10, double h11, double h01, double s, double t) {
    if (s >= t) return h00 + s * (h10 - h00) + t * (h11 - h10);
    return h00 + t * (h01 - h00) + s * (h11 - h01);
}

double mapTerrainHeight(const HeightMap& map, double multiplier, double x, double y,
                        std::int32_t step) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const MapAxis across(map.maxX(), step);
    const MapAxis down(map.maxY(), step);
    const auto [i, s] = across.locate(x);
    const auto [j, t] = down.locate(y);
    const auto point = [&](std::size_t k, std::size_t l) {
        return terrainCellHeight(map, across.cell(k), down.cell(l)) * multiplier;
    };
    return heightOnSquare(point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1), s, t);
}

GroundGradient mapTerrainGradient(const HeightMap& map, double multiplier, double x, double y,
                                  std::int32_t step) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const double lastX = static_cast<double>(map.maxX()) + 1;
    const double lastY = static_cast<double>(map.maxY()) + 1;
    // Beyond the edge the height is the edge's along the way out: no rise that way.
    const bool insideX = x > 0 && x < lastX;
    const bool insideY = y > 0 && y < lastY;
    const MapAxis across(map.maxX(), step);
    const MapAxis down(map.maxY(), step);
    const auto [i, s] = across.locate(x);
    const auto [j, t] = down.locate(y);
    const auto point = [&](std::size_t k, std::size_t l) {
        return terrainCellHeight(map, across.cell(k), down.cell(l)) * multiplier;
    };
    const double h00 = point(i, j);
    const double h10 = point(i + 1, j);
    const double h11 = point(i + 1, j + 1);
    const double h01 = point(i, j + 1);
    // The fractions run from 0 to 1 over spans of unequal width, so each rise is divided by its
    // own span to give a slope per map unit.
    const double width = across.at(i + 1) - across.at(i);
    const double depth = down.at(j + 1) - down.at(j);
    // The two triangles of heightOnSquare: s >= t, and below it.
    const double alongS = s >= t ? h10 - h00 : h11 - h01;
    const double alongT = s >= t ? h11 - h10 : h01 - h00;
    return {insideX ? alongS / width : 0, insideY ? alongT / depth : 0};
}

}  // namespace quillow
