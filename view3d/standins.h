// SPDX-License-Identifier: MIT
// The objects of a run as the 3-D view draws them: each a stand-in tree (a cone on a trunk)
// standing at its position, as tall as its scale says, leaning as its orientation turns the
// up axis, in its name's colour from the preview's legend. Sorted into cells of the ground so
// that near cells are drawn tree by tree and far ones as points (level of detail).
#pragma once

#include "core/placement.h"
#include "core/runvalues.h"
#include "scene/records.h"
#include "view3d/vecmath.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillow::view3d {

// One object as the graphics card reads it: 28 bytes.
struct StandIn {
    float x = 0;  // the foot of the trunk, in OpenGL's frame (x, altitude, y)
    float y = 0;
    float z = 0;
    float height = 1;  // the tree's height: its scale times the run's unit height
    std::int16_t rotation[4] = {0, 0, 0, 32767};  // the orientation x y z w, times 32767
    std::uint8_t colour[4] = {0, 0, 0, 255};      // red, green, blue, alpha
};
static_assert(sizeof(StandIn) <= 32);

// The unit quaternion applied to the up axis (0, 1, 0).
Vec3 upOf(const Orientation& q);
// The orientation a stand-in keeps, as its drawing reads it back (normalized).
Orientation orientationOf(const StandIn& s);
// The stand-in's model matrix: a tree of height 1 with its foot at the origin growing along
// +y, scaled to its height, turned by its orientation and moved to its position.
Mat4 transformOf(const StandIn& s);

// The shape every stand-in shares, for a tree of height 1: positions and normals, six
// floats a vertex, shared by the triangles `indices` lists (three a triangle). Vertices from
// `crownFirst` on are the crown's (the trunk's before them). Few vertices: a software renderer
// shades each of them once per tree, on one thread, for 100,000 trees a frame.
struct TreeShape {
    std::vector<float> vertices;  // x y z nx ny nz
    std::vector<std::uint16_t> indices;
    std::size_t crownFirst = 0;
    std::size_t vertexCount() const { return vertices.size() / 6; }
};
TreeShape treeShape(int crownSides = 6, int trunkSides = 3);

// The stand-ins of a run, in cells of a grid over the ground: cell c's stand-ins are
// items[cellStart[c]] to items[cellStart[c + 1]].
struct StandIns {
    std::vector<StandIn> items;
    // How many there are once the view has let the items go, on the graphics card.
    std::size_t count = 0;
    std::vector<std::uint32_t> cellStart;
    std::vector<Box3> cellBounds;  // every stand-in of the cell, from foot to top
    std::size_t cellColumns = 0;
    std::size_t cellRows = 0;
    double unitHeight = 1;  // the height of a stand-in of scale 1
    Box3 bounds;

    std::size_t size() const { return items.empty() ? count : items.size(); }
    std::size_t cellCount() const { return cellColumns * cellRows; }
};

// The run's stand-ins. A tree of scale 1 is as tall as the mean distance between the objects
// over their bounds, at most a twentieth of their width and at least `minimumUnit`, so that a
// run reads as a forest at any size of field. Colours as `colourOf` (0xFFRRGGBB) gives them for
// each name index. On up to `threads` threads, with the same result on any number.
StandIns standInsOf(const RunValues& values, std::uint32_t (*colourOf)(std::uint32_t name),
                    double minimumUnit = 0.25, unsigned threads = 1);
// The records' values, as runValuesOf gives them.
StandIns standInsOf(const scene::SceneRecords& records,
                    std::uint32_t (*colourOf)(std::uint32_t name), double minimumUnit = 0.25,
                    unsigned threads = 1);

// Level of detail: which stand-ins are drawn as trees and which as points, as runs of
// consecutive items.
struct DrawRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
struct DetailPlan {
    std::vector<DrawRange> trees;
    std::vector<DrawRange> points;
    std::size_t treeCount = 0;
    std::size_t pointCount = 0;   // the objects shown as points
    std::size_t pointsDrawn = 0;  // of them drawn: far cells draw about one a pixel
    bool reduced() const { return pointCount > 0; }
};

// The nearest cells to `eye` are drawn as trees while their stand-ins together stay within
// `treeBudget` (the nearest cell always is); all farther cells as points. With
// `viewProjection`, cells wholly outside the view are left out. With `pixelsPerUnit` (the
// view's height in pixels over twice the tangent of half its field of view), a cell of points
// draws no more of its stand-ins than the pixels it covers, at least one: a random few, as a
// run's records are in no order within a cell. Every other stand-in in view is in exactly one
// range.
DetailPlan planDetail(const StandIns& standIns, Vec3 eye, std::size_t treeBudget,
                      const Mat4* viewProjection = nullptr, double pixelsPerUnit = 0);

// The number of trees a frame may draw, kept so that drawing them takes about `frameSeconds`
// on whatever draws them: it halves after a slow frame that drew at least half of it, and grows
// by a quarter after a quick one that it held back, within its limits.
class DetailBudget {
  public:
    static constexpr std::size_t kLeast = 5'000;
    static constexpr std::size_t kMost = 400'000;

    explicit DetailBudget(std::size_t start = 25'000, double frameSeconds = 1.0 / 30)
        : mBudget(start), mFrameSeconds(frameSeconds) {}
    std::size_t trees() const { return mBudget; }
    // Drawing `drawn` trees (and the points beside them) took `seconds`; `heldBack`: the budget
    // left objects in sight as points.
    void frameTook(double seconds, std::size_t drawn, bool heldBack);

  private:
    std::size_t mBudget;
    double mFrameSeconds;
};

}  // namespace quillow::view3d
