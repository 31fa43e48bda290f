// SPDX-License-Identifier: MIT
#include "scene/terrain.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/prefault.h"
#include "scene/lexer.h"
#include "scene/textout.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace quillow::scene {
namespace {

// The square [xs[i], xs[i+1]] holding x, and x's place in it from 0 to 1.
std::pair<std::size_t, double> locate(const std::vector<double>& xs, double x) {
    // A single column or row, or none, has no square to lie in; the index is then 0, and heightAt
    // checks the sizes before it reads a neighbour.
    if (xs.size() < 2) return {0, 0};
    // Written as a negation so that NaN, for which every ordered comparison is false, lands on the
    // first edge and never reaches the search.
    if (!(x > xs.front())) return {0, 0};
    // At or past the last line the answer is the far side of the last square, so i + 1 is still a
    // valid index.
    if (!(x < xs.back())) return {xs.size() - 2, 1};
    // The checks above leave x strictly inside, so the first line above it is neither the first of
    // xs nor the end. A point on a line belongs to the square that starts there: in {0, 0.5, 1.5,
    // 2}, x = 0.5 finds 1.5 at index 2 and gives square 1, place 0; x = 1 gives square 1, place
    // 0.5.
    const auto above = std::upper_bound(xs.begin(), xs.end(), x);
    const auto i = static_cast<std::size_t>(above - xs.begin()) - 1;
    return {i, (x - xs[i]) / (xs[i + 1] - xs[i])};
}

void appendInteger(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion can't run out of room and its
    // error code needs no look.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Takes the place of the standard library's allocation and length failures, so that callers see
// one error that names the size of the ground.
[[noreturn]] void throwTooLarge(std::size_t points) {
    throw TooLargeError("The ground of " + std::to_string(points) +
                        " points does not fit in memory.");
}

// With the point count this is the width of the widest corner index written: .obj indices run up
// to the count, .an8 ones up to one less. 1000 gives 4.
std::size_t digitsOf(std::size_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// Makes room behind the text already in `out` without changing its size. The amounts are
// estimates: a longer text still comes out right, at the cost of the string growing.
void reserveFor(std::string& out, const TerrainGrid& grid, std::size_t perPoint,
                std::size_t perTriangle) {
    const std::size_t room =
        grid.pointCount() * perPoint + grid.triangleCount() * perTriangle + 256;
    // Must come before the pointer is taken below, since reserving may move the string's bytes.
    out.reserve(out.size() + room);
    prefaultPages(out.data() + out.size(), room);
}

// Triangle q's corners in the grid's own order (their right-handed normal points down on
// flat ground): square q / 2 cut along its diagonal, the first or second half.
std::array<std::size_t, 3> triangle(const TerrainGrid& grid, std::size_t q) {
    // Squares in a column, one fewer than its points. It is at least 1 for every q below
    // triangleCount(), which the divisions rely on. On a 3 by 3 grid q = 5 is the second half of
    // square 2, so i = 1, j = 0 and the corners are 3, 7 and 4.
    const std::size_t rows = grid.ys.size() - 1;
    const std::size_t square = q / 2;
    const std::size_t i = square / rows;
    const std::size_t j = square % rows;
    if (q % 2 == 0) return {grid.index(i, j), grid.index(i + 1, j), grid.index(i + 1, j + 1)};
    return {grid.index(i, j), grid.index(i + 1, j + 1), grid.index(i, j + 1)};
}

// Appends what write(piece, k) appends for every k below `count`, on several threads, each
// with a run of consecutive k: first measured, then written again straight to its place,
// so that the text is held once.
template <class Write>
void appendEach(std::string& out, std::size_t count, const Write& write) {
    const unsigned threads = threadsFor(count, 1 << 16);
    const auto run = [&](unsigned t) {
        return std::pair{count * t / threads, count * (t + 1) / threads};
    };
    std::vector<std::size_t> lengths(threads);
    runParts(threads, threads, [&](unsigned t) {
        std::string piece;
        const auto [begin, end] = run(t);
        for (std::size_t k = begin; k < end; ++k) {
            piece.clear();
            write(piece, k);
            lengths[t] += piece.size();
        }
    });
    std::size_t at = out.size();
    std::size_t total = 0;
    for (const std::size_t length : lengths) total += length;
    out.resize(at + total);
    std::vector<char*> places(threads);
    for (unsigned t = 0; t < threads; ++t) {
        places[t] = out.data() + at;
        at += lengths[t];
    }
    runParts(threads, threads, [&](unsigned t) {
        std::string piece;
        char* place = places[t];
        const auto [begin, end] = run(t);
        for (std::size_t k = begin; k < end; ++k) {
            piece.clear();
            write(piece, k);
            std::memcpy(place, piece.data(), piece.size());
            place += piece.size();
        }
    });
}

// The column's share of the grid's width, from 0 at the first to 1 at the last. The first x is
// taken off because a surface's grid starts at a negative one. A single column has no width and
// gets 0 rather than 0 / 0.
double uOf(const TerrainGrid& grid, std::size_t i) {
    const double width = grid.xs.back() - grid.xs.front();
    return width > 0 ? (grid.xs[i] - grid.xs.front()) / width : 0;
}
double vOf(const TerrainGrid& grid, std::size_t j) {
    const double depth = grid.ys.back() - grid.ys.front();
    return depth > 0 ? (grid.ys[j] - grid.ys.front()) / depth : 0;
}

}  // namespace

void appendNumber(std::string& out, double value) {
    // Negative zero compares equal to zero, so this branch is what keeps "-0" out of the text.
    if (value == 0) {
        out += '0';
        return;
    }
    // The shortest form of a double takes at most 24 characters, and to_chars ignores the locale,
    // so the decimal sign is always a point.
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

namespace {}  // namespace

double TerrainGrid::heightAt(double x, double y) const {
    if (xs.empty() || ys.empty()) return 0;
    const auto [i, s] = locate(xs, x);
    const auto [j, t] = locate(ys, y);
    // The lookup below reads i + 1 and j + 1, which exist only with two points on both axes.
    if (xs.size() < 2 || ys.size() < 2) return height(i, j);
    // The corners go round the square, the first and third being the ends of the diagonal along
    // which triangle() cuts it.
    return heightOnSquare(height(i, j), height(i + 1, j), height(i + 1, j + 1), height(i, j + 1), s,
                          t);
}

TerrainGrid mapTerrain(const HeightMap& map, double multiplier, std::int32_t step) {
    // Checked before the axes are built from the map's size; mapTerrainPoints and writeMapObj keep
    // the same order.
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const MapAxis across(map.maxX(), step);
    const MapAxis down(map.maxY(), step);
    const std::size_t columns = across.points();
    const std::size_t rows = down.points();
    TerrainGrid grid;
    // Covers the allocations alone; the heights are worked out after it, into memory that already
    // has its full size.
    try {
        const auto points = [](const MapAxis& axis) {
            std::vector<double> v(axis.points());
            for (std::size_t k = 0; k < v.size(); ++k) v[k] = axis.at(k);
            return v;
        };
        grid.xs = points(across);
        grid.ys = points(down);
        grid.heights.resize(columns * rows);
    } catch (const std::bad_alloc&) {
        throwTooLarge(columns * rows);
    }
    // Columns on several threads: a large map has millions of cells.
    runParts(threadsFor(columns * rows, 1 << 16), columns, [&](std::size_t i) {
        // The cell the height is read from, as opposed to at(i), the point's coordinate: an edge
        // point has a place of its own but borrows the cell beside it.
        const std::int32_t x = across.cell(i);
        // Each column owns its own run of `rows` heights, so the threads never write to the same
        // element. With 5 rows, column 3 fills 15 to 19.
        double* out = grid.heights.data() + i * rows;
        for (std::size_t j = 0; j < rows; ++j)
            out[j] = terrainCellHeight(map, x, down.cell(j)) * multiplier;
    });
    return grid;
}

TerrainGrid surfaceTerrain(AltitudeSurface surface, double divisor, double zSize, double fieldX,
                           double fieldY, std::int64_t resolution, std::int32_t step) {
    // Must precede the cast to an unsigned size, which would turn a negative resolution into a
    // huge one. The upper bound also keeps a grid to 4001 points a side.
    if (resolution < 1 || resolution > kMaxResolution) {
        throw ConversionError("The ground's resolution " + std::to_string(resolution) +
                              " is outside 1 to " + std::to_string(kMaxResolution) +
                              " squares a side.");
    }
    // A negative field size covers the same ground as its positive one, and the coordinates still
    // increase as TerrainGrid requires.
    const double halfX = std::fabs(fieldX) / 2;
    const double halfY = std::fabs(fieldY) / 2;
    // The negated comparisons refuse NaN along with zero; infinite sizes need the separate test.
    if (!(halfX > 0) || !(halfY > 0) || !std::isfinite(halfX) || !std::isfinite(halfY)) {
        throw ConversionError("The field of " + describeNumber(fieldX) + " by " +
                              describeNumber(fieldY) + " has no ground to export.");
    }
    const auto n = static_cast<std::size_t>(resolution);
    // Every step-th point of the full grid and the last, each where the full grid has it.
    const std::size_t by = static_cast<std::size_t>(std::max(step, 1));
    // The squares rounded up, plus one for the closing point. Resolution 10 with step 4 keeps 4
    // points, numbers 0, 4, 8 and 10 of the full grid; on a field 100 wide they lie at -50, -10,
    // 30 and 50. A step beyond the resolution leaves the two ends.
    const std::size_t kept = (n + by - 1) / by + 1;
    TerrainGrid grid;
    const auto steps = [n, by, kept](double half) {
        std::vector<double> v(kept);
        // Works from the point's number in the full grid, k * by, with the same arithmetic for any
        // step, so a kept point has exactly the coordinate it has at step 1. The last is left out
        // because its number may overshoot: in the example above it would be 12 of 10.
        for (std::size_t k = 0; k + 1 < kept; ++k)
            v[k] = -half + 2 * half * static_cast<double>(k * by) / static_cast<double>(n);
        v[kept - 1] = half;
        return v;
    };
    grid.xs = steps(halfX);
    grid.ys = steps(halfY);
    // Both axes hold `kept` points, so i * kept + j below is the i * ys.size() + j that
    // TerrainGrid prescribes.
    grid.heights.resize(kept * kept);
    for (std::size_t i = 0; i < kept; ++i)
        for (std::size_t j = 0; j < kept; ++j)
            grid.heights[i * kept + j] =
                surfaceAltitude(surface, grid.xs[i], grid.ys[j], divisor, zSize);
    return grid;
}

std::string objText(const TerrainGrid& grid, std::string_view objectName) {
    std::string out;
    try {
        // A triangle's line: three corners of two indices each.
        reserveFor(out, grid, 48, 4 + 6 * (digitsOf(grid.pointCount()) + 1));
        // The sink is called on this thread, one piece after another, so appending needs no lock.
        writeObj(grid, objectName, [&](std::string_view piece) { out.append(piece); });
    } catch (const std::bad_alloc&) {
        throwTooLarge(grid.pointCount());
    } catch (const std::length_error&) {
        throwTooLarge(grid.pointCount());
    }
    return out;
}

namespace {

// The .obj text of a grid of columns × rows points, handed to `sink` a piece at a time: point
// (i, j) at (x(i), height(i, j), y(j)) with texture coordinates (u(i), v(j)). Lines are made
// in parts of consecutive items, a batch of parts on several threads and handed on in order,
// so that only a batch is held.
template <class X, class Height, class Y, class U, class V>
void streamObj(std::size_t columns, std::size_t rows, std::string_view objectName, const X& x,
               const Height& height, const Y& y, const U& u, const V& v,
               const std::function<void(std::string_view)>& sink) {
    const std::size_t points = columns * rows;
    // The sizes are unsigned: without the test, an empty axis would wrap round to an enormous
    // count.
    const std::size_t triangles = columns < 2 || rows < 2 ? 0 : 2 * (columns - 1) * (rows - 1);
    std::string head = "# Quillow ground: " + std::to_string(points) + " points, " +
                       std::to_string(triangles) + " triangles\no ";
    head += objectName;
    head += '\n';
    sink(head);
    constexpr std::size_t kPart = 1 << 12;
    const unsigned threads = threadsFor(points, kPart);
    const std::size_t batch = std::size_t{threads} * 4;
    // The strings are reused from batch to batch; clearing them keeps their capacity, which saves
    // allocating anew for each part.
    std::vector<std::string> parts(batch);
    const auto writeAll = [&](std::size_t count, const auto& write) {
        // Rounded up so that a short last part is kept: 10000 items make 3 parts, the last holding
        // items 8192 to 9999. No items make no parts, so `write` is never called with a row count
        // of zero to divide by.
        const std::size_t partCount = (count + kPart - 1) / kPart;
        for (std::size_t first = 0; first < partCount; first += batch) {
            const std::size_t here = std::min(batch, partCount - first);
            runParts(threads, here, [&](std::size_t k) {
                std::string& text = parts[k];
                text.clear();
                const std::size_t begin = (first + k) * kPart;
                const std::size_t end = std::min(count, begin + kPart);
                for (std::size_t item = begin; item < end; ++item) write(text, item);
            });
            // Runs after the whole batch is done, on the calling thread and in part order. Face
            // lines refer to points by their position in the text, so the order must not depend on
            // which thread finishes first.
            for (std::size_t k = 0; k < here; ++k) sink(parts[k]);
        }
    };
    // Points are numbered column by column, p = i * rows + j, the same as TerrainGrid::index. The
    // faces below count on it.
    writeAll(points, [&](std::string& piece, std::size_t p) {
        const std::size_t i = p / rows;
        const std::size_t j = p % rows;
        piece += "v ";
        appendNumber(piece, x(i));
        piece += ' ';
        appendNumber(piece, height(i, j));
        piece += ' ';
        appendNumber(piece, y(j));
        piece += '\n';
    });
    // In the same order as the `v` lines, which lets a face use one number for both the point and
    // its texture coordinates.
    writeAll(points, [&](std::string& piece, std::size_t p) {
        piece += "vt ";
        appendNumber(piece, u(p / rows));
        piece += ' ';
        appendNumber(piece, v(p % rows));
        piece += '\n';
    });
    // .obj counts from 1 and takes counter-clockwise corners as the front: the grid's order
    // reversed.
    writeAll(triangles, [&](std::string& piece, std::size_t q) {
        // The same cut as triangle(), worked out from the sizes because there may be no grid to
        // ask; a change to one must be made in the other. On 3 by 3 points q = 5 gives a = 3, b =
        // 7, c = 4 and the line "f 4/4 5/5 8/8".
        const std::size_t square = q / 2;
        const std::size_t i = square / (rows - 1);
        const std::size_t j = square % (rows - 1);
        const std::size_t a = i * rows + j;
        const std::size_t b = q % 2 == 0 ? (i + 1) * rows + j : (i + 1) * rows + j + 1;
        const std::size_t c = q % 2 == 0 ? (i + 1) * rows + j + 1 : i * rows + j + 1;
        piece += 'f';
        for (const std::size_t corner : {a, c, b}) {
            piece += ' ';
            appendInteger(piece, corner + 1);
            piece += '/';
            appendInteger(piece, corner + 1);
        }
        piece += '\n';
    });
}

}  // namespace

void writeObj(const TerrainGrid& grid, std::string_view objectName,
              const std::function<void(std::string_view)>& sink) {
    const std::size_t rows = grid.ys.size();
    // The functions passed here are called from several threads at once, so they may only read the
    // grid.
    streamObj(
        grid.xs.size(), rows, objectName, [&](std::size_t i) { return grid.xs[i]; },
        [&](std::size_t i, std::size_t j) { return grid.heights[i * rows + j]; },
        [&](std::size_t j) { return grid.ys[j]; }, [&](std::size_t i) { return uOf(grid, i); },
        [&](std::size_t j) { return vOf(grid, j); }, sink);
}

std::size_t mapTerrainPoints(const HeightMap& map, std::int32_t step) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // Each axis has a point per kept cell and one on each edge: at step 1, maxX 9 and maxY 4 give
    // 12 * 7 = 84 points.
    return MapAxis(map.maxX(), step).points() * MapAxis(map.maxY(), step).points();
}

void writeMapObj(const HeightMap& map, double multiplier, std::int32_t step,
                 std::string_view objectName, const std::function<void(std::string_view)>& sink) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const MapAxis across(map.maxX(), step);
    const MapAxis down(map.maxY(), step);
    // The map's first point lies at 0, so the last one's place is the whole width and the
    // quotients below equal those of uOf and vOf.
    const double width = across.at(across.points() - 1);
    const double depth = down.at(down.points() - 1);
    streamObj(
        across.points(), down.points(), objectName, [&](std::size_t i) { return across.at(i); },
        [&](std::size_t i, std::size_t j) {
            // Has to stay the same expression as in mapTerrain, or the text would differ from that
            // of the stored grid. A height is worked out when its line is written and not kept.
            return terrainCellHeight(map, across.cell(i), down.cell(j)) * multiplier;
        },
        [&](std::size_t j) { return down.at(j); },
        [&](std::size_t i) { return width > 0 ? across.at(i) / width : 0; },
        [&](std::size_t j) { return depth > 0 ? down.at(j) / depth : 0; }, sink);
}

void writeAn8Object(TextOut& out, const TerrainGrid& grid, std::string_view objectName,
                    std::string_view indent, std::string_view lineEnd, bool lastLineEnd) {
    const std::string i1 = std::string(indent) + "  ";
    const std::string i2 = i1 + "  ";
    const std::string i3 = i2 + "  ";
    const auto line = [&](std::string_view at, std::string_view text) {
        out.append(at);
        out.append(text);
        out.append(lineEnd);
    };
    // What was appended before a failure stays in `out`; nothing is taken back here.
    try {
        std::string head(indent);
        head += "object { ";
        appendQuoted(head, objectName);
        out.append(head);
        out.append(lineEnd);
        line(i1, "mesh {");
        std::string name = "name { ";
        appendQuoted(name, objectName);
        name += " }";
        line(i2, name);
        line(i2, "material { \" -- default --\" }");
        line(i2, "smoothangle { 45 }");
        line(i2, "/* " + std::to_string(grid.pointCount()) + " points, " +
                     std::to_string(grid.triangleCount()) + " faces, " +
                     std::to_string(grid.pointCount()) + " uvCoords */");
        line(i2, "materiallist {");
        line(i3, "materialname { \" -- default --\" }");
        line(i2, "}");

        // A few values a line, as the modeller wraps them; where a line breaks depends on
        // the value's place alone, so that the lists are written on several threads.
        const std::size_t rows = grid.ys.size();
        // `value` must depend on p alone: a TextOut may call it on any thread, and StringTextOut
        // calls it twice for each point, to measure and then to write.
        const auto list = [&](std::string_view name, std::size_t perLine, const auto& value) {
            line(i2, std::string(name) + " {");
            out.appendEach(grid.pointCount(), [&](std::string& piece, std::size_t p) {
                // The line end goes before a new line rather than after a full one, so no item
                // needs to know whether it is the last. With 3 a line, point 0 starts with the
                // indent, 3 with a line end and the indent, 1 and 2 with a space.
                if (p % perLine == 0) {
                    if (p > 0) piece += lineEnd;
                    piece += i3;
                } else {
                    piece += ' ';
                }
                value(piece, p);
            });
            // Ends the last line of values, which the items themselves leave open.
            out.append(lineEnd);
            line(i2, "}");
        };
        list("points", 3, [&](std::string& piece, std::size_t p) {
            piece += '(';
            appendNumber(piece, grid.xs[p / rows]);
            piece += ' ';
            appendNumber(piece, grid.heights[p]);
            piece += ' ';
            appendNumber(piece, grid.ys[p % rows]);
            piece += ')';
        });
        list("texcoords", 4, [&](std::string& piece, std::size_t p) {
            piece += '(';
            appendNumber(piece, uOf(grid, p / rows));
            piece += ' ';
            appendNumber(piece, vOf(grid, p % rows));
            piece += ')';
        });
        line(i2, "faces {");
        // Three corners, flag 4 (texture coordinates), material 0, no face normal; the
        // modeller's front side is the clockwise one, the grid's own order.
        out.appendEach(grid.triangleCount(), [&](std::string& piece, std::size_t q) {
            piece += i3;
            piece += "3 4 0 -1 (";
            // Indices count from 0 here, unlike in .obj, and the corners keep the grid's order.
            // Each is written twice, for the point and for its texture coordinates, as both lists
            // run in the same order: q = 5 on a 3 by 3 grid gives "3 4 0 -1 ( (3 3) (7 7) (4 4)
            // )".
            for (const std::size_t corner : triangle(grid, q)) {
                piece += " (";
                appendInteger(piece, corner);
                piece += ' ';
                appendInteger(piece, corner);
                piece += ')';
            }
            piece += " )";
            piece += lineEnd;
        });
        line(i2, "}");
        line(i1, "}");
        // Not done through `line`, which would always add the line end that `lastLineEnd` may
        // forbid.
        out.append(indent);
        out.append("}");
        if (lastLineEnd) out.append(lineEnd);
    } catch (const std::bad_alloc&) {
        throwTooLarge(grid.pointCount());
    } catch (const std::length_error&) {
        throwTooLarge(grid.pointCount());
    }
}

void appendAn8Object(std::string& out, const TerrainGrid& grid, std::string_view objectName,
                     std::string_view indent, std::string_view lineEnd) {
    try {
        // Done before any text is made, so that a ground too large for memory tends to fail here,
        // with `out` unchanged.
        reserveFor(out, grid, 48,
                   indent.size() + 6 + lineEnd.size() + 14 + 6 * (digitsOf(grid.pointCount()) + 1));
    } catch (const std::bad_alloc&) {
        throwTooLarge(grid.pointCount());
    } catch (const std::length_error&) {
        throwTooLarge(grid.pointCount());
    }
    // Holds a reference to `out`, so the object lands behind whatever the string already contains.
    StringTextOut text(out);
    writeAn8Object(text, grid, objectName, indent, lineEnd);
}

}  // namespace quillow::scene
