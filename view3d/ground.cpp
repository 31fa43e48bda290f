// SPDX-License-Identifier: MIT
#include "view3d/ground.h"

#include "heightmap/terrainheight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace quillow::view3d {
namespace {

// `count` coordinates from 0 to `end`: the middle of every cell and both edges when they
// fit, else evenly spaced.
std::vector<double> mapCoordinates(std::int32_t maxIndex, int largest) {
    // The last cell index is one less than the number of cells, and the map spans 0 to `cells`. A
    // `maxIndex` of 3 gives 4 cells and the six coordinates 0, 0.5, 1.5, 2.5, 3.5 and 4.
    const std::size_t cells = static_cast<std::size_t>(maxIndex) + 1;
    std::vector<double> xs;
    if (cells + 2 <= static_cast<std::size_t>(std::max(largest, 3))) {
        xs.reserve(cells + 2);
        xs.push_back(0);
        for (std::size_t c = 0; c < cells; ++c) xs.push_back(static_cast<double>(c) + 0.5);
        xs.push_back(static_cast<double>(cells));
        return xs;
    }
    // At least three points, so the division by `count - 1` below never meets zero. 1000 cells
    // sampled at 257 points stand 1000 / 256 = 3.90625 apart, and the last one falls on the map's
    // edge itself.
    const std::size_t count = static_cast<std::size_t>(std::max(largest, 3));
    xs.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        xs.push_back(static_cast<double>(cells) * static_cast<double>(k) /
                     static_cast<double>(count - 1));
    return xs;
}

// The smallest grid that still makes a mesh: two points a side, one altitude. A side without
// length is widened to 1, because meshOf divides by the distance between neighbouring coordinates.
scene::TerrainGrid levelGround(double x0, double y0, double x1, double y1, double altitude) {
    scene::TerrainGrid grid;
    grid.xs = {x0, x1 > x0 ? x1 : x0 + 1};
    grid.ys = {y0, y1 > y0 ? y1 : y0 + 1};
    grid.heights.assign(4, altitude);
    return grid;
}

// Reorders `values` in place, and needs at least one: with none, `middle` would be the end
// iterator. Of an even number it takes the upper middle, so 1, 2, 3, 4 gives 3.
double median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

scene::TerrainGrid mapGround(const HeightMap& map, double multiplier, int largest) {
    scene::TerrainGrid grid;
    if (!map.hasGrid()) return scene::mapTerrain(map, multiplier);  // its IndexError
    grid.xs = mapCoordinates(map.maxX(), largest);
    grid.ys = mapCoordinates(map.maxY(), largest);
    grid.heights.resize(grid.xs.size() * grid.ys.size());
    // Heights are stored column by column, with y running fastest. altitudeGroundOf fills its grid
    // in the same order, so keep the two alike.
    for (std::size_t i = 0; i < grid.xs.size(); ++i)
        for (std::size_t j = 0; j < grid.ys.size(); ++j)
            grid.heights[i * grid.ys.size() + j] =
                mapTerrainHeight(map, multiplier, grid.xs[i], grid.ys[j]);
    return grid;
}

namespace {

// Works in four passes: the objects' bounds, the sum and count in each cell, the filling of empty
// cells from their neighbours, and a grid of the cells' middles with a border of edge points
// around it. One template serves both kinds of records, which need only x, y and altitude.
template <class Records>
scene::TerrainGrid altitudeGroundOf(const Records& records, int largest) {
    if (records.objects.empty()) return {};
    // Starting from infinities lets the first object set both ends of each range. A NaN coordinate
    // fails the comparison in std::min and std::max and leaves the range as it was.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, low = x0;
    double x1 = -x0, y1 = -x0, high = -x0;
    for (const auto& o : records.objects) {
        x0 = std::min(x0, double{o.x});
        x1 = std::max(x1, double{o.x});
        y0 = std::min(y0, double{o.y});
        y1 = std::max(y1, double{o.y});
        low = std::min(low, double{o.altitude});
        high = std::max(high, double{o.altitude});
    }
    // Objects in a single line along x or y leave one side without length, so they too get level
    // ground, at the lowest altitude among them, even when their altitudes differ.
    if (!(high > low) || !(x1 > x0) || !(y1 > y0)) return levelGround(x0, y0, x1, y1, low);
    // About four objects a cell, so that most cells have one.
    const int side = std::clamp(
        static_cast<int>(std::sqrt(static_cast<double>(records.objects.size()) / 4)), 1, largest);
    // Cells are square and sized by the longer side. 400 objects over 100 by 30 give a `side` of
    // 10 and cells of 10 by 10, hence 10 columns and 3 rows.
    const double cell = std::max(x1 - x0, y1 - y0) / side;
    // Beyond the range of a double's differences (an infinite extent) every object shares
    // one cell a side.
    const auto cellsOver = [&](double length) {
        const double n = std::ceil(length / cell);
        return n >= 1 && n <= side ? static_cast<std::size_t>(n) : std::size_t{1};
    };
    const std::size_t columns = cellsOver(x1 - x0);
    const std::size_t rows = cellsOver(y1 - y0);
    std::vector<double> sum(columns * rows, 0);
    std::vector<std::uint32_t> count(columns * rows, 0);
    // An object on the far bound lies at an offset equal to the number of cells: at 100 with cells
    // of 10 that is 10, brought back to cell 9. The negated test also sends NaN to cell 0, since
    // converting it to an integer is undefined.
    const auto index = [](double offset, std::size_t count) {
        if (!(offset >= 0)) return std::size_t{0};
        return offset >= static_cast<double>(count - 1) ? count - 1
                                                        : static_cast<std::size_t>(offset);
    };
    for (const auto& o : records.objects) {
        const std::size_t i = index((o.x - x0) / cell, columns);
        const std::size_t j = index((o.y - y0) / cell, rows);
        sum[i * rows + j] += o.altitude;
        ++count[i * rows + j];
    }
    // Empty cells take the mean of their filled neighbours, a ring at a time.
    std::vector<char> filled(columns * rows);
    for (std::size_t k = 0; k < filled.size(); ++k) {
        // From here on `sum` holds a filled cell's mean altitude; an empty cell's entry means
        // nothing until the loop below gives it one.
        filled[k] = count[k] > 0;
        if (filled[k]) sum[k] /= count[k];
    }
    // Each pass reads `filled` and marks new cells only in `next`, so a cell filled in this pass
    // does not feed its neighbours until the following one and the scan order has no effect. With
    // five cells in a row and only the first filled, four passes reach the last. The loop ends
    // because at least one object, hence one filled cell, exists: every pass with cells left to
    // fill reaches some of them.
    for (bool more = true; more;) {
        more = false;
        std::vector<char> next = filled;
        for (std::size_t i = 0; i < columns; ++i)
            for (std::size_t j = 0; j < rows; ++j) {
                if (filled[i * rows + j]) continue;
                double total = 0;
                int n = 0;
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj) {
                        const auto ni = static_cast<std::ptrdiff_t>(i) + di;
                        const auto nj = static_cast<std::ptrdiff_t>(j) + dj;
                        if (ni < 0 || nj < 0 || ni >= static_cast<std::ptrdiff_t>(columns) ||
                            nj >= static_cast<std::ptrdiff_t>(rows))
                            continue;
                        const std::size_t at =
                            static_cast<std::size_t>(ni) * rows + static_cast<std::size_t>(nj);
                        if (!filled[at]) continue;
                        total += sum[at];
                        ++n;
                    }
                if (n > 0) {
                    // Up to eight neighbours, diagonal ones included, weigh the same however many
                    // objects each holds.
                    sum[i * rows + j] = total / n;
                    next[i * rows + j] = 1;
                } else {
                    more = true;
                }
            }
        filled.swap(next);
    }
    scene::TerrainGrid grid;
    for (std::size_t i = 0; i < columns; ++i) grid.xs.push_back(x0 + (i + 0.5) * cell);
    for (std::size_t j = 0; j < rows; ++j) grid.ys.push_back(y0 + (j + 0.5) * cell);
    // Edges at the objects' bounds, with the heights of the cells beside them, so that the
    // ground covers every object.
    grid.xs.insert(grid.xs.begin(), x0);
    // The far edge is that of the last whole cell, which may lie beyond the objects: a side of 35
    // with cells of 10 has four of them and ends at 40.
    grid.xs.push_back(x0 + columns * cell);
    grid.ys.insert(grid.ys.begin(), y0);
    grid.ys.push_back(y0 + rows * cell);
    const std::size_t gridRows = rows + 2;
    grid.heights.resize((columns + 2) * gridRows);
    for (std::size_t i = 0; i < columns + 2; ++i)
        for (std::size_t j = 0; j < gridRows; ++j) {
            // Maps a grid point to the cell whose height it takes, the border points taking the
            // outermost cells'. With 10 columns, points 0 and 1 both read cell 0, point 5 reads
            // cell 4, and points 10 and 11 read cell 9.
            const std::size_t ci = std::clamp<std::size_t>(i, 1, columns) - 1;
            const std::size_t cj = std::clamp<std::size_t>(j, 1, rows) - 1;
            grid.heights[i * gridRows + j] = sum[ci * rows + cj];
        }
    return grid;
}

// `tolerance`: how far from the ground an object may stand, relative to its height, and
// still count as standing on it.
template <class Records>
double multiplierOfRecords(const Records& records, const HeightMap& map, double tolerance) {
    using Object = typename decltype(records.objects)::value_type;
    // Makes two guesses, one for objects standing on the cells' steps and one for objects on the
    // terrain between the cells' middles. Each guess is the median ratio of altitude to height,
    // rounded to a whole number; the guess that then fits more of the sampled objects wins.
    if (!map.hasGrid()) return 1;
    std::vector<double> onSteps;
    std::vector<double> onTerrain;
    // A sample is enough: every object of a run has the same multiplier.
    const std::size_t step = std::max<std::size_t>(1, records.objects.size() / 4096);
    // The cell an object stands in; none off the map.
    const auto cellOf =
        [&](const Object& o) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        // The range is tested before the conversion, as a double outside the integer's range must
        // not be cast, and NaN fails the test too. With a `maxX` of 3, an x of 3.9 stands in cell
        // 3 and an x of 4 is off the map.
        const double cx = std::floor(o.x);
        const double cy = std::floor(o.y);
        if (!(cx >= 0 && cy >= 0 && cx <= map.maxX() && cy <= map.maxY())) return std::nullopt;
        return std::pair{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
    };
    // `step` comes from an integer division: 10000 objects give 2, so 5000 are looked at.
    // `explained` below walks the same sample.
    for (std::size_t k = 0; k < records.objects.size(); k += step) {
        const Object& o = records.objects[k];
        const auto cell = cellOf(o);
        if (!cell) continue;
        const double cellHeight = map.heightAt(cell->first, cell->second);
        // Ground at height 0 stays 0 under every multiplier, so it tells nothing and would divide
        // by zero. The two lists are tested separately and may differ in length.
        if (cellHeight > 0) onSteps.push_back(o.altitude / cellHeight);
        const double terrain = mapTerrainHeight(map, 1, o.x, o.y);
        if (terrain > 0) onTerrain.push_back(o.altitude / terrain);
    }
    if (onSteps.empty() && onTerrain.empty()) return 1;
    // The reading that explains more of the objects exactly is the run's.
    const auto explained = [&](double multiplier, bool steps) {
        // Objects on ground of height 0 do count here, unlike in the ratios. The allowance grows
        // with the expected height but not below that of height 1: with a tolerance of 0.002, an
        // expected 50 allows 0.1 and an expected 0.5 allows 0.002.
        std::size_t n = 0;
        for (std::size_t k = 0; k < records.objects.size(); k += step) {
            const Object& o = records.objects[k];
            const auto cell = cellOf(o);
            if (!cell) continue;
            const double expected = steps ? multiplier * map.heightAt(cell->first, cell->second)
                                          : mapTerrainHeight(map, multiplier, o.x, o.y);
            if (std::abs(expected - o.altitude) <= tolerance * std::max(1.0, std::abs(expected)))
                ++n;
        }
        return n;
    };
    // The median keeps a few objects that stand off the ground from swaying the guess: ratios of
    // 2.98, 3 and 3.4 give 3. median needs a value, hence the test for an empty list.
    const double stepsGuess = onSteps.empty() ? 1 : std::round(median(onSteps));
    const double terrainGuess = onTerrain.empty() ? 1 : std::round(median(onTerrain));
    // The comparison is strict, so a tie goes to the steps.
    return explained(terrainGuess, false) > explained(stepsGuess, true) ? terrainGuess : stepsGuess;
}

}  // namespace

scene::TerrainGrid altitudeGround(const scene::SceneRecords& records, int largest) {
    return altitudeGroundOf(records, largest);
}

scene::TerrainGrid altitudeGround(const RunValues& values, int largest) {
    return altitudeGroundOf(values, largest);
}

double multiplierOf(const scene::SceneRecords& records, const HeightMap& map) {
    // Altitudes must match to a millionth of the expected height, far closer than the overload for
    // RunValues asks.
    return multiplierOfRecords(records, map, 1e-6);
}

double multiplierOf(const RunValues& values, const HeightMap& map) {
    // Single precision moves an object on a steep slope off the ground's height by more.
    return multiplierOfRecords(values, map, 2e-3);
}

// `vertex` must be below columns * rows; nothing checks it. The y returned is the altitude, and z
// is the grid's y.
Vec3 GroundMesh::position(std::size_t vertex) const {
    const float* v = vertices.data() + vertex * kFloatsPerVertex;
    return {v[0], v[1], v[2]};
}

Vec3 GroundMesh::normal(std::size_t vertex) const {
    const float* v = vertices.data() + vertex * kFloatsPerVertex + 3;
    return {v[0], v[1], v[2]};
}

GroundMesh meshOf(const scene::TerrainGrid& grid) {
    GroundMesh mesh;
    mesh.columns = grid.xs.size();
    mesh.rows = grid.ys.size();
    // A grid with fewer than two points on a side has no quads. The mesh keeps its `columns` and
    // `rows` but has no vertices, and piecesOver then gives no pieces for the short side.
    if (mesh.columns < 2 || mesh.rows < 2) return mesh;
    mesh.vertices.resize(grid.pointCount() * GroundMesh::kFloatsPerVertex);
    for (std::size_t i = 0; i < mesh.columns; ++i)
        for (std::size_t j = 0; j < mesh.rows; ++j) {
            // On an edge the point itself stands in for the missing neighbour, which makes the
            // slope one-sided. With two points or more a side, the two indices always differ, so
            // distinct coordinates give a divisor other than zero.
            const std::size_t i0 = i > 0 ? i - 1 : i;
            const std::size_t i1 = i + 1 < mesh.columns ? i + 1 : i;
            const std::size_t j0 = j > 0 ? j - 1 : j;
            const std::size_t j1 = j + 1 < mesh.rows ? j + 1 : j;
            // The slope across the neighbours; the altitude rises with y up, the grid's y is z.
            const double dhdx =
                (grid.height(i1, j) - grid.height(i0, j)) / (grid.xs[i1] - grid.xs[i0]);
            const double dhdz =
                (grid.height(i, j1) - grid.height(i, j0)) / (grid.ys[j1] - grid.ys[j0]);
            // The normal of a surface y = h(x, z). Level ground gives (0, 1, 0), and a rise of 1
            // per unit along x gives about (-0.71, 0.71, 0), leaning away from the climb.
            const Vec3 n = Vec3{-dhdx, 1, -dhdz}.normalized();
            const Vec3 p{grid.xs[i], grid.height(i, j), grid.ys[j]};
            mesh.bounds.add(p);
            float* v = mesh.vertices.data() + grid.index(i, j) * GroundMesh::kFloatsPerVertex;
            v[0] = static_cast<float>(p.x);
            v[1] = static_cast<float>(p.y);
            v[2] = static_cast<float>(p.z);
            v[3] = static_cast<float>(n.x);
            v[4] = static_cast<float>(n.y);
            v[5] = static_cast<float>(n.z);
        }
    mesh.indices.reserve(grid.triangleCount() * 3);
    for (std::size_t i = 0; i + 1 < mesh.columns; ++i)
        for (std::size_t j = 0; j + 1 < mesh.rows; ++j) {
            // The quad's corners in order around it. Both triangles share the diagonal from `a` to
            // `c`; groundDetail cuts its quads along the same one.
            const auto a = static_cast<std::uint32_t>(grid.index(i, j));
            const auto b = static_cast<std::uint32_t>(grid.index(i + 1, j));
            const auto c = static_cast<std::uint32_t>(grid.index(i + 1, j + 1));
            const auto d = static_cast<std::uint32_t>(grid.index(i, j + 1));
            // Seen from above (y up, z towards the viewer), (i, j) (i, j + 1) (i + 1, j + 1)
            // turns counter-clockwise.
            mesh.indices.insert(mesh.indices.end(), {a, c, b, a, d, c});
        }
    return mesh;
}

namespace {

// The `points - 1` quads divided by kPiece, rounded up: 17 points make one piece, 18 make two, 257
// make 16. The early 0 keeps the unsigned subtraction from wrapping.
std::size_t piecesOver(std::size_t points) {
    return points < 2 ? 0 : (points - 2) / GroundDetail::kPiece + 1;
}

// The points of piece `p` along a side of `points` points, every `step`-th and its last.
std::vector<std::size_t> pointsOfPiece(std::size_t p, std::size_t points, std::size_t step) {
    // Neighbouring pieces share the point between them. Of 40 points, piece 2 runs from 32 to 39,
    // and with a step of 4 takes 32, 36 and 39: the last point is kept even when the step does not
    // land on it, so a piece ends in the same place at every step.
    const std::size_t first = p * GroundDetail::kPiece;
    const std::size_t last = std::min(first + GroundDetail::kPiece, points - 1);
    std::vector<std::size_t> at;
    for (std::size_t k = first; k < last; k += step) at.push_back(k);
    at.push_back(last);
    return at;
}

}  // namespace

std::vector<std::uint8_t> groundSteps(const GroundMesh& mesh, Vec3 eye, double pixelsPerUnit,
                                      double leastPixels) {
    const std::size_t columns = piecesOver(mesh.columns);
    const std::size_t rows = piecesOver(mesh.rows);
    std::vector<std::uint8_t> steps(columns * rows, 1);
    if (steps.empty()) return steps;
    // The mean width of a quad along the axis where it is larger, used for all pieces alike.
    const double quad =
        std::max((mesh.bounds.max.x - mesh.bounds.min.x) / static_cast<double>(mesh.columns - 1),
                 (mesh.bounds.max.z - mesh.bounds.min.z) / static_cast<double>(mesh.rows - 1));
    // Without a size to measure, every piece keeps a step of 1, the full detail.
    if (!(quad > 0) || !(pixelsPerUnit > 0)) return steps;
    for (std::size_t i = 0; i < columns; ++i)
        for (std::size_t j = 0; j < rows; ++j) {
            Box3 box;
            for (const std::size_t a : {i * GroundDetail::kPiece,
                                        std::min((i + 1) * GroundDetail::kPiece, mesh.columns - 1)})
                for (const std::size_t b :
                     {j * GroundDetail::kPiece,
                      std::min((j + 1) * GroundDetail::kPiece, mesh.rows - 1)})
                    box.add(mesh.position(a * mesh.rows + b));
            // The piece's heights lie between the ground's lowest and highest.
            box.min.y = mesh.bounds.min.y;
            // Making the box taller can only bring it nearer to the eye, so a piece may come out
            // finer than needed but not coarser.
            box.max.y = mesh.bounds.max.y;
            const double distance = box.distanceTo(eye);
            const double pixels = distance > 0 ? quad * pixelsPerUnit / distance : leastPixels;
            // The step doubles while the doubled quads still measure at most `leastPixels`. With
            // quads of 1, 1000 pixels per unit and a least of 8, a distance of 100 gives 10 pixels
            // and step 1, 400 gives 2.5 pixels and step 2, and 1000 gives 1 pixel and step 4.
            std::uint8_t step = 1;
            while (step < 4 && pixels * step * 2 <= leastPixels) step *= 2;
            steps[i * rows + j] = step;
        }
    return steps;
}

GroundDetail groundDetail(const GroundMesh& mesh, std::vector<std::uint8_t> steps) {
    GroundDetail d;
    d.pieceColumns = piecesOver(mesh.columns);
    d.pieceRows = piecesOver(mesh.rows);
    d.steps = std::move(steps);
    // Pieces that `steps` does not cover are drawn in full, and surplus entries are dropped. A
    // step must not be 0, or pointsOfPiece would never advance.
    d.steps.resize(d.pieceColumns * d.pieceRows, 1);
    const std::size_t rows = mesh.rows;
    // The same numbering as the mesh's, so the triangles of every step index the mesh's own
    // vertices and only the indices change with the detail.
    const auto vertex = [rows](std::size_t i, std::size_t j) {
        return static_cast<std::uint32_t>(i * rows + j);
    };
    const auto stepOf = [&](std::size_t i, std::size_t j) -> std::size_t {
        return d.steps[i * d.pieceRows + j];
    };
    d.indices.reserve(mesh.indices.size());
    for (std::size_t pi = 0; pi < d.pieceColumns; ++pi)
        for (std::size_t pj = 0; pj < d.pieceRows; ++pj) {
            const std::size_t step = stepOf(pi, pj);
            const std::vector<std::size_t> is = pointsOfPiece(pi, mesh.columns, step);
            const std::vector<std::size_t> js = pointsOfPiece(pj, mesh.rows, step);
            for (std::size_t a = 0; a + 1 < is.size(); ++a)
                for (std::size_t b = 0; b + 1 < js.size(); ++b) {
                    const std::uint32_t p = vertex(is[a], js[b]);
                    const std::uint32_t q = vertex(is[a + 1], js[b]);
                    const std::uint32_t r = vertex(is[a + 1], js[b + 1]);
                    const std::uint32_t t = vertex(is[a], js[b + 1]);
                    d.indices.insert(d.indices.end(), {p, r, q, p, t, r});
                }
        }
    // A side shared with a coarser piece: the finer piece's points between the coarser one's
    // go onto the line between them.
    const auto height = [&](std::size_t i, std::size_t j) {
        return mesh.vertices[vertex(i, j) * GroundMesh::kFloatsPerVertex + 1];
    };
    // Walks one piece's length of a side at the coarser step and gives each mesh point between two
    // of its points a height in proportion. Between ends 0 and 4 with heights 10 and 18, points 1,
    // 2 and 3 get 12, 14 and 16. Piece corners are ends at every step, so they stay put and the
    // pieces meeting there agree.
    const auto moveAlong = [&](bool alongJ, std::size_t fixed, std::size_t piece,
                               std::size_t points, std::size_t coarse) {
        const std::vector<std::size_t> ends = pointsOfPiece(piece, points, coarse);
        for (std::size_t e = 0; e + 1 < ends.size(); ++e)
            for (std::size_t k = ends[e] + 1; k < ends[e + 1]; ++k) {
                const double t =
                    static_cast<double>(k - ends[e]) / static_cast<double>(ends[e + 1] - ends[e]);
                const double low = alongJ ? height(fixed, ends[e]) : height(ends[e], fixed);
                const double high =
                    alongJ ? height(fixed, ends[e + 1]) : height(ends[e + 1], fixed);
                // The two lists grow together, entry for entry. The mesh itself stays untouched,
                // so the heights read here are the original ones whatever has been moved before.
                d.moved.push_back(alongJ ? vertex(fixed, k) : vertex(k, fixed));
                d.movedHeights.push_back(static_cast<float>(low + (high - low) * t));
            }
    };
    for (std::size_t pi = 0; pi < d.pieceColumns; ++pi)
        for (std::size_t pj = 0; pj < d.pieceRows; ++pj) {
            // Pieces of equal step use the same points on their shared side and need nothing
            // moved. Otherwise the larger step rules, whichever piece has it: 1 beside 4 is moved
            // at 4.
            const std::size_t step = stepOf(pi, pj);
            // The side at the higher i, and the one at the higher j: each shared side once.
            if (pi + 1 < d.pieceColumns && stepOf(pi + 1, pj) != step)
                moveAlong(true, (pi + 1) * GroundDetail::kPiece, pj, mesh.rows,
                          std::max(step, stepOf(pi + 1, pj)));
            if (pj + 1 < d.pieceRows && stepOf(pi, pj + 1) != step)
                moveAlong(false, (pj + 1) * GroundDetail::kPiece, pi, mesh.columns,
                          std::max(step, stepOf(pi, pj + 1)));
        }
    return d;
}

}  // namespace quillow::view3d
