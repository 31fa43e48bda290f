// SPDX-License-Identifier: MIT
#include "preview/topview.h"

#include "core/numbers.h"
#include "core/parallel/team.h"
#include "preview/runreader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillow {
namespace {

// Ground greys run from kLowGrey to kHighGrey; 0 marks ground that is not known.
constexpr double kLowGrey = 48;
constexpr double kHighGrey = 224;

// Distinct colours that stand out on grey; the legend shows them beside their names.
constexpr std::uint32_t kPalette[] = {0xFF1F77B4, 0xFFFF7F0E, 0xFF2CA02C, 0xFFD62728,
                                      0xFF9467BD, 0xFF8C564B, 0xFFE377C2, 0xFFBCBD22,
                                      0xFF17BECF, 0xFFFFD700, 0xFF00C781, 0xFF8B0000};
constexpr std::uint32_t kHeadingColour = 0xFF101010;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// `value` cut to [low, high] before it becomes an integer; NaN gives `low`.
std::int64_t cutToRange(double value, std::int64_t low, std::int64_t high) {
    // Written as a negation so that NaN, which fails every comparison, lands here too. Both checks
    // must come before the cast, as casting a double beyond the integer's range is undefined.
    if (!(value > static_cast<double>(low))) return low;
    if (value >= static_cast<double>(high)) return high;
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Samples the map rather than averaging it: each ground cell takes the height at its first column
// and row. A map without a grid gives an empty ground.
Ground groundOfHeightMap(const HeightMap& map, int largest) {
    Ground ground;
    if (!map.hasGrid()) return ground;
    const std::int64_t columns = std::int64_t{map.maxX()} + 1;
    const std::int64_t rows = std::int64_t{map.maxY()} + 1;
    // Rounded up, so that the longer side fits into `largest` cells: 1025 columns with `largest`
    // 512 give (1025 + 511) / 512 = 3, and so 342 cells across.
    const std::int64_t step =
        std::max<std::int64_t>(1, (std::max(columns, rows) + largest - 1) / std::max(largest, 1));
    ground.width = static_cast<int>((columns + step - 1) / step);
    ground.height = static_cast<int>((rows + step - 1) / step);
    // Whole steps, so the area can reach a little past the map: 342 cells of 3 cover 1026 units
    // for 1025 columns. Every cell keeps the same size, which the cell arithmetic in
    // tintWithDensity relies on.
    ground.area = {0, 0, static_cast<double>(ground.width * step),
                   static_cast<double>(ground.height * step)};
    ground.greys.assign(static_cast<std::size_t>(ground.width) * ground.height, 0);
    for (int gx = 0; gx < ground.width; ++gx) {
        const auto x = static_cast<std::int32_t>(std::min<std::int64_t>(gx * step, columns - 1));
        const auto column = map.column(x);
        // A fine map's greys from its levels, so that its gentle slopes do not show as steps.
        const auto levels = map.levels(x);
        for (int gy = 0; gy < ground.height; ++gy) {
            const auto y = static_cast<std::size_t>(std::min<std::int64_t>(gy * step, rows - 1));
            // `levels` is empty for a map without fine levels, and the column's own heights serve
            // then. Both are scaled from 0 to 255, so height 0 becomes grey 48 and 255 becomes
            // 224; known ground thus never gets the 0 that stands for unknown.
            const double height = levels.empty() ? column[y] : heightOfLevel(levels[y]);
            ground.greys[static_cast<std::size_t>(gy) * ground.width + gx] =
                static_cast<std::uint8_t>(kLowGrey + height * (kHighGrey - kLowGrey) / 255.0);
        }
    }
    return ground;
}

// Fills `density` with one byte for each grey, in the same row order; groundColours tints only
// when the two sizes agree. The ground must therefore have its greys and area before this call,
// and new greys need a new call.
void tintWithDensity(Ground& ground, const DensityMask& mask, GroundRect field) {
    if (ground.empty()) return;
    ground.density.assign(ground.greys.size(), 0);
    const double cellWidth = ground.area.width() / ground.width;
    const double cellHeight = ground.area.height() / ground.height;
    for (int gy = 0; gy < ground.height; ++gy) {
        // The mask is asked at the cell's centre, hence the half: on a ground from 0 with cells 3
        // wide, cell 0 asks at 1.5 and cell 1 at 4.5.
        const double y = ground.area.y0 + (gy + 0.5) * cellHeight;
        for (int gx = 0; gx < ground.width; ++gx) {
            const double x = ground.area.x0 + (gx + 0.5) * cellWidth;
            double chance = 0;
            // Without a field, one mask pixel covers one ground unit from the origin, and ground
            // beyond the mask keeps chance 0. With a field, the mask is stretched over it, and the
            // position is passed as a fraction of the field's sides.
            if (field.empty()) {
                const double X = std::floor(x);
                const double Y = std::floor(y);
                // Compared as doubles before the casts, so that only positions inside the mask
                // become integers. The floor matters left of the origin: -0.5 becomes -1 and is
                // left out, where a plain cast would give pixel 0.
                if (X >= 0 && Y >= 0 && X < mask.width() && Y < mask.height())
                    chance =
                        mask.chanceAt(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
            } else {
                chance = mask.chanceOver((x - field.x0) / field.width(),
                                         (y - field.y0) / field.height());
            }
            ground.density[static_cast<std::size_t>(gy) * ground.width + gx] =
                static_cast<std::uint8_t>(std::lround(chance * 255));
        }
    }
}

std::vector<std::uint32_t> groundColours(const Ground& ground) {
    std::vector<std::uint32_t> pixels(ground.greys.size(), 0);
    const bool tinted = ground.density.size() == ground.greys.size();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t grey = ground.greys[i];
        // Unknown ground stays 0, a fully transparent pixel, whatever its density.
        if (grey == 0) continue;
        std::uint32_t r = grey, g = grey, b = grey;
        if (tinted) {
            // Half-way at most toward a forest green.
            const double a = 0.5 * ground.density[i] / 255.0;
            // For grey 100 at density 255, `a` is 0.5, and the pixel becomes red 70, green 135 and
            // blue 80. At density 0 the grey is unchanged.
            r = static_cast<std::uint32_t>(grey * (1 - a) + 40 * a);
            g = static_cast<std::uint32_t>(grey * (1 - a) + 170 * a);
            b = static_cast<std::uint32_t>(grey * (1 - a) + 60 * a);
        }
        pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    return pixels;
}

// Stands in for a height map by averaging the objects' altitudes in square cells. The result is
// empty when there are no objects or the area is empty, and cells that no object falls into stay
// unknown.
Ground groundOfAltitudes(const RunValues& records, GroundRect area, int largest) {
    Ground ground;
    if (records.objects.empty() || area.empty()) return ground;
    // About four objects a cell, so that most cells have one.
    const int side = std::clamp(
        static_cast<int>(std::sqrt(static_cast<double>(records.objects.size()) / 4)), 1, largest);
    // The longer side sets the cell, so that cells are square: 10000 objects give side 50, and an
    // area of 100 by 40 gets cells of 2, 50 across and 20 down.
    const double cell = std::max(area.width(), area.height()) / side;
    // The clamp holds the count within `side` should rounding push the quotient just over a whole
    // number, and gives a very thin area one cell at least.
    ground.width = std::clamp(static_cast<int>(std::ceil(area.width() / cell)), 1, side);
    ground.height = std::clamp(static_cast<int>(std::ceil(area.height() / cell)), 1, side);
    ground.area = {area.x0, area.y0, area.x0 + ground.width * cell, area.y0 + ground.height * cell};
    const std::size_t cells = static_cast<std::size_t>(ground.width) * ground.height;
    std::vector<double> sum(cells, 0);
    std::vector<std::uint32_t> count(cells, 0);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const RunObject& o : records.objects) {
        // An object on the far edge, or outside the area, counts toward the nearest border cell.
        const int gx = std::clamp(static_cast<int>((o.x - area.x0) / cell), 0, ground.width - 1);
        const int gy = std::clamp(static_cast<int>((o.y - area.y0) / cell), 0, ground.height - 1);
        const std::size_t at = static_cast<std::size_t>(gy) * ground.width + gx;
        sum[at] += o.altitude;
        ++count[at];
        low = std::min(low, double{o.altitude});
        high = std::max(high, double{o.altitude});
    }
    // Must come before the division by `range`, which would be zero here. Cells without objects
    // are filled as well, unlike below.
    if (!(high > low)) {
        // A flat run: level ground all over.
        ground.greys.assign(cells, static_cast<std::uint8_t>(kHighGrey - 24));
        return ground;
    }
    const double range = high - low;
    ground.greys.assign(cells, 0);
    for (std::size_t i = 0; i < cells; ++i) {
        if (count[i] == 0) continue;
        // The mean of a cell lies between the run's lowest and highest altitude: with 10 and 30 as
        // the ends, a mean of 20 gives 48 + 0.5 * 176 = 136.
        const double mean = sum[i] / count[i];
        ground.greys[i] =
            static_cast<std::uint8_t>(kLowGrey + (mean - low) / range * (kHighGrey - kLowGrey));
    }
    return ground;
}

// Takes the smaller of the two scales, so that the whole area shows, and centres it. An area of
// 100 by 100 on 420 by 220 pixels with margin 10 could have 4 or 2 pixels a unit; 2 is taken, and
// the area starts 110 pixels from the left and 10 from the top.
View View::fit(GroundRect area, int width, int height, int margin) {
    View view;
    // The floors here and on the usable size keep the divisions from zero when the area has no
    // extent or the margins use up the screen.
    const double w = std::max(area.width(), 1e-9);
    const double h = std::max(area.height(), 1e-9);
    const double usableW = std::max(width - 2 * margin, 1);
    const double usableH = std::max(height - 2 * margin, 1);
    view.pixelsPerUnit = std::min(usableW / w, usableH / h);
    view.originX = area.x0 + w / 2 - width / 2.0 / view.pixelsPerUnit;
    view.originY = area.y0 + h / 2 - height / 2.0 / view.pixelsPerUnit;
    return view;
}

// Keeps the ground point under (px, py) where it is. From origin 0 at 2 pixels a unit, pixel 100
// shows 50; doubling the scale moves the origin to 50 - 100 / 4 = 25, and 50 is at pixel 100
// still.
View View::zoomedAt(double px, double py, double factor) const {
    View view = *this;
    const double wx = worldX(px);
    const double wy = worldY(py);
    view.pixelsPerUnit = std::clamp(pixelsPerUnit * factor, 1e-9, 1e9);
    // Uses the clamped scale, not `factor`, so that zooming on at either limit does not shift the
    // view.
    view.originX = wx - px / view.pixelsPerUnit;
    view.originY = wy - py / view.pixelsPerUnit;
    return view;
}

// Throws TooLargeError, through runValuesOf, when the records have more names than RunValues
// holds.
TopView::TopView(const scene::SceneRecords& records) : TopView(runValuesOf(records)) {}

TopView::TopView(RunValues values, unsigned threads)
    : TopView(std::make_shared<const RunValues>(std::move(values)), threads) {}

// The values are shared and const, so a caller can keep using them beside the view. A null pointer
// becomes an empty set of values, and the code below needs no null check.
TopView::TopView(std::shared_ptr<const RunValues> values, unsigned threads)
    : mValues(values ? std::move(values) : std::make_shared<const RunValues>()) {
    const std::size_t n = records().objects.size();
    mNameCounts.assign(records().names.size(), 0);
    GroundRect b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
    double largestScale = 0;
    for (const RunObject& o : records().objects) {
        ++mNameCounts[o.name];
        // The bound so far goes first: std::min and std::max return their first argument when the
        // second is NaN, so an object with a NaN position does not spoil the bounds.
        b.x0 = std::min(b.x0, double{o.x});
        b.y0 = std::min(b.y0, double{o.y});
        b.x1 = std::max(b.x1, double{o.x});
        b.y1 = std::max(b.y1, double{o.y});
        largestScale = std::max(largestScale, std::fabs(finiteOr(o.scale, 0)));
        mHeadings = mHeadings || o.turn.present();
    }
    if (records().objects.empty()) b = {0, 0, 1, 1};
    // A single object, or objects in one straight row or column, would leave a side of zero; one
    // unit gives the grid an area to divide.
    if (!(b.x1 > b.x0)) b.x1 = b.x0 + 1;
    if (!(b.y1 > b.y0)) b.y1 = b.y0 + 1;
    mBounds = b;
    // Needs mBounds, from which the cells are laid out. `positions[k]` belongs to the object
    // `mCellObjects[k]`, so that the search below reads neighbours from one block of memory.
    const std::vector<std::array<float, 2>> positions = buildIndex(threads);

    // Nearest distances: the cells around an object, ring by ring, until a neighbour is
    // found that no farther ring could beat (at most kRings rings out). Rows of cells in
    // parts, each object's distance at its place in the grid.
    constexpr std::int64_t kRings = 8;
    std::vector<float> nearest(n);
    const auto rows = static_cast<std::size_t>(mRows);
    const std::size_t parts =
        std::clamp<std::size_t>(n >> 15, 1, std::max<std::size_t>(threads, 1) * 4);
    std::vector<double> partClosest(parts, std::numeric_limits<double>::infinity());
    // A part takes whole rows and writes only its own `partClosest` entry and the `nearest` places
    // of its own cells, so the threads need no lock. With fewer rows than parts, the entries not
    // used stay infinite and do not affect the minimum.
    runParts(threads, std::min(parts, rows), [&](std::size_t part) {
        const std::size_t used = std::min(parts, rows);
        double closest = std::numeric_limits<double>::infinity();
        for (auto row = static_cast<std::int64_t>(partBegin(rows, used, part));
             row < static_cast<std::int64_t>(partBegin(rows, used, part + 1)); ++row) {
            for (std::int64_t column = 0; column < mColumns; ++column) {
                const std::size_t cell = static_cast<std::size_t>(row * mColumns + column);
                for (std::uint32_t k = mCellStart[cell]; k < mCellStart[cell + 1]; ++k) {
                    const std::array<float, 2> a = positions[k];
                    double best = std::numeric_limits<double>::infinity();
                    for (std::int64_t ring = 1; ring <= kRings; ++ring) {
                        for (std::int64_t r = std::max<std::int64_t>(row - ring, 0);
                             r <= std::min(row + ring, mRows - 1); ++r) {
                            for (std::int64_t c = std::max<std::int64_t>(column - ring, 0);
                                 c <= std::min(column + ring, mColumns - 1); ++c) {
                                // Only the ring's own cells: the inner ones were looked at.
                                if (std::max(std::abs(r - row), std::abs(c - column)) != ring &&
                                    ring > 1)
                                    continue;
                                const std::size_t other =
                                    static_cast<std::size_t>(r * mColumns + c);
                                for (std::uint32_t j = mCellStart[other]; j < mCellStart[other + 1];
                                     ++j) {
                                    if (j == k) continue;
                                    const double dx = double{positions[j][0]} - a[0];
                                    const double dy = double{positions[j][1]} - a[1];
                                    const double d = dx * dx + dy * dy;
                                    // Objects at exactly the same place are passed over: a
                                    // distance of zero would let duplicates shrink the dots to
                                    // nothing. Distances stay squared until the search ends.
                                    if (d > 0 && d < best) best = d;
                                }
                            }
                        }
                        // Every object within `ring` cell widths has been seen by now. With cells
                        // of 2, a neighbour at 1.5 ends the search after ring 1, as 2.25 <= 4; one
                        // at 2.5 has 6.25, and ring 2 must be read in case something closer lies
                        // there.
                        const double reach = static_cast<double>(ring) * mCell;
                        if (best <= reach * reach) break;
                    }
                    // An object with no neighbour found counts as eight cells away.
                    const double distance = std::isfinite(best) ? std::sqrt(best) : kRings * mCell;
                    nearest[k] = static_cast<float>(distance);
                    closest = std::min(closest, distance);
                }
            }
        }
        partClosest[part] = closest;
    });
    const double closest = *std::min_element(partClosest.begin(), partClosest.end());
    double diameter = mCell;
    if (!nearest.empty()) {
        auto middle = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
        // Puts the median in the middle and shuffles the rest, so `nearest` no longer matches the
        // grid's places after this.
        std::nth_element(nearest.begin(), middle, nearest.end());
        // The closest pair sets the size, so that objects kept apart show apart; a run
        // without spacing has a few very close pairs, which must not shrink every dot.
        diameter = std::max(closest, double{*middle} / 4);
    }
    // The object of the largest scale gets the full diameter: for diameter 2 and largest scale 2,
    // the unit radius is 0.5 and the largest radius 1. When every scale is zero the divisor is 1,
    // which avoids dividing by zero.
    mUnitRadius = diameter / 2 / (largestScale > 0 ? largestScale : 1);
    mLargestRadius = largestScale > 0 ? diameter / 2 : 0;
}

// Adds the index to what the values take, counted by capacity, as that is what the vectors really
// hold.
double TopView::bytesPerObject() const {
    if (records().objects.empty()) return 0;
    return records().bytesPerObject() +
           static_cast<double>((mCellStart.capacity() + mCellObjects.capacity()) *
                               sizeof(std::uint32_t)) /
               static_cast<double>(records().objects.size());
}

// Sorts the objects by cell in two passes, count and place. Afterwards cell c holds the entries of
// mCellObjects from mCellStart[c] up to, but not including, mCellStart[c + 1]; cells lie row by
// row. Returns the positions in that same order.
std::vector<std::array<float, 2>> TopView::buildIndex(unsigned threads) {
    const std::size_t n = records().objects.size();
    const double area = mBounds.width() * mBounds.height();
    constexpr double kMostAlongASide = 1 << 16;
    // About two objects a cell, and never more cells along a side than kMostAlongASide: a
    // long row of objects must not pile into the last cell.
    mCell = std::max({std::sqrt(2 * area / static_cast<double>(std::max<std::size_t>(n, 1))),
                      mBounds.width() / kMostAlongASide, mBounds.height() / kMostAlongASide});
    if (!(mCell > 0) || !std::isfinite(mCell)) mCell = 1;
    // The added 1 gives the far edge a cell of its own: a width of 100 with cells of 2 makes 51
    // columns, and an object at 100 falls into column 50.
    mColumns = cutToRange(mBounds.width() / mCell + 1, 1, 1 << 17);
    mRows = cutToRange(mBounds.height() / mCell + 1, 1, 1 << 17);
    // Both passes must get the same cell for an object, or the places counted would not match
    // those filled. The cut to the range also sends NaN to cell 0.
    const auto cellOf = [&](const RunObject& o) {
        const auto c = cutToRange((o.x - mBounds.x0) / mCell, 0, mColumns - 1);
        const auto r = cutToRange((o.y - mBounds.y0) / mCell, 0, mRows - 1);
        return static_cast<std::size_t>(r * mColumns + c);
    };
    const std::size_t cells = static_cast<std::size_t>(mColumns * mRows);
    mCellObjects.resize(n);
    // Each part counts its objects a cell, then places them after the earlier parts' ones:
    // within a cell the objects keep their order, as on one thread. Few parts, as each
    // holds a count for every cell.
    const std::size_t parts = std::clamp<std::size_t>(n >> 16, 1, std::min(threads, 8u));
    std::vector<std::uint32_t> counts(parts * cells, 0);
    runParts(threads, parts, [&](std::size_t p) {
        std::uint32_t* own = counts.data() + p * cells;
        for (std::size_t i = partBegin(n, parts, p); i < partBegin(n, parts, p + 1); ++i)
            ++own[cellOf(records().objects[i])];
    });
    mCellStart.assign(cells + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        mCellStart[c] = at;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::uint32_t count = counts[p * cells + c];
            // The count is replaced by the first place of this part in this cell. If two parts
            // have 3 and 2 objects in a cell that starts at 10, they write from 10 and from 13,
            // and the next cell starts at 15.
            counts[p * cells + c] = at;
            at += count;
        }
    }
    mCellStart[cells] = at;
    std::vector<std::array<float, 2>> positions(n);
    // Must split the objects exactly as the counting pass did. No two parts share a place, so they
    // write without a lock.
    runParts(threads, parts, [&](std::size_t p) {
        std::uint32_t* place = counts.data() + p * cells;
        for (std::size_t i = partBegin(n, parts, p); i < partBegin(n, parts, p + 1); ++i) {
            const RunObject& o = records().objects[i];
            const std::uint32_t at = place[cellOf(o)]++;
            mCellObjects[at] = static_cast<std::uint32_t>(i);
            positions[at] = {o.x, o.y};
        }
    });
    return positions;
}

// The objects' bounds joined with the ground's area. The grid keeps using mBounds alone, so a
// ground set later does not disturb the index.
GroundRect TopView::bounds() const {
    GroundRect b = mBounds;
    if (!mGround.empty()) {
        b.x0 = std::min(b.x0, mGround.area.x0);
        b.y0 = std::min(b.y0, mGround.area.y0);
        b.x1 = std::max(b.x1, mGround.area.x1);
        b.y1 = std::max(b.y1, mGround.area.y1);
    }
    return b;
}

// Widened by the largest dot's radius, so that dots on the edge are not cut off when the view is
// fitted.
GroundRect TopView::fitArea() const {
    GroundRect b = bounds();
    const double r = std::isfinite(mLargestRadius) ? mLargestRadius : 0;
    b.x0 -= r;
    b.y0 -= r;
    b.x1 += r;
    b.y1 += r;
    return b;
}

std::uint32_t TopView::colourOf(std::uint32_t name) {
    constexpr std::uint32_t kColours = std::size(kPalette);
    const std::uint32_t base = kPalette[name % kColours];
    // Past the palette, every round is a little darker.
    const std::uint32_t round = std::min<std::uint32_t>(name / kColours, 3);
    const auto darker = [&](int shift) {
        const std::uint32_t c = (base >> shift) & 0xFF;
        return (c * (4 - round) / 4) << shift;
    };
    return 0xFF000000u | darker(16) | darker(8) | darker(0);
}

// The radius in pixels that both draw and objectAt use, so that a dot is hit where it is seen. A
// negative scale counts by its size, and a radius that is not finite gets the smallest dot.
double TopView::pixelRadiusOf(const RunObject& o, const View& view) const {
    return std::clamp(finiteOr(std::fabs(radiusOf(o)) * view.pixelsPerUnit, 0), 0.5, 512.0);
}

// Draws in the order of the records, later objects over earlier ones. `stride` counts pixels, not
// bytes, and may differ from the width. The buffer is not cleared here, so what it held shows
// between the dots.
void TopView::draw(const PixelBuffer& buffer, const View& view) const {
    const int width = buffer.width;
    const int height = buffer.height;
    std::uint32_t* const pixels = buffer.pixels;
    const auto plot = [&](int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * buffer.stride + static_cast<std::size_t>(x)] =
                colour;
    };
    for (const RunObject& o : records().objects) {
        const double sx = view.screenX(o.x);
        const double sy = view.screenY(o.y);
        const double r = pixelRadiusOf(o, view);
        // Negated so that a NaN position is skipped as well. As the radius is 512 at most, what
        // passes is close enough to the screen for the integer casts below.
        if (!(sx + r >= 0 && sy + r >= 0 && sx - r < width && sy - r < height)) continue;
        const std::uint32_t colour = colourOf(o.name);
        // A disc this small can miss every pixel centre: radius 0.5 around (10, 10) lies 0.71 from
        // the nearest ones and would vanish. One plotted pixel keeps the object visible.
        if (r < 0.75) {
            plot(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)), colour);
            continue;
        }
        // Every pixel whose centre lies within the disc.
        const int top = std::max(static_cast<int>(std::ceil(sy - r - 0.5)), 0);
        const int bottom = std::min(static_cast<int>(std::floor(sy + r - 0.5)), height - 1);
        for (int y = top; y <= bottom; ++y) {
            const double dy = y + 0.5 - sy;
            // Rounding can take the difference just below zero at the top or bottom row, and the
            // root would be NaN.
            const double half = std::sqrt(std::max(r * r - dy * dy, 0.0));
            const int left = std::max(static_cast<int>(std::ceil(sx - half - 0.5)), 0);
            const int right = std::min(static_cast<int>(std::floor(sx + half - 0.5)), width - 1);
            std::uint32_t* row = pixels + static_cast<std::size_t>(y) * buffer.stride;
            for (int x = left; x <= right; ++x) row[x] = colour;
        }
        if (o.turn.present() && r >= 2.5) {
            // Where the object's own x axis points, seen from above.
            const Orientation q = o.turn.orientation();
            const double ax = 1 - 2 * (q.y * q.y + q.z * q.z);
            const double az = 2 * (q.x * q.z - q.w * q.y);
            const double length = std::hypot(ax, az);
            // The axis points straight up or down and has no direction on the screen, and dividing
            // by this length would blow up.
            if (length < 1e-6) continue;
            // Steps of half a pixel at most, so that the line has no gaps; with a radius of 2.5 or
            // more there are at least five, and the division by `steps` holds.
            const double steps = std::ceil(r * 2);
            for (double s = 0; s <= steps; ++s) {
                const double t = s / steps * r;
                plot(static_cast<int>(std::floor(sx + ax / length * t)),
                     static_cast<int>(std::floor(sy + az / length * t)), kHeadingColour);
            }
        }
    }
}

std::optional<std::size_t> TopView::objectAt(double px, double py, const View& view,
                                             double reach) const {
    if (records().objects.empty()) return std::nullopt;
    const double wx = view.worldX(px);
    const double wy = view.worldY(py);
    const double largestRadius = std::max(mUnitRadius, 0.5 / view.pixelsPerUnit);
    const double within = largestRadius * 2 + reach / view.pixelsPerUnit;
    const auto span = cutToRange(within / mCell + 1, 1, 32);
    // Cut to a cell's reach beyond the grid: farther out no dot can be hit.
    const auto column =
        cutToRange(std::floor((wx - mBounds.x0) / mCell), -span - 1, mColumns + span);
    const auto row = cutToRange(std::floor((wy - mBounds.y0) / mCell), -span - 1, mRows + span);
    std::optional<std::size_t> best;
    double bestGap = reach;
    for (std::int64_t r = std::max<std::int64_t>(row - span, 0);
         r <= std::min(row + span, mRows - 1); ++r) {
        for (std::int64_t c = std::max<std::int64_t>(column - span, 0);
             c <= std::min(column + span, mColumns - 1); ++c) {
            const std::size_t cell = static_cast<std::size_t>(r * mColumns + c);
            for (std::uint32_t k = mCellStart[cell]; k < mCellStart[cell + 1]; ++k) {
                const RunObject& o = records().objects[mCellObjects[k]];
                const double d = std::hypot(view.screenX(o.x) - px, view.screenY(o.y) - py);
                // Measured from the dot's edge, and negative inside it. At 4 pixels from the
                // centre of a dot of radius 5 the gap is -1, at 1 pixel from one of radius 3 it is
                // -2, and the second is picked.
                const double gap = d - pixelRadiusOf(o, view);
                // On equal gaps the later one visited wins; within a cell that is the object drawn
                // later, on top. A gap of NaN fails the comparison and is never picked.
                if (gap <= bestGap) {
                    bestGap = gap;
                    best = mCellObjects[k];
                }
            }
        }
    }
    return best;
}

std::string TopView::describe(std::size_t index) const {
    // `at` throws std::out_of_range for an index past the objects, before anything else is read
    // with it.
    const RunObject& o = records().objects.at(index);
    const auto number = [](float value) {
        // Values that are not finite go to describeNumber, so formatNumber is handed only finite
        // ones.
        return std::isfinite(value) ? formatNumber(value) : describeNumber(value);
    };
    return records().elementName(index) + "  " + records().names[o.name] + "\nposition " +
           number(o.x) + ", " + number(o.y) + "  altitude " + number(o.altitude) + "  scale " +
           number(o.scale);
}

}  // namespace quillow
