// SPDX-License-Identifier: MIT
#include "core/radiusgrid.h"

#include "core/failure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillow {
namespace {

// More cells than this gain nothing but memory: a sparse run then shares cells.
constexpr double kMostCellsPerPoint = 4;

}  // namespace

// Picks a cell size that balances two needs: wide enough for isClear to look only one cell around,
// and few enough cells for the capacity. The corners may come in any order, and the tiny minimum
// sizes keep a flat area or a zero radius from dividing by zero.
RadiusGrid::RadiusGrid(double x0, double y0, double x1, double y1, double largestRadius,
                       std::size_t capacity) {
    // Points are linked by 32-bit indices, with -1 for the end of a chain.
    if (capacity > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw TooLargeError("A run keeps the room of at most 2147483647 objects at once.");
    mMinX = std::min(x0, x1);
    mMinY = std::min(y0, y1);
    const double width = std::max(std::fabs(x1 - x0), 1e-300);
    const double height = std::max(std::fabs(y1 - y0), 1e-300);
    double cell = std::max(largestRadius, 1e-300);
    // With an area of 100 by 100, radius 0 and capacity 100, most is 400 and the cell grows to
    // sqrt(10000 / 400) = 5.
    const double most = std::max(1.0, kMostCellsPerPoint * static_cast<double>(capacity));
    if ((width / cell + 1) * (height / cell + 1) > most)
        cell = std::max(cell, std::sqrt(width * height / most));
    // A cell never narrower than the largest radius keeps every neighbour within one cell.
    mInverseCell = 1 / cell;
    // The extra column takes points on the far edge: with width 100 and cell 5, x = x1 falls in
    // column 20, the 21st.
    mColumns = static_cast<std::int64_t>(std::min(width / cell, most)) + 1;
    mRows = static_cast<std::int64_t>(std::min(height / cell, most)) + 1;
    mHeads.assign(static_cast<std::size_t>(mColumns * mRows), -1);
    // One tile spans the whole grid at first, so each cell index divides down to tile 0.
    mTileCells = std::max(mColumns, mRows);
    mTiles.resize(1);
    mTiles[0].points.reserve(capacity);
}

// Must come before the first add: it empties the points but leaves mHeads alone, and old heads
// would index into empty tiles. The counts round up, so 21 columns in tiles of 8 cells give 3 tile
// columns.
void RadiusGrid::divideIntoTiles(std::int64_t tileCells) {
    mTileCells = std::max<std::int64_t>(tileCells, 1);
    mTileColumns = (mColumns - 1) / mTileCells + 1;
    mTileRows = (mRows - 1) / mTileCells + 1;
    mTiles.assign(static_cast<std::size_t>(mTileColumns * mTileRows), Tile{});
}

std::size_t RadiusGrid::size() const {
    std::size_t size = 0;
    for (const Tile& tile : mTiles) size += tile.points.size();
    return size;
}

// Clamps while still a double, since converting an out-of-range value to an integer is undefined.
// Points outside the area land in the edge cells, and isClear still measures their true
// coordinates.
std::int64_t RadiusGrid::column(double x) const {
    const double c = std::floor((x - mMinX) * mInverseCell);
    return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(mColumns - 1)));
}

std::int64_t RadiusGrid::row(double y) const {
    const double r = std::floor((y - mMinY) * mInverseCell);
    return static_cast<std::int64_t>(std::clamp(r, 0.0, static_cast<double>(mRows - 1)));
}

// Holds only for a radius no larger than the constructor's largestRadius; a wider one could reach
// past the neighbouring cells searched.
bool RadiusGrid::isClear(double x, double y, double radius) const {
    const std::int64_t c = column(x);
    const std::int64_t r = row(y);
    for (std::int64_t rr = std::max<std::int64_t>(r - 1, 0); rr <= std::min(r + 1, mRows - 1);
         ++rr) {
        for (std::int64_t cc = std::max<std::int64_t>(c - 1, 0);
             cc <= std::min(c + 1, mColumns - 1); ++cc) {
            const std::int32_t head = mHeads[static_cast<std::size_t>(rr * mColumns + cc)];
            if (head < 0) continue;
            // Chain indices count within the tile that owns the cell, so the tile is looked up
            // anew for each cell.
            const std::vector<Point>& points =
                mTiles[static_cast<std::size_t>((rr / mTileCells) * mTileColumns + cc / mTileCells)]
                    .points;
            for (std::int32_t i = head; i >= 0; i = points[static_cast<std::size_t>(i)].next) {
                const Point& p = points[static_cast<std::size_t>(i)];
                // The larger of the two radii decides, not their sum: radii 3 and 5 at distance 4
                // clash, as 16 < 25. At exactly distance 5 they are clear.
                const double reach = std::max(radius, p.radius);
                const double dx = p.x - x;
                const double dy = p.y - y;
                if (dx * dx + dy * dy < reach * reach) return false;
            }
        }
    }
    return true;
}

// Does not test for room; a caller that needs it asks isClear first.
void RadiusGrid::add(double x, double y, double radius) {
    auto& head = mHeads[static_cast<std::size_t>(row(y) * mColumns + column(x))];
    std::vector<Point>& points = mTiles[tileOf(x, y)].points;
    // The new point takes the old head as its next before the head moves to it, so the chain runs
    // from newest to oldest. The first point in a cell gets -1.
    points.push_back(Point{x, y, radius, head});
    head = static_cast<std::int32_t>(points.size() - 1);
}

}  // namespace quillow
