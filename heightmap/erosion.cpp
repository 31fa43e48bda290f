// SPDX-License-Identifier: MIT
#include "heightmap/erosion.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Wears a height map down in two ways, by sliding material off steep slopes and by running water
// droplets over it, and measures slope and total height. Both ways copy the heights into doubles
// with heightsOf, work on the copy and write it back with storeHeights, so the map keeps its old
// heights until the main work is done. erodeThermal then cuts what is still too steep, on the
// stored levels. It shares its columns among threads, whereas erodeHydraulic runs its droplets one
// after another, each on the ground the last one left.
constexpr std::array<std::array<int, 2>, 8> kNeighbours = {
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};

[[noreturn]] void refuse(std::string_view label, double value, const std::string& range) {
    throw ConversionError("\"" + std::string(label) + "\": " + describeNumber(value) +
                          " is outside " + range + ".");
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The map's heights as doubles, column after column.
struct Heights {
    std::size_t columns;
    std::size_t rows;
    std::vector<double> h;
    // A step in x is a step of `rows` in the index; erodeThermal builds its neighbour offsets on
    // this order.
    double& at(std::size_t x, std::size_t y) { return h[x * rows + y]; }
    double at(std::size_t x, std::size_t y) const { return h[x * rows + y]; }
};

// The map must have a grid; the callers check that first.
Heights heightsOf(const HeightMap& map) {
    Heights heights{
        static_cast<std::size_t>(map.maxX()) + 1, static_cast<std::size_t>(map.maxY()) + 1, {}};
    requireMemory(static_cast<double>(heights.columns) * static_cast<double>(heights.rows) * 24,
                  "Eroding the map");
    heights.h.resize(heights.columns * heights.rows);
    for (std::size_t x = 0; x < heights.columns; ++x)
        for (std::size_t y = 0; y < heights.rows; ++y)
            heights.at(x, y) =
                map.preciseHeightAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    return heights;
}

void storeHeights(const Heights& heights, HeightMap& map) {
    map.makeFine();
    for (std::size_t x = 0; x < heights.columns; ++x) {
        std::uint16_t* levels = map.levels(static_cast<std::int32_t>(x)).data();
        for (std::size_t y = 0; y < heights.rows; ++y) {
            const double level = std::nearbyint(heights.at(x, y) * kLevelsPerUnit);
            // Clamped before the cast, because converting a double outside the 16-bit range is
            // undefined.
            levels[y] = static_cast<std::uint16_t>(std::clamp(level, 0.0, double{kTopLevel}));
        }
    }
    map.roundLevels();
}

// Cuts every level back so that no neighbour lies more than `axis` levels below it (`diagonal`
// along a diagonal), sweeping forth and back until nothing changes.
void cutSteeperThan(HeightMap& map, std::int64_t axis, std::int64_t diagonal) {
    const std::int32_t maxX = map.maxX();
    const std::int32_t maxY = map.maxY();
    bool changed = true;
    // Lowers cell (x, y) to at most `limit` above its neighbour; one off the grid sets no bound.
    // Levels only go down, and not below 0 as the limits are not negative, so the sweeps come to
    // an end.
    const auto lower = [&](std::int32_t x, std::int32_t y, std::int32_t nx, std::int32_t ny,
                           std::int64_t limit) {
        if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) return;
        const std::int64_t bound = std::int64_t{map.levelAt(nx, ny)} + limit;
        if (map.levelAt(x, y) > bound) {
            map.levels(x)[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(bound);
            changed = true;
        }
    };
    while (changed) {
        changed = false;
        // Compares with the four neighbours already visited in this sweep, so a cut carries on in
        // one go: with `axis` 10, a single column of 0, 50, 50, 50 becomes 0, 10, 20, 30.
        for (std::int32_t x = 0; x <= maxX; ++x)
            for (std::int32_t y = 0; y <= maxY; ++y) {
                lower(x, y, x - 1, y - 1, diagonal);
                lower(x, y, x - 1, y, axis);
                lower(x, y, x - 1, y + 1, diagonal);
                lower(x, y, x, y - 1, axis);
            }
        // The other four neighbours, from the far corner back, so that a low cell also limits
        // those before it.
        for (std::int32_t x = maxX; x >= 0; --x)
            for (std::int32_t y = maxY; y >= 0; --y) {
                lower(x, y, x + 1, y + 1, diagonal);
                lower(x, y, x + 1, y, axis);
                lower(x, y, x + 1, y - 1, diagonal);
                lower(x, y, x, y + 1, axis);
            }
    }
    map.roundLevels();
}

// A droplet's random numbers: a hash of the seed, the droplet and the draw.
double unitDraw(std::uint64_t seed, std::uint64_t droplet, std::uint64_t draw) {
    // Depends on the three arguments alone, so no droplet's numbers hang on what another drew. The
    // products wrap modulo 2^64, as unsigned arithmetic defines.
    std::uint64_t z = seed ^ (droplet * 0x9E3779B97F4A7C15ull) ^ (draw * 0xD1B54A32D192ED03ull);
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly; the result runs from 0 to just below 1, which keeps a
    // droplet's start short of the last column and row.
    return static_cast<double>(z >> 11) * 0x1p-53;
}

}  // namespace

void checkThermal(const ThermalOptions& o) {
    // Negated so that NaN is refused too. Both ends are excluded; staying below 89 also keeps the
    // talus + 0.5 of the final cut short of 90 degrees.
    if (!(o.talus > 0 && o.talus < 89)) refuse(erosionlabel::kTalus, o.talus, "0 to 89 degrees");
    if (o.iterations < 0 || o.iterations > 100000)
        refuse(erosionlabel::kIterations, o.iterations, "0 to 100000");
}

void checkHydraulic(const HydraulicOptions& o) {
    if (o.droplets < 0 || o.droplets > 1000000000)
        refuse(erosionlabel::kDroplets, static_cast<double>(o.droplets), "0 to 1000000000");
}

void erodeThermal(HeightMap& map, const ThermalOptions& options, unsigned threads) {
    checkThermal(options);
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    if (threads == 0) threads = availableThreads();
    Heights now = heightsOf(map);
    Heights next = now;
    const std::size_t columns = now.columns;
    const std::size_t rows = now.rows;
    // The height difference allowed over one cell. Heights and cell widths count in the same unit:
    // 45 degrees allows 1 along an axis and about 1.41 along a diagonal.
    const double slope = std::tan(radians(options.talus));
    std::array<double, 8> limit{};
    for (std::size_t k = 0; k < 8; ++k)
        limit[k] = slope * (kNeighbours[k][0] != 0 && kNeighbours[k][1] != 0 ? std::sqrt(2.0) : 1);
    std::vector<double> moved(columns * rows);
    std::vector<double> excessSum(columns * rows);
    const std::size_t parts = std::min<std::size_t>(columns, std::size_t{threads} * 8);
    // Neighbour k of cell a is cell a + offset[k]; away from the edges every one is there.
    std::array<std::ptrdiff_t, 8> offset{};
    for (std::size_t k = 0; k < 8; ++k)
        offset[k] =
            static_cast<std::ptrdiff_t>(kNeighbours[k][0]) * static_cast<std::ptrdiff_t>(rows) +
            kNeighbours[k][1];
    // Worked out in signed numbers, as x - 1 in column 0 would wrap round in std::size_t.
    const auto inside = [&](std::size_t x, std::size_t y, std::size_t k) {
        const std::int64_t nx = static_cast<std::int64_t>(x) + kNeighbours[k][0];
        const std::int64_t ny = static_cast<std::int64_t>(y) + kNeighbours[k][1];
        return nx >= 0 && ny >= 0 && nx < static_cast<std::int64_t>(columns) &&
               ny < static_cast<std::int64_t>(rows);
    };
    const auto onEdge = [&](std::size_t x, std::size_t y) {
        return x == 0 || y == 0 || x + 1 == columns || y + 1 == rows;
    };
    for (std::int32_t iteration = 0; iteration < options.iterations; ++iteration) {
        // Taken anew each round, since the swap at the end exchanges the buffers.
        const double* h = now.h.data();
        // What each cell gives away, and how it shares it among its lower neighbours.
        runParts(threads, parts, [&](std::size_t part) {
            // A part writes moved and excessSum for its own columns only, and h is just read, so
            // the parts need no lock.
            for (std::size_t x = partBegin(columns, parts, part);
                 x < partBegin(columns, parts, part + 1); ++x)
                for (std::size_t y = 0; y < rows; ++y) {
                    const std::size_t a = x * rows + y;
                    const bool edge = onEdge(x, y);
                    double sum = 0;
                    double most = 0;
                    for (std::size_t k = 0; k < 8; ++k) {
                        if (edge && !inside(x, y, k)) continue;
                        const double e = h[a] - h[a + offset[k]] - limit[k];
                        if (e > 0) {
                            sum += e;
                            most = std::max(most, e);
                        }
                    }
                    // A quarter of the largest excess: half would level one pair, and a cell
                    // may give and take at once.
                    moved[a] = most / 4;
                    // Divides moved[a] into shares later: excesses of 4 and 2 give a sum of 6 and
                    // moved 1, of which the neighbours get 4/6 and 2/6.
                    excessSum[a] = sum;
                }
        });
        runParts(threads, parts, [&](std::size_t part) {
            // Needs moved and excessSum complete for every column, as neighbours may belong to
            // another part. Each cell gathers what it receives instead of being handed it, so a
            // part again writes its own columns only and the result does not depend on the number
            // of threads.
            for (std::size_t x = partBegin(columns, parts, part);
                 x < partBegin(columns, parts, part + 1); ++x)
                for (std::size_t y = 0; y < rows; ++y) {
                    const std::size_t a = x * rows + y;
                    const bool edge = onEdge(x, y);
                    double height = h[a] - moved[a];
                    for (std::size_t k = 0; k < 8; ++k) {
                        if (edge && !inside(x, y, k)) continue;
                        // A negative offset becomes a huge unsigned number, and the sum wraps back
                        // to the right index.
                        const std::size_t b = a + static_cast<std::size_t>(offset[k]);
                        // Also keeps the division below from meeting an excessSum of 0.
                        if (moved[b] <= 0) continue;
                        // The neighbour sees this cell in the opposite direction, as far.
                        const double e = h[b] - h[a] - limit[k];
                        // This is the excess the neighbour found in the first pass, so its shares
                        // add up to what it gave, apart from rounding.
                        if (e > 0) height += moved[b] * e / excessSum[b];
                    }
                    next.h[a] = height;
                }
        });
        std::swap(now.h, next.h);
    }
    storeHeights(now, map);
    // The rounds may end before every slope is down to the talus. This cut allows half a degree
    // more, with limits rounded down to whole levels. It removes height without laying it
    // elsewhere, so the total may fall.
    const double bound = std::tan(radians(options.talus + 0.5)) * kLevelsPerUnit;
    cutSteeperThan(map, static_cast<std::int64_t>(std::floor(bound)),
                   static_cast<std::int64_t>(std::floor(bound * std::sqrt(2.0))));
}

void erodeHydraulic(HeightMap& map, const HydraulicOptions& options) {
    checkHydraulic(options);
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    Heights heights = heightsOf(map);
    const double width = static_cast<double>(heights.columns - 1);
    const double depth = static_cast<double>(heights.rows - 1);
    // A droplet needs a square of four cells; a map one cell wide or deep is only stored back.
    if (width < 1 || depth < 1) return storeHeights(heights, map);
    constexpr double kInertia = 0.05;
    constexpr double kCapacity = 4;
    constexpr double kMinSlope = 0.01;
    constexpr double kErosion = 0.3;
    constexpr double kDeposition = 0.3;
    constexpr double kEvaporation = 0.01;
    constexpr double kGravity = 4;
    constexpr int kLifetime = 64;
    struct Corner {
        std::size_t x;
        std::size_t y;
        double u;
        double v;
    };
    // Gives the square's lowest cell and the point's place in it, u and v from 0 to below 1. The
    // point must lie below `width` and `depth`, or x + 1 and y + 1 would leave the grid.
    const auto cornerOf = [](double px, double py) {
        const double fx = std::floor(px);
        const double fy = std::floor(py);
        return Corner{static_cast<std::size_t>(fx), static_cast<std::size_t>(fy), px - fx, py - fy};
    };
    // Lays `amount` (negative: takes it) on the four cells around the corner by their weights;
    // gives what was really laid, as no cell goes below 0.
    const auto lay = [&](const Corner& c, double amount) {
        const double weights[4] = {(1 - c.u) * (1 - c.v), c.u * (1 - c.v), (1 - c.u) * c.v,
                                   c.u * c.v};
        const std::size_t xs[4] = {c.x, c.x + 1, c.x, c.x + 1};
        const std::size_t ys[4] = {c.y, c.y, c.y + 1, c.y + 1};
        double laid = 0;
        for (int k = 0; k < 4; ++k) {
            double& h = heights.at(xs[k], ys[k]);
            double part = amount * weights[k];
            // A cell gives no more than it has: taking 1 amid four cells asks each for 0.25, and
            // if one holds only 0.1 the result is -0.85.
            if (h + part < 0) part = -h;
            h += part;
            laid += part;
        }
        return laid;
    };
    // The fixed order and draws that depend on seed and index alone make a run repeatable.
    for (std::int64_t n = 0; n < options.droplets; ++n) {
        const auto droplet = static_cast<std::uint64_t>(n);
        double px = unitDraw(options.seed, droplet, 0) * width;
        double py = unitDraw(options.seed, droplet, 1) * depth;
        double dx = 0;
        double dy = 0;
        double speed = 1;
        double water = 1;
        double sediment = 0;
        Corner at = cornerOf(px, py);
        for (int step = 0; step < kLifetime; ++step) {
            at = cornerOf(px, py);
            const double h00 = heights.at(at.x, at.y);
            const double h10 = heights.at(at.x + 1, at.y);
            const double h01 = heights.at(at.x, at.y + 1);
            const double h11 = heights.at(at.x + 1, at.y + 1);
            // The slope in x and in y, each blended from two opposite sides of the square.
            const double gx = (h10 - h00) * (1 - at.v) + (h11 - h01) * at.v;
            const double gy = (h01 - h00) * (1 - at.u) + (h11 - h10) * at.u;
            const double hOld = h00 * (1 - at.u) * (1 - at.v) + h10 * at.u * (1 - at.v) +
                                h01 * (1 - at.u) * at.v + h11 * at.u * at.v;
            // Mostly downhill, against the gradient, with a twentieth of the old direction kept.
            dx = dx * kInertia - gx * (1 - kInertia);
            dy = dy * kInertia - gy * (1 - kInertia);
            const double length = std::sqrt(dx * dx + dy * dy);
            // Flat ground under a droplet that has no direction yet; going on would divide by 0.
            if (length == 0) break;
            dx /= length;
            dy /= length;
            const double nx = px + dx;
            const double ny = py + dy;
            // The droplet stops at its last valid point, px and py, and what it carries is laid
            // there.
            if (!(nx >= 0 && nx < width && ny >= 0 && ny < depth)) break;
            const Corner to = cornerOf(nx, ny);
            const double hNew = heights.at(to.x, to.y) * (1 - to.u) * (1 - to.v) +
                                heights.at(to.x + 1, to.y) * to.u * (1 - to.v) +
                                heights.at(to.x, to.y + 1) * (1 - to.u) * to.v +
                                heights.at(to.x + 1, to.y + 1) * to.u * to.v;
            const double dh = hNew - hOld;
            // With speed and water at 1, a drop of 0.5 gives a capacity of 2, and a level step
            // still gives 0.04 through kMinSlope.
            const double capacity = std::max(-dh, kMinSlope) * speed * water * kCapacity;
            if (sediment > capacity || dh > 0) {
                // After a climb it fills the ground behind, by no more than the height climbed or
                // the load carried; otherwise it drops 30 percent of the surplus.
                const double drop =
                    dh > 0 ? std::min(dh, sediment) : (sediment - capacity) * kDeposition;
                sediment -= lay(at, drop);
            } else {
                // Takes no more than the drop to the next point: with capacity 2, no load and a
                // drop of 0.5, 0.6 is wanted and 0.5 taken.
                const double take = std::min((capacity - sediment) * kErosion, -dh);
                // lay returns a negative amount here, so the load grows by what the cells really
                // gave up.
                sediment -= lay(at, -take);
            }
            speed = std::sqrt(std::max(speed * speed + dh * kGravity, 0.0));
            water *= 1 - kEvaporation;
            px = nx;
            py = ny;
        }
        // What the droplet still carries stays where it ends.
        if (sediment > 0)
            lay(cornerOf(std::min(px, width - 1e-9), std::min(py, depth - 1e-9)), sediment);
    }
    storeHeights(heights, map);
}

// Gives degrees, on the scale of the talus; 0 without a grid or with a single cell.
double steepestSlope(const HeightMap& map) {
    if (!map.hasGrid()) return 0;
    double steepest = 0;
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows()) {
            const double h = map.preciseHeightAt(x, y);
            // Each pair once: the neighbours after this cell.
            for (const auto [ox, oy] :
                 {std::array{1, -1}, std::array{1, 0}, std::array{1, 1}, std::array{0, 1}}) {
                if (!map.contains(std::int64_t{x} + ox, std::int64_t{y} + oy)) continue;
                const double d = std::fabs(h - map.preciseHeightAt(x + ox, y + oy));
                const double run = ox != 0 && oy != 0 ? std::sqrt(2.0) : 1.0;
                // A difference of 1 gives 45 degrees along an axis and about 35.3 along a
                // diagonal.
                steepest = std::max(steepest, std::atan(d / run) * 180 / std::numbers::pi);
            }
        }
    return steepest;
}

// Compared before and after erosion, the sum shows how much height was lost, for example to the
// final cut in erodeThermal.
double totalHeight(const HeightMap& map) {
    double sum = 0;
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows()) sum += map.preciseHeightAt(x, y);
    return sum;
}

}  // namespace quillow
