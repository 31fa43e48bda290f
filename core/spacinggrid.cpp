// SPDX-License-Identifier: MIT
#include "core/spacinggrid.h"

#include "core/parallel/team.h"
#include "core/prefault.h"

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

// `value` cut to [low, high] before it becomes an integer: far fields give counts beyond any
// integer, and NaN none.
std::int64_t cutToRange(double value, std::int64_t low, std::int64_t high) {
    if (!(value > static_cast<double>(low))) return low;
    if (value >= static_cast<double>(high)) return high;
    return static_cast<std::int64_t>(value);
}

}  // namespace

SpacingGrid::SpacingGrid(double x0, double y0, double x1, double y1, double spacing,
                         std::size_t capacity)
    : mMinX(std::min(x0, x1)), mMinY(std::min(y0, y1)) {
    const double width = std::max(std::fabs(x1 - x0), spacing);
    const double height = std::max(std::fabs(y1 - y0), spacing);
    // Cells at least twice the spacing wide: a position's neighbours then lie in its own cell
    // and at most one more across and one more down. Wider where that would give more than a
    // cell for every two positions.
    const double cells = static_cast<double>(std::max<std::size_t>(capacity, 2)) / 2 + 16;
    // Never more cells along one side than there are in all, however long and thin the field
    // (or too large for its area to be a number).
    mCell = std::max({2 * spacing, std::sqrt(width) * std::sqrt(height) / std::sqrt(cells),
                      width / cells, height / cells});
    if (!(mCell > 0) || !std::isfinite(mCell)) mCell = 1;
    const auto most = static_cast<std::int64_t>(cells);
    mColumns = cutToRange(width / mCell + 1, 1, most);
    mRows = cutToRange(height / mCell + 1, 1, most / mColumns + 1);
    // Offsets and distances in singles are off by a few units in their last place of a
    // cell's width; the offsets from the corners, from doubles, by far less. Looking that far
    // beyond the spacing, a distance found too short can be as long as the spacing and twice
    // this, never shorter than the spacing.
    const double error =
        mCell * 0x1p-18 + 1e-15 * (std::fabs(mMinX) + std::fabs(mMinY) + width + height);
    mMargin = 2 * error;
    mInverseCell = 1 / mCell;
    mReach = spacing + error;
    // In cells, so that a far field's square of its reach stays a number.
    mReachInCellsSquared = static_cast<float>((mReach / mCell) * (mReach / mCell));
    // Empty slots stand far off, so that a look needs no count.
    constexpr float kFar = 1e18f;
    const auto cellCount = static_cast<std::size_t>(mColumns * mRows);
    mCells.reserve(cellCount);
    adviseLargePages(mCells.data(), cellCount * sizeof(Cell));
    mCells.resize(cellCount);
    // Filled on a few threads: a large run's grid is hundreds of megabytes of fresh pages.
    constexpr std::size_t kCellsPerPart = std::size_t{1} << 16;
    const std::size_t parts = (cellCount + kCellsPerPart - 1) / kCellsPerPart;
    runParts(threadsFor(parts, 4), parts, [&](std::size_t part) {
        const std::size_t end = std::min(cellCount, (part + 1) * kCellsPerPart);
        std::fill(mCells.begin() + static_cast<std::ptrdiff_t>(part * kCellsPerPart),
                  mCells.begin() + static_cast<std::ptrdiff_t>(end),
                  Cell{{kFar, kFar, kFar}, {kFar, kFar, kFar}, 0, -1});
    });
    mTiles.resize(1);
}

void SpacingGrid::divideIntoTiles(std::int64_t tileCells) {
    mTileCells = std::max<std::int64_t>(tileCells, 1);
    mTileColumns = (mColumns - 1) / mTileCells + 1;
    mTileRows = (mRows - 1) / mTileCells + 1;
    mTiles.assign(static_cast<std::size_t>(mTileColumns * mTileRows), Tile{});
}

std::size_t SpacingGrid::size() const {
    std::size_t size = 0;
    for (const Tile& tile : mTiles) size += tile.size;
    return size;
}

std::int64_t SpacingGrid::column(double x) const {
    const double c = (x - mMinX) * mInverseCell;
    if (!(c > 0)) return 0;
    return c >= static_cast<double>(mColumns - 1) ? mColumns - 1 : static_cast<std::int64_t>(c);
}

std::int64_t SpacingGrid::row(double y) const {
    const double r = (y - mMinY) * mInverseCell;
    if (!(r > 0)) return 0;
    return r >= static_cast<double>(mRows - 1) ? mRows - 1 : static_cast<std::int64_t>(r);
}

SpacingGrid::Look SpacingGrid::lookAt(double x, double y) const {
    Look l;
    l.c = column(x);
    l.r = row(y);
    // In cells: whatever the field's size, the singles below only see numbers near 1.
    l.u = (x - (mMinX + static_cast<double>(l.c) * mCell)) * mInverseCell;
    l.v = (y - (mMinY + static_cast<double>(l.r) * mCell)) * mInverseCell;
    // The two columns and two rows nearest to the position: with cells at least twice the
    // reach wide, they hold every neighbour. On the rim, where positions may lie beyond
    // their cell, the cell itself and the one inwards.
    l.c0 = l.c == mColumns - 1 || (l.c > 0 && l.u < 0.5) ? l.c - 1 : l.c;
    l.r0 = l.r == mRows - 1 || (l.r > 0 && l.v < 0.5) ? l.r - 1 : l.r;
    l.c0 = std::max<std::int64_t>(l.c0, 0);
    l.r0 = std::max<std::int64_t>(l.r0, 0);
    l.c1 = std::min(l.c0 + 1, mColumns - 1);
    l.r1 = std::min(l.r0 + 1, mRows - 1);
    return l;
}

void SpacingGrid::prefetch(double x, double y) const {
    const Look l = lookAt(x, y);
    for (std::int64_t rr = l.r0; rr <= l.r1; ++rr) {
        const Cell* row = mCells.data() + rr * mColumns;
        __builtin_prefetch(row + l.c0);
        __builtin_prefetch(row + l.c1);
    }
}

bool SpacingGrid::isClear(double x, double y) const {
    const Look l = lookAt(x, y);
    // Singles throughout: every slot of the four cells in one pass without a branch, empty
    // ones far away; the margin covers what the singles round off.
    const auto reach = mReachInCellsSquared;
    bool near = false;
    bool more = false;
    for (std::int64_t rr = l.r0; rr <= l.r1; ++rr) {
        const auto dy0 = static_cast<float>(static_cast<double>(rr - l.r) - l.v);
        for (std::int64_t cc = l.c0; cc <= l.c1; ++cc) {
            const auto dx0 = static_cast<float>(static_cast<double>(cc - l.c) - l.u);
            const Cell& cell = mCells[static_cast<std::size_t>(rr * mColumns + cc)];
            for (int i = 0; i < kInCell; ++i) {
                const float dx = dx0 + cell.x[i];
                const float dy = dy0 + cell.y[i];
                near |= dx * dx + dy * dy < reach;
            }
            more |= cell.more >= 0;
        }
    }
    if (near) return false;
    if (!more) return true;
    for (std::int64_t rr = l.r0; rr <= l.r1; ++rr) {
        const auto dy0 = static_cast<float>(static_cast<double>(rr - l.r) - l.v);
        for (std::int64_t cc = l.c0; cc <= l.c1; ++cc) {
            const auto dx0 = static_cast<float>(static_cast<double>(cc - l.c) - l.u);
            const Cell& cell = mCells[static_cast<std::size_t>(rr * mColumns + cc)];
            if (cell.more < 0) continue;
            const std::vector<More>& overflow = mTiles[tileOfCell(cc, rr)].more;
            for (std::int32_t m = cell.more; m >= 0;
                 m = overflow[static_cast<std::size_t>(m)].next) {
                const More& p = overflow[static_cast<std::size_t>(m)];
                const float dx = dx0 + p.x;
                const float dy = dy0 + p.y;
                if (dx * dx + dy * dy < reach) return false;
            }
        }
    }
    return true;
}

void SpacingGrid::add(double x, double y) {
    const std::int64_t c = column(x);
    const std::int64_t r = row(y);
    Cell& cell = mCells[static_cast<std::size_t>(r * mColumns + c)];
    const auto u =
        static_cast<float>((x - (mMinX + static_cast<double>(c) * mCell)) * mInverseCell);
    const auto v =
        static_cast<float>((y - (mMinY + static_cast<double>(r) * mCell)) * mInverseCell);
    if (cell.count < kInCell) {
        cell.x[cell.count] = u;
        cell.y[cell.count] = v;
    } else {
        std::vector<More>& overflow = mTiles[tileOfCell(c, r)].more;
        overflow.push_back({u, v, cell.more});
        cell.more = static_cast<std::int32_t>(overflow.size() - 1);
    }
    ++cell.count;
    ++mTiles[tileOfCell(c, r)].size;
}

}  // namespace quillow
