// SPDX-License-Identifier: MIT
#include "view3d/standins.h"

#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"
#include "preview/runreader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace quillow::view3d {
namespace {

// The cell of `offset` cells from the first, within [0, count); NaN and the far sides of a
// coordinate beyond the others' range land at the edges.
std::size_t cellIndex(double offset, std::size_t count) {
    if (!(offset >= 0)) return 0;
    return offset >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(offset);
}

std::int16_t toShort(float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// The trunk reaches this far up the tree, and the crown starts below its top.
constexpr double kTrunkTop = 0.35;
constexpr double kTrunkRadius = 0.06;
constexpr double kCrownBase = 0.25;
constexpr double kCrownRadius = 0.3;

void addVertex(std::vector<float>& out, Vec3 p, Vec3 n) {
    out.insert(out.end(),
               {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
}

}  // namespace

Vec3 upOf(const Orientation& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
}

Orientation orientationOf(const StandIn& s) {
    double q[4];
    double length = 0;
    for (int k = 0; k < 4; ++k) {
        q[k] = s.rotation[k] / 32767.0;
        length += q[k] * q[k];
    }
    length = std::sqrt(length);
    if (!(length > 0)) return {};
    return {static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
            static_cast<float>(q[2] / length), static_cast<float>(q[3] / length)};
}

Mat4 transformOf(const StandIn& s) {
    const Orientation o = orientationOf(s);
    const double x = o.x, y = o.y, z = o.z, w = o.w;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - w * z);
    r.at(0, 2) = 2 * (x * z + w * y);
    r.at(1, 0) = 2 * (x * y + w * z);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - w * x);
    r.at(2, 0) = 2 * (x * z - w * y);
    r.at(2, 1) = 2 * (y * z + w * x);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) r.at(row, column) *= s.height;
    r.at(0, 3) = s.x;
    r.at(1, 3) = s.y;
    r.at(2, 3) = s.z;
    return r;
}

TreeShape treeShape(int crownSides, int trunkSides) {
    crownSides = std::max(crownSides, 3);
    trunkSides = std::max(trunkSides, 3);
    TreeShape shape;
    const auto around = [](int k, int sides, double radius, double height) {
        const double a = 2 * std::numbers::pi * k / sides;
        return Vec3{radius * std::cos(a), height, -radius * std::sin(a)};
    };
    const auto index = [](std::size_t v) { return static_cast<std::uint16_t>(v); };
    // The trunk: a prism, its sides facing out, a ring of vertices at its foot and one at its
    // top, their normals straight out.
    for (int k = 0; k < trunkSides; ++k) {
        const Vec3 n = around(k, trunkSides, 1, 0);
        addVertex(shape.vertices, around(k, trunkSides, kTrunkRadius, 0), n);
        addVertex(shape.vertices, around(k, trunkSides, kTrunkRadius, kTrunkTop), n);
    }
    for (int k = 0; k < trunkSides; ++k) {
        const std::size_t a = 2 * k, d = a + 1;
        const std::size_t b = 2 * ((k + 1) % trunkSides), c = b + 1;
        shape.indices.insert(shape.indices.end(),
                             {index(a), index(b), index(c), index(a), index(c), index(d)});
    }
    shape.crownFirst = shape.vertexCount();
    // The crown: a cone from a ring below the trunk's top to the tree's top, open below, where
    // the view seldom goes; smooth, its top lit as from straight above.
    const double slope = kCrownRadius / (1 - kCrownBase);
    for (int k = 0; k < crownSides; ++k) {
        const Vec3 a = around(k, crownSides, kCrownRadius, kCrownBase);
        addVertex(shape.vertices, a, Vec3{a.x, slope * kCrownRadius, a.z}.normalized());
    }
    const std::size_t apex = shape.vertexCount();
    addVertex(shape.vertices, {0, 1, 0}, {0, 1, 0});
    for (int k = 0; k < crownSides; ++k)
        shape.indices.insert(shape.indices.end(),
                             {index(shape.crownFirst + k),
                              index(shape.crownFirst + (k + 1) % crownSides), index(apex)});
    return shape;
}

StandIns standInsOf(const scene::SceneRecords& records,
                    std::uint32_t (*colourOf)(std::uint32_t name), double minimumUnit,
                    unsigned threads) {
    return standInsOf(runValuesOf(records, threads), colourOf, minimumUnit, threads);
}

StandIns standInsOf(const RunValues& records, std::uint32_t (*colourOf)(std::uint32_t name),
                    double minimumUnit, unsigned threads) {
    StandIns out;
    const std::size_t n = records.objects.size();
    out.count = n;
    if (n == 0) return out;
    const std::span<const RunObject> objects(records.objects);
    // Parts of at least 64 Ki objects, one a thread at first; each part's objects keep their
    // order within a cell, so the result is the same on any number of threads.
    const std::size_t parts = std::clamp<std::size_t>(n >> 16, 1, std::max(threads, 1u));
    const auto partOf = [&](std::size_t p) {
        return objects.subspan(partBegin(n, parts, p),
                               partBegin(n, parts, p + 1) - partBegin(n, parts, p));
    };

    struct Bounds {
        double x0 = std::numeric_limits<double>::infinity(), z0 = x0, x1 = -x0, z1 = -x0;
    };
    std::vector<Bounds> partBounds(parts);
    runParts(threads, parts, [&](std::size_t p) {
        Bounds b;
        for (const RunObject& o : partOf(p)) {
            b.x0 = std::min(b.x0, double{o.x});
            b.x1 = std::max(b.x1, double{o.x});
            b.z0 = std::min(b.z0, double{o.y});
            b.z1 = std::max(b.z1, double{o.y});
        }
        partBounds[p] = b;
    });
    Bounds all;
    for (const Bounds& b : partBounds) {
        all.x0 = std::min(all.x0, b.x0);
        all.x1 = std::max(all.x1, b.x1);
        all.z0 = std::min(all.z0, b.z0);
        all.z1 = std::max(all.z1, b.z1);
    }
    const double x0 = all.x0, x1 = all.x1, z0 = all.z0, z1 = all.z1;
    const double area = std::max(x1 - x0, 0.0) * std::max(z1 - z0, 0.0);
    // Few objects on a wide field would stand taller than its hills: at most a twentieth of
    // the field's width.
    const double extent = std::max({x1 - x0, z1 - z0, 1e-9});
    out.unitHeight =
        std::max(std::min(std::sqrt(area / static_cast<double>(n)), extent / 20), minimumUnit);

    // A grid of about 64 objects a cell, at most 64 a side, for the level of detail: each
    // cell drawn is a draw call or a range of one.
    const auto side =
        static_cast<std::size_t>(std::clamp(std::sqrt(static_cast<double>(n) / 64), 1.0, 64.0));
    const double cell = extent / static_cast<double>(side) * (1 + 1e-9);
    out.cellColumns = cellIndex((x1 - x0) / cell, side) + 1;
    out.cellRows = cellIndex((z1 - z0) / cell, side) + 1;
    const std::size_t cells = out.cellCount();
    const auto cellOf = [&](const RunObject& o) {
        return cellIndex((o.y - z0) / cell, out.cellRows) * out.cellColumns +
               cellIndex((o.x - x0) / cell, out.cellColumns);
    };

    // Each part counts its objects a cell; a part's first place in a cell follows the
    // earlier parts' objects there.
    std::vector<std::uint32_t> next(parts * cells, 0);
    runParts(threads, parts, [&](std::size_t p) {
        std::uint32_t* counts = next.data() + p * cells;
        for (const RunObject& o : partOf(p)) ++counts[cellOf(o)];
    });
    out.cellStart.assign(cells + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        out.cellStart[c] = at;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::uint32_t count = next[p * cells + c];
            next[p * cells + c] = at;
            at += count;
        }
    }
    out.cellStart[cells] = at;

    std::vector<std::uint32_t> colours(records.names.size());
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = colourOf(static_cast<std::uint32_t>(k));
    out.items.resize(n);
    std::vector<Box3> partCellBounds(parts * cells);
    runParts(threads, parts, [&](std::size_t p) {
        std::uint32_t* place = next.data() + p * cells;
        Box3* bounds = partCellBounds.data() + p * cells;
        for (const RunObject& o : partOf(p)) {
            const std::size_t c = cellOf(o);
            StandIn& s = out.items[place[c]++];
            s.x = o.x;
            s.y = o.altitude;
            s.z = o.y;
            s.height = static_cast<float>(o.scale * out.unitHeight);
            if (o.turn.present()) {
                const Orientation q = o.turn.orientation();
                s.rotation[0] = toShort(q.x);
                s.rotation[1] = toShort(q.y);
                s.rotation[2] = toShort(q.z);
                s.rotation[3] = toShort(q.w);
            }
            const std::uint32_t rgb = o.name < colours.size() ? colours[o.name] : colourOf(o.name);
            s.colour[0] = static_cast<std::uint8_t>(rgb >> 16);
            s.colour[1] = static_cast<std::uint8_t>(rgb >> 8);
            s.colour[2] = static_cast<std::uint8_t>(rgb);
            s.colour[3] = 255;
            const Vec3 foot{s.x, s.y, s.z};
            bounds[c].add(foot);
            bounds[c].add(foot + upOf(orientationOf(s)) * s.height);
        }
    });
    out.cellBounds.assign(cells, Box3{});
    for (std::size_t p = 0; p < parts; ++p)
        for (std::size_t c = 0; c < cells; ++c)
            out.cellBounds[c].addBox(partCellBounds[p * cells + c]);
    for (const Box3& b : out.cellBounds) out.bounds.addBox(b);
    return out;
}

namespace {

// Whether the box lies wholly outside one of the planes of the view's clip space.
bool outsideView(const Box3& box, const Mat4& m) {
    int outside[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                     corner & 4 ? box.max.z : box.min.z};
        double clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = m.at(row, 0) * p.x + m.at(row, 1) * p.y + m.at(row, 2) * p.z + m.at(row, 3);
        for (int axis = 0; axis < 3; ++axis) {
            outside[2 * axis] += clip[axis] < -clip[3];
            outside[2 * axis + 1] += clip[axis] > clip[3];
        }
    }
    return std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

}  // namespace

void DetailBudget::frameTook(double seconds, std::size_t drawn, bool heldBack) {
    // A slow frame of few trees is slow for other reasons (the ground, the size of the view);
    // only a frame that the budget held back says it can grow (whole cells are drawn, so the
    // trees drawn stay under it).
    if (seconds > mFrameSeconds * 1.5 && drawn * 2 >= mBudget)
        mBudget = std::max(kLeast, mBudget / 2);
    else if (seconds < mFrameSeconds / 2 && heldBack)
        mBudget = std::min(kMost, mBudget + mBudget / 4);
}

DetailPlan planDetail(const StandIns& standIns, Vec3 eye, std::size_t treeBudget,
                      const Mat4* viewProjection, double pixelsPerUnit) {
    DetailPlan plan;
    const std::size_t cells = standIns.cellCount();
    if (standIns.size() == 0) return plan;
    // 0: out of view, 1: points, 2: trees.
    std::vector<char> asTree(cells, 1);
    std::size_t inView = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (viewProjection && outsideView(standIns.cellBounds[c], *viewProjection))
            asTree[c] = 0;
        else
            inView += standIns.cellStart[c + 1] - standIns.cellStart[c];
    }
    if (inView <= treeBudget) {
        for (char& kind : asTree)
            if (kind) kind = 2;
    } else {
        std::vector<std::pair<double, std::uint32_t>> byDistance;
        byDistance.reserve(cells);
        for (std::uint32_t c = 0; c < cells; ++c)
            if (asTree[c] && standIns.cellStart[c + 1] > standIns.cellStart[c])
                byDistance.emplace_back(standIns.cellBounds[c].distanceTo(eye), c);
        std::sort(byDistance.begin(), byDistance.end());
        std::size_t taken = 0;
        for (const auto& [distance, c] : byDistance) {
            const std::size_t count = standIns.cellStart[c + 1] - standIns.cellStart[c];
            if (taken > 0 && taken + count > treeBudget) break;
            asTree[c] = 2;
            taken += count;
        }
    }
    // Neighbouring cells of one kind make one range.
    for (std::uint32_t c = 0; c < cells; ++c) {
        const std::uint32_t first = standIns.cellStart[c];
        const std::uint32_t count = standIns.cellStart[c + 1] - first;
        if (count == 0 || asTree[c] == 0) continue;
        const bool tree = asTree[c] == 2;
        std::vector<DrawRange>& ranges = tree ? plan.trees : plan.points;
        std::uint32_t drawn = count;
        if (tree) {
            plan.treeCount += count;
        } else {
            plan.pointCount += count;
            if (pixelsPerUnit > 0) {
                const Box3& box = standIns.cellBounds[c];
                const double side = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
                const double across = side * pixelsPerUnit / std::max(box.distanceTo(eye), 1e-9);
                const double pixels = across * across;
                if (pixels < count)
                    drawn = static_cast<std::uint32_t>(std::max(1.0, std::ceil(pixels)));
            }
            plan.pointsDrawn += drawn;
        }
        // A cell drawn in part ends its range: the next cell starts one of its own.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == first)
            ranges.back().count += drawn;
        else
            ranges.push_back({first, drawn});
    }
    return plan;
}

}  // namespace quillow::view3d
