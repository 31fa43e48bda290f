// SPDX-License-Identifier: MIT
#include "view3d/ground.h"

#include "core/objectelement.h"
#include "heightmap/terrainheight.h"
#include "scene/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace quillow::view3d {
namespace {

// A peak of 40 at cell (10, 8), falling by 3 a cell in x and 2 in y; cell (5, 8) gets 25. At (0,
// 0) the formula gives -6, and the clamp to 0 keeps that from wrapping round in the unsigned byte.
HeightMap hill(std::int32_t maxX, std::int32_t maxY) {
    HeightMap map;
    map.recreate(maxX, maxY);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows())
            map.setHeight(x, y,
                          static_cast<std::uint8_t>(
                              std::max(0, 40 - std::abs(x - 10) * 3 - std::abs(y - 8) * 2)));
    return map;
}

// A map this small is not thinned out, so the points must equal those of the exported terrain
// exactly.
TEST(Ground, ASmallMapIsTheExportedTerrain) {
    const HeightMap map = hill(20, 15);
    const scene::TerrainGrid ground = mapGround(map, 3);
    const scene::TerrainGrid exported = scene::mapTerrain(map, 3);
    EXPECT_EQ(ground.xs, exported.xs);
    EXPECT_EQ(ground.ys, exported.ys);
    EXPECT_EQ(ground.heights, exported.heights);
}

TEST(Ground, ALargeMapIsSampledOnTheSameSurface) {
    const HeightMap map = hill(40, 30);
    // Asks for at most 17 points a side. The cells run from 0 to 40 inclusive, so the ground ends
    // at 41, and both edges must be kept however coarse the sampling is.
    const scene::TerrainGrid ground = mapGround(map, 2, 17);
    ASSERT_EQ(ground.xs.size(), 17u);
    ASSERT_EQ(ground.ys.size(), 17u);
    EXPECT_EQ(ground.xs.front(), 0);
    EXPECT_EQ(ground.xs.back(), 41);
    for (std::size_t i = 0; i < 17; ++i)
        for (std::size_t j = 0; j < 17; ++j)
            EXPECT_EQ(ground.height(i, j), mapTerrainHeight(map, 2, ground.xs[i], ground.ys[j]));
}

TEST(Ground, MeshHasTheGridsPointsAndTrianglesFacingUp) {
    const scene::TerrainGrid grid = mapGround(hill(20, 15), 1);
    const GroundMesh mesh = meshOf(grid);
    // A vertex is six floats, a position and a normal; a triangle is three indices.
    ASSERT_EQ(mesh.vertices.size(), grid.pointCount() * 6);
    ASSERT_EQ(mesh.indices.size(), grid.triangleCount() * 3);
    for (std::size_t k = 0; k < grid.xs.size(); ++k) {
        const Vec3 p = mesh.position(grid.index(k, 3));
        EXPECT_FLOAT_EQ(p.x, grid.xs[k]);
        EXPECT_FLOAT_EQ(p.y, grid.height(k, 3));
        EXPECT_FLOAT_EQ(p.z, grid.ys[3]);
        EXPECT_NEAR(mesh.normal(grid.index(k, 3)).length(), 1, 1e-6);
        EXPECT_GT(mesh.normal(grid.index(k, 3)).y, 0);
    }
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vec3 a = mesh.position(mesh.indices[t]);
        const Vec3 b = mesh.position(mesh.indices[t + 1]);
        const Vec3 c = mesh.position(mesh.indices[t + 2]);
        // With the corners taken in index order, an upward cross product means the triangle is
        // counter-clockwise seen from above. For (0,0,0), (0,0,1), (1,0,0) its y is 1; swapping
        // two corners would give -1.
        ASSERT_GT(cross(b - a, c - a).y, 0) << t;
    }
    // Uphill towards the peak at x = 10.5: the normal leans away from it.
    EXPECT_LT(mesh.normal(grid.index(5, 9)).x, 0);
    // The far side of the peak, where the ground falls with x, so the normal leans the other way.
    EXPECT_GT(mesh.normal(grid.index(16, 9)).x, 0);
}

struct MultiplierCase {
    const char* name;
    int multiplier;
    // False puts the objects on the flat step of their cell, multiplier times the cell's height;
    // true puts them on the sloping surface of mapTerrainHeight. multiplierOf is not told which
    // and has to find the same number from both.
    bool followTerrain;
};

class Multiplier : public ::testing::TestWithParam<MultiplierCase> {};

TEST_P(Multiplier, IsReadFromTheObjectsOverTheirCells) {
    const MultiplierCase c = GetParam();
    const HeightMap map = hill(20, 15);
    std::string text;
    std::int64_t k = 0;
    // The strides of 1.7 and 1.3 put the objects at varying places within their cells, 13 x 12 of
    // them, and stay inside the 21 x 16 cells of the map.
    for (double x = 0.25; x < 21; x += 1.7)
        for (double y = 0.6; y < 16; y += 1.3) {
            const double altitude =
                c.followTerrain
                    ? mapTerrainHeight(map, c.multiplier, x, y)
                    : double(c.multiplier) * map.heightAt(std::int32_t(x), std::int32_t(y));
            // The altitude is the middle coordinate and the map's y goes last. In the stepped case
            // above, the casts truncate to the cell: x = 1.95 belongs to cell 1.
            appendObjectElement(text, FieldElementValues{k++, "oak", x, altitude, y, 1.0, false,
                                                         false, std::nullopt});
        }
    EXPECT_EQ(multiplierOf(scene::readSceneRecords(text), map), c.multiplier);
}

INSTANTIATE_TEST_SUITE_P(Runs, Multiplier,
                         ::testing::Values(MultiplierCase{"one_on_the_steps", 1, false},
                                           MultiplierCase{"seven_on_the_steps", 7, false},
                                           MultiplierCase{"seven_on_the_terrain", 7, true},
                                           MultiplierCase{"negative_on_the_terrain", -3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each point is x, altitude, z. The records are written as scene text and read back, so the tests
// get them through the same reader as a real scene.
scene::SceneRecords recordsAt(std::initializer_list<std::array<double, 3>> points) {
    std::string text;
    std::int64_t k = 0;
    for (const auto& p : points)
        appendObjectElement(text, FieldElementValues{k++, "oak", p[0], p[1], p[2], 1.0, false,
                                                     false, std::nullopt});
    return scene::readSceneRecords(text);
}

TEST(Ground, AFlatRunStandsOnLevelGroundUnderAllOfIt) {
    // All altitudes are 4, so four corner points are enough: x from -10 to 30 and z from -20 to 5,
    // the extremes of the three objects.
    const scene::TerrainGrid g = altitudeGround(recordsAt({{-10, 4, 5}, {30, 4, -20}, {0, 4, 0}}));
    ASSERT_EQ(g.pointCount(), 4u);
    EXPECT_EQ(g.xs, (std::vector<double>{-10, 30}));
    EXPECT_EQ(g.ys, (std::vector<double>{-20, 5}));
    EXPECT_EQ(g.heights, (std::vector<double>(4, 4)));
    // Without records there is no extent to cover, and the result is an empty grid.
    EXPECT_EQ(altitudeGround(scene::SceneRecords{}).pointCount(), 0u);
}

TEST(Ground, ARunOnASurfaceGivesItsAltitudesUnderIt) {
    std::string text;
    std::int64_t k = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            // 1600 objects 2.5 apart on a tilted plane, from altitude 0 up to 29.25 at (97.5,
            // 97.5).
            const double x = i * 2.5, y = j * 2.5;
            appendObjectElement(text, FieldElementValues{k++, "oak", x, 0.2 * x + 0.1 * y, y, 1.0,
                                                         false, false, std::nullopt});
        }
    const scene::TerrainGrid g = altitudeGround(scene::readSceneRecords(text));
    // More than 100 points rules out the four-point level ground. The tolerance of 1 below allows
    // for averaging or interpolating between objects; at (50, 80) the plane is at 18.
    ASSERT_GT(g.pointCount(), 100u);
    for (const auto& [x, y] : {std::pair{10.0, 10.0}, {50.0, 80.0}, {90.0, 20.0}})
        EXPECT_NEAR(g.heightAt(x, y), 0.2 * x + 0.1 * y, 1.0) << x << " " << y;
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

TEST(Ground, ObjectsFarApartGiveAGroundUnderAllOfThem) {
    const scene::TerrainGrid g =
        altitudeGround(recordsAt({{-1e300, 1, 0}, {1e300, 2, 5}, {0, 3, 1e300}, {1, 4, 1}}));
    ASSERT_GE(g.pointCount(), 4u);
    EXPECT_EQ(g.xs.front(), -1e300);
    EXPECT_EQ(g.heights.size(), g.pointCount());
}

}  // namespace
}  // namespace quillow::view3d

namespace quillow::view3d {
namespace {

// A bumpy grid of 101 x 75 points, a unit apart: pieces of 16 quads, the last ones shorter.
GroundMesh bumps() {
    scene::TerrainGrid g;
    for (int k = 0; k < 101; ++k) g.xs.push_back(k);
    for (int k = 0; k < 75; ++k) g.ys.push_back(k);
    // The two waves make neighbouring heights differ, so leaving out points really changes the
    // surface and a gap would show. Heights stay within -8 to 8. x is the outer index, as meshOf
    // expects.
    for (const double x : g.xs)
        for (const double y : g.ys)
            g.heights.push_back(std::sin(x * 0.7) * 5 + std::cos(y * 1.3) * 3);
    return meshOf(g);
}

// Sorts whole triangles so that two meshes can be compared whatever order their pieces were
// written in. The corners within a triangle keep their order, so a flipped triangle still counts
// as different. Testing k + 2 against the size avoids the unsigned wrap that size() - 2 would have
// on an empty list.
std::vector<std::array<std::uint32_t, 3>> trianglesOf(const std::vector<std::uint32_t>& indices) {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3)
        out.push_back({indices[k], indices[k + 1], indices[k + 2]});
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GroundDetail, NearbyEveryPieceIsWhole) {
    const GroundMesh mesh = bumps();
    // The eye is 10 above the middle of the grid, against 5000 in the next test with the same last
    // argument, so the distance alone makes the difference.
    const auto steps = groundSteps(mesh, {50, 10, 37}, 1000);
    EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](std::uint8_t s) { return s == 1; }));
    const GroundDetail d = groundDetail(mesh, steps);
    EXPECT_EQ(trianglesOf(d.indices), trianglesOf(mesh.indices));
    // Points are moved only where a piece meets a coarser one, and here all have step 1.
    EXPECT_TRUE(d.moved.empty());
}

TEST(GroundDetail, FarOffEveryPieceIsAFourthAlongEachSide) {
    const GroundMesh mesh = bumps();
    const auto steps = groundSteps(mesh, {50, 5000, 37}, 1000);
    EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](std::uint8_t s) { return s == 4; }));
    const GroundDetail d = groundDetail(mesh, steps);
    // 100 quads: six pieces of 16, four at a time, and one of 4; 74: four of 16, one of 10,
    // whose points are 0 4 8 10.
    EXPECT_EQ(d.indices.size() / 6, std::size_t{25} * 19);
    for (const std::uint32_t v : d.indices) ASSERT_LT(v, mesh.columns * mesh.rows);
}

// Wherever a piece meets a coarser one, the finer one's points on the side lie on the line
// between the coarser one's: the two meet without a gap.
TEST(GroundDetail, FinerAndCoarserPiecesMeetWithoutAGap) {
    const GroundMesh mesh = bumps();
    const std::size_t rows = mesh.rows;
    for (const Vec3 eye : {Vec3{0, 8, 0}, Vec3{100, 3, 74}, Vec3{50, 2, -5}}) {
        const auto steps = groundSteps(mesh, eye, 30);
        // Makes sure the chosen eyes give a mix of steps; with a single step the loops below would
        // compare nothing and pass.
        ASSERT_NE(std::set<std::uint8_t>(steps.begin(), steps.end()).size(), 1u);
        const GroundDetail d = groundDetail(mesh, steps);
        std::vector<double> height(mesh.columns * rows);
        for (std::size_t v = 0; v < height.size(); ++v) height[v] = mesh.position(v).y;
        // Lays the moved heights over the mesh's own, so the sides are checked as they would be
        // drawn. moved and movedHeights are parallel: entry k of one belongs to entry k of the
        // other.
        for (std::size_t k = 0; k < d.moved.size(); ++k) height[d.moved[k]] = d.movedHeights[k];
        // Walks one side in strides of the coarser step and requires each point between two coarse
        // ones to lie on the straight line joining them. With alongJ the column is fixed and the
        // row runs, otherwise the reverse; a vertex is at column * rows + row.
        const auto check = [&](std::size_t fixed, bool alongJ, std::size_t first, std::size_t last,
                               std::size_t coarse) {
            for (std::size_t a = first; a < last; a += coarse) {
                // The last stride may be short: from 64 to 74 in fours the coarse points are 64,
                // 68, 72 and 74.
                const std::size_t b = std::min(a + coarse, last);
                const auto at = [&](std::size_t k) {
                    return alongJ ? height[fixed * rows + k] : height[k * rows + fixed];
                };
                for (std::size_t k = a; k <= b; ++k)
                    ASSERT_NEAR(at(k), at(a) + (at(b) - at(a)) * double(k - a) / double(b - a),
                                1e-4);
            }
        };
        // A piece is compared with its neighbour in the next column and the next row, which covers
        // each shared side once.
        for (std::size_t i = 0; i < d.pieceColumns; ++i)
            for (std::size_t j = 0; j < d.pieceRows; ++j) {
                const std::size_t s = d.steps[i * d.pieceRows + j];
                // The last piece is cut at the edge of the grid: with 75 rows, piece 4 runs from
                // 64 to 74 and not to 80.
                const std::size_t jFirst = j * 16, jLast = std::min(jFirst + 16, rows - 1);
                const std::size_t iFirst = i * 16, iLast = std::min(iFirst + 16, mesh.columns - 1);
                // Pieces of one step share their points on the side.
                if (i + 1 < d.pieceColumns && d.steps[(i + 1) * d.pieceRows + j] != s)
                    check(iLast, true, jFirst, jLast,
                          std::max<std::size_t>(s, d.steps[(i + 1) * d.pieceRows + j]));
                // The side towards the next row, where the columns run. The larger step of the two
                // pieces sets the stride, since the finer piece is the one that has to give way.
                if (j + 1 < d.pieceRows && d.steps[i * d.pieceRows + j + 1] != s)
                    check(jLast, false, iFirst, iLast,
                          std::max<std::size_t>(s, d.steps[i * d.pieceRows + j + 1]));
            }
    }
}

}  // namespace
}  // namespace quillow::view3d
