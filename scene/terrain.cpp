// SPDX-License-Identifier: MIT
#include "scene/terrain.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "scene/lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace quillow::scene {
namespace {

// The square [xs[i], xs[i+1]] holding x, and x's place in it from 0 to 1.
std::pair<std::size_t, double> locate(const std::vector<double>& xs, double x) {
    if (xs.size() < 2) return {0, 0};
    if (!(x > xs.front())) return {0, 0};
    if (!(x < xs.back())) return {xs.size() - 2, 1};
    const auto above = std::upper_bound(xs.begin(), xs.end(), x);
    const auto i = static_cast<std::size_t>(above - xs.begin()) - 1;
    return {i, (x - xs[i]) / (xs[i + 1] - xs[i])};
}

void appendInteger(std::string& out, std::uint64_t value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

[[noreturn]] void throwTooLarge(std::size_t points) {
    throw TooLargeError("The ground of " + std::to_string(points) +
                        " points does not fit in memory.");
}

void reserveFor(std::string& out, const TerrainGrid& grid, std::size_t perPoint,
                std::size_t perTriangle) {
    out.reserve(out.size() + grid.pointCount() * perPoint + grid.triangleCount() * perTriangle +
                256);
}

// Calls face(a, b, c) for every triangle, with the corners in the grid's own order (their
// right-handed normal points down on flat ground).
template <class Face>
void forEachTriangle(const TerrainGrid& grid, Face&& face) {
    for (std::size_t i = 0; i + 1 < grid.xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < grid.ys.size(); ++j) {
            const std::size_t p00 = grid.index(i, j);
            const std::size_t p10 = grid.index(i + 1, j);
            const std::size_t p11 = grid.index(i + 1, j + 1);
            const std::size_t p01 = grid.index(i, j + 1);
            face(p00, p10, p11);
            face(p00, p11, p01);
        }
    }
}

}  // namespace

void appendNumber(std::string& out, double value) {
    if (value == 0) {
        out += '0';
        return;
    }
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

double TerrainGrid::heightAt(double x, double y) const {
    if (xs.empty() || ys.empty()) return 0;
    const auto [i, s] = locate(xs, x);
    const auto [j, t] = locate(ys, y);
    if (xs.size() < 2 || ys.size() < 2) return height(i, j);
    const double h00 = height(i, j);
    const double h10 = height(i + 1, j);
    const double h11 = height(i + 1, j + 1);
    const double h01 = height(i, j + 1);
    if (s >= t) return h00 + s * (h10 - h00) + t * (h11 - h10);
    return h00 + t * (h01 - h00) + s * (h11 - h01);
}

TerrainGrid mapTerrain(const HeightMap& map, double multiplier) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const std::size_t columns = static_cast<std::size_t>(map.maxX()) + 3;
    const std::size_t rows = static_cast<std::size_t>(map.maxY()) + 3;
    TerrainGrid grid;
    try {
        const auto edges = [](std::size_t count, std::int32_t max) {
            std::vector<double> v(count);
            v.front() = 0;
            for (std::size_t k = 1; k + 1 < count; ++k) v[k] = static_cast<double>(k) - 0.5;
            v.back() = static_cast<double>(max) + 1;
            return v;
        };
        grid.xs = edges(columns, map.maxX());
        grid.ys = edges(rows, map.maxY());
        grid.heights.resize(columns * rows);
    } catch (const std::bad_alloc&) {
        throwTooLarge(columns * rows);
    }
    // The edge points take the heights of the cells beside them.
    const auto cell = [](std::size_t k, std::int32_t max) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(k) - 1, 0, max));
    };
    for (std::size_t i = 0; i < columns; ++i) {
        const auto column = map.column(cell(i, map.maxX()));
        double* out = grid.heights.data() + i * rows;
        for (std::size_t j = 0; j < rows; ++j)
            out[j] = static_cast<double>(column[static_cast<std::size_t>(cell(j, map.maxY()))]) *
                     multiplier;
    }
    return grid;
}

TerrainGrid surfaceTerrain(AltitudeSurface surface, double divisor, double zSize, double fieldX,
                           double fieldY, std::int64_t resolution) {
    if (resolution < 1 || resolution > kMaxResolution) {
        throw ConversionError("The ground's resolution " + std::to_string(resolution) +
                              " is outside 1 to " + std::to_string(kMaxResolution) +
                              " squares a side.");
    }
    const double halfX = std::fabs(fieldX) / 2;
    const double halfY = std::fabs(fieldY) / 2;
    if (!(halfX > 0) || !(halfY > 0) || !std::isfinite(halfX) || !std::isfinite(halfY)) {
        throw ConversionError("The field of " + describeNumber(fieldX) + " by " +
                              describeNumber(fieldY) + " has no ground to export.");
    }
    const auto n = static_cast<std::size_t>(resolution);
    TerrainGrid grid;
    const auto steps = [n](double half) {
        std::vector<double> v(n + 1);
        for (std::size_t k = 0; k <= n; ++k)
            v[k] = -half + 2 * half * static_cast<double>(k) / static_cast<double>(n);
        v[n] = half;
        return v;
    };
    grid.xs = steps(halfX);
    grid.ys = steps(halfY);
    grid.heights.resize((n + 1) * (n + 1));
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= n; ++j)
            grid.heights[i * (n + 1) + j] =
                surfaceAltitude(surface, grid.xs[i], grid.ys[j], divisor, zSize);
    return grid;
}

std::string objText(const TerrainGrid& grid, std::string_view objectName) {
    std::string out;
    try {
        reserveFor(out, grid, 48, 40);
        out += "# Quillow ground: " + std::to_string(grid.pointCount()) + " points, " +
               std::to_string(grid.triangleCount()) + " triangles\n";
        out += "o ";
        out += objectName;
        out += '\n';
        for (std::size_t i = 0; i < grid.xs.size(); ++i) {
            for (std::size_t j = 0; j < grid.ys.size(); ++j) {
                out += "v ";
                appendNumber(out, grid.xs[i]);
                out += ' ';
                appendNumber(out, grid.height(i, j));
                out += ' ';
                appendNumber(out, grid.ys[j]);
                out += '\n';
            }
        }
        const double width = grid.xs.back() - grid.xs.front();
        const double depth = grid.ys.back() - grid.ys.front();
        for (std::size_t i = 0; i < grid.xs.size(); ++i) {
            for (std::size_t j = 0; j < grid.ys.size(); ++j) {
                out += "vt ";
                appendNumber(out, width > 0 ? (grid.xs[i] - grid.xs.front()) / width : 0);
                out += ' ';
                appendNumber(out, depth > 0 ? (grid.ys[j] - grid.ys.front()) / depth : 0);
                out += '\n';
            }
        }
        // .obj counts from 1 and takes counter-clockwise corners as the front: the grid's
        // order reversed.
        forEachTriangle(grid, [&out](std::size_t a, std::size_t b, std::size_t c) {
            out += 'f';
            for (const std::size_t p : {a, c, b}) {
                out += ' ';
                appendInteger(out, p + 1);
                out += '/';
                appendInteger(out, p + 1);
            }
            out += '\n';
        });
    } catch (const std::bad_alloc&) {
        throwTooLarge(grid.pointCount());
    } catch (const std::length_error&) {
        throwTooLarge(grid.pointCount());
    }
    return out;
}

void appendAn8Object(std::string& out, const TerrainGrid& grid, std::string_view objectName,
                     std::string_view indent, std::string_view lineEnd) {
    constexpr std::size_t kLineWidth = 76;
    const std::string i1 = std::string(indent) + "  ";
    const std::string i2 = i1 + "  ";
    const std::string i3 = i2 + "  ";
    const auto line = [&](std::string_view at, std::string_view text) {
        out += at;
        out += text;
        out += lineEnd;
    };
    try {
        reserveFor(out, grid, 40, 34);
        out += indent;
        out += "object { ";
        appendQuoted(out, objectName);
        out += lineEnd;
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

        // Several values a line, as the modeller wraps them.
        std::size_t lineStart = 0;
        const auto beginValue = [&]() {
            if (out.size() - lineStart > kLineWidth) {
                out += lineEnd;
                lineStart = out.size();
                out += i3;
            } else if (out.size() - lineStart > i3.size()) {
                out += ' ';
            }
        };
        const auto beginList = [&](std::string_view listName) {
            line(i2, std::string(listName) + " {");
            lineStart = out.size();
            out += i3;
        };
        const auto endList = [&]() {
            out += lineEnd;
            line(i2, "}");
        };

        beginList("points");
        for (std::size_t i = 0; i < grid.xs.size(); ++i) {
            for (std::size_t j = 0; j < grid.ys.size(); ++j) {
                beginValue();
                out += '(';
                appendNumber(out, grid.xs[i]);
                out += ' ';
                appendNumber(out, grid.height(i, j));
                out += ' ';
                appendNumber(out, grid.ys[j]);
                out += ')';
            }
        }
        endList();
        beginList("texcoords");
        const double width = grid.xs.back() - grid.xs.front();
        const double depth = grid.ys.back() - grid.ys.front();
        for (std::size_t i = 0; i < grid.xs.size(); ++i) {
            for (std::size_t j = 0; j < grid.ys.size(); ++j) {
                beginValue();
                out += '(';
                appendNumber(out, width > 0 ? (grid.xs[i] - grid.xs.front()) / width : 0);
                out += ' ';
                appendNumber(out, depth > 0 ? (grid.ys[j] - grid.ys.front()) / depth : 0);
                out += ')';
            }
        }
        endList();
        line(i2, "faces {");
        // Three corners, flag 4 (texture coordinates), material 0, no face normal; the
        // modeller's front side is the clockwise one, the grid's own order.
        forEachTriangle(grid, [&](std::size_t a, std::size_t b, std::size_t c) {
            out += i3;
            out += "3 4 0 -1 (";
            for (const std::size_t p : {a, b, c}) {
                out += " (";
                appendInteger(out, p);
                out += ' ';
                appendInteger(out, p);
                out += ')';
            }
            out += " )";
            out += lineEnd;
        });
        line(i2, "}");
        line(i1, "}");
        line(indent, "}");
    } catch (const std::bad_alloc&) {
        throwTooLarge(grid.pointCount());
    } catch (const std::length_error&) {
        throwTooLarge(grid.pointCount());
    }
}

}  // namespace quillow::scene
