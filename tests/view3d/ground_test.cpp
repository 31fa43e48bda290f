// SPDX-License-Identifier: MIT
#include "view3d/ground.h"

#include "core/objectelement.h"
#include "heightmap/terrainheight.h"
#include "scene/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillow::view3d {
namespace {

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
        ASSERT_GT(cross(b - a, c - a).y, 0) << t;
    }
    // Uphill towards the peak at x = 10.5: the normal leans away from it.
    EXPECT_LT(mesh.normal(grid.index(5, 9)).x, 0);
    EXPECT_GT(mesh.normal(grid.index(16, 9)).x, 0);
}

struct MultiplierCase {
    const char* name;
    int multiplier;
    bool followTerrain;
};

class Multiplier : public ::testing::TestWithParam<MultiplierCase> {};

TEST_P(Multiplier, IsReadFromTheObjectsOverTheirCells) {
    const MultiplierCase c = GetParam();
    const HeightMap map = hill(20, 15);
    std::string text;
    std::int64_t k = 0;
    for (double x = 0.25; x < 21; x += 1.7)
        for (double y = 0.6; y < 16; y += 1.3) {
            const double altitude =
                c.followTerrain
                    ? mapTerrainHeight(map, c.multiplier, x, y)
                    : double(c.multiplier) * map.heightAt(std::int32_t(x), std::int32_t(y));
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

scene::SceneRecords recordsAt(std::initializer_list<std::array<double, 3>> points) {
    std::string text;
    std::int64_t k = 0;
    for (const auto& p : points)
        appendObjectElement(text, FieldElementValues{k++, "oak", p[0], p[1], p[2], 1.0, false,
                                                     false, std::nullopt});
    return scene::readSceneRecords(text);
}

TEST(Ground, AFlatRunStandsOnLevelGroundUnderAllOfIt) {
    const scene::TerrainGrid g = altitudeGround(recordsAt({{-10, 4, 5}, {30, 4, -20}, {0, 4, 0}}));
    ASSERT_EQ(g.pointCount(), 4u);
    EXPECT_EQ(g.xs, (std::vector<double>{-10, 30}));
    EXPECT_EQ(g.ys, (std::vector<double>{-20, 5}));
    EXPECT_EQ(g.heights, (std::vector<double>(4, 4)));
    EXPECT_EQ(altitudeGround(scene::SceneRecords{}).pointCount(), 0u);
}

TEST(Ground, ARunOnASurfaceGivesItsAltitudesUnderIt) {
    std::string text;
    std::int64_t k = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            const double x = i * 2.5, y = j * 2.5;
            appendObjectElement(text, FieldElementValues{k++, "oak", x, 0.2 * x + 0.1 * y, y, 1.0,
                                                         false, false, std::nullopt});
        }
    const scene::TerrainGrid g = altitudeGround(scene::readSceneRecords(text));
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
