// SPDX-License-Identifier: MIT
#include "scene/terrain.h"

#include "core/failure.h"
#include "core/objectnamelist.h"
#include "core/randomsource.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/noise.h"
#include "heightmap/picture.h"
#include "scene/lexer.h"
#include "scene/records.h"
#include "scene/sample.h"
#include "scene/sceneedit.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quillow::scene {
namespace {

using Point = std::array<double, 3>;
using Triangle = std::array<std::size_t, 3>;

// Both readers below fill this, so the same checks serve the .obj text and the scene file. A point
// is (x, altitude, y), the altitude in the middle. Triangles hold indices into points counted from
// 0, whatever the text counts from, and uvs run parallel to points: corner n uses uvs[n] as well.
struct Mesh {
    std::vector<Point> points;
    std::vector<std::array<double, 2>> uvs;
    std::vector<Triangle> triangles;
};

// A reader of the .obj text of its own, apart from the writer: v, vt and f lines only.
Mesh readObj(const std::string& text) {
    Mesh mesh;
    std::istringstream lines(text);
    std::string line;
    // Lines of another kind, such as comments or names, match no branch and are passed over, so
    // the tests check counts of points and faces themselves.
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "v") {
            Point p{};
            in >> p[0] >> p[1] >> p[2];
            mesh.points.push_back(p);
        } else if (kind == "vt") {
            std::array<double, 2> uv{};
            in >> uv[0] >> uv[1];
            mesh.uvs.push_back(uv);
        } else if (kind == "f") {
            Triangle t{};
            for (std::size_t& corner : t) {
                std::string ref;
                in >> ref;
                // The .obj text counts from 1: a corner "12/12" becomes index 11 here. The
                // reference must begin with a number, or std::stoul throws and the test fails.
                corner = std::stoul(ref.substr(0, ref.find('/'))) - 1;
                // The number after the slash must be the one before it, since Mesh keeps one index
                // per corner for the point and its uv together.
                EXPECT_EQ(ref.substr(ref.find('/') + 1), ref.substr(0, ref.find('/')));
            }
            std::string more;
            // A fourth corner on the line would make a polygon that the Triangle above has
            // silently cut short, so the stream must be empty after three.
            EXPECT_FALSE(in >> more) << line;
            mesh.triangles.push_back(t);
        }
    }
    return mesh;
}

// The mesh of the file's object, from its points and faces chunks.
Mesh readAn8Mesh(const An8Document& doc, std::uint32_t object) {
    Mesh mesh;
    // The chunks of the object lie in one run of indices from object + 1 up to its after index.
    // Walking that run reaches points, texcoords and faces at whatever depth they sit, without
    // knowing the nesting.
    const std::uint32_t stop = doc.chunks()[object].after;
    for (std::uint32_t c = object + 1; c < stop; ++c) {
        const std::string_view name = doc.name(c);
        Lexer lexer(doc.text(c), "mesh");
        // Two tokens are dropped, the chunk's name and its opening brace, so that the loop below
        // sees the contents. It then keeps the numbers and ignores the parentheses, up to the
        // first closing brace. That brace is the chunk's own for the flat chunks used here; for an
        // enclosing one the numbers are gathered and dropped.
        lexer.next();
        lexer.next();
        std::vector<double> numbers;
        for (Token t = lexer.next(); t.kind != TokenKind::CloseBrace; t = lexer.next())
            if (t.kind == TokenKind::Number)
                numbers.push_back(std::stod(std::string(lexer.spell(t))));
        if (name == "points") {
            for (std::size_t k = 0; k + 2 < numbers.size(); k += 3)
                mesh.points.push_back({numbers[k], numbers[k + 1], numbers[k + 2]});
        } else if (name == "texcoords") {
            for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
                mesh.uvs.push_back({numbers[k], numbers[k + 1]});
        } else if (name == "faces") {
            // 3 4 0 -1 ( (p t) (p t) (p t) )
            EXPECT_EQ(numbers.size() % 10, 0u);
            // Ten numbers make one triangle: four leading ones, then three pairs of point and
            // texture index. The points are thus at k + 4, k + 6 and k + 8. These indices already
            // count from 0, so nothing is subtracted as it is in readObj.
            for (std::size_t k = 0; k + 9 < numbers.size(); k += 10) {
                EXPECT_EQ(numbers[k], 3);
                EXPECT_EQ(numbers[k + 1], 4);
                EXPECT_EQ(numbers[k + 3], -1);
                mesh.triangles.push_back({static_cast<std::size_t>(numbers[k + 4]),
                                          static_cast<std::size_t>(numbers[k + 6]),
                                          static_cast<std::size_t>(numbers[k + 8])});
                EXPECT_EQ(numbers[k + 4], numbers[k + 5]);
            }
        }
    }
    return mesh;
}

// The y of the right-handed normal of a triangle in (x, altitude, y) points.
double normalUp(const Mesh& mesh, const Triangle& t) {
    const Point& a = mesh.points[t[0]];
    const Point& b = mesh.points[t[1]];
    const Point& c = mesh.points[t[2]];
    // This is the y part of the cross product of the sides a to b and a to c, so altitudes play no
    // part. For a (0, 0), b (0, 1), c (1, 0) in (x, y) it is 1 * 1 - 0 * 0 = 1, facing up;
    // swapping b and c gives -1. A triangle with no area seen from above gives 0, which fails the
    // strict checks in both directions.
    const double ux = b[0] - a[0], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vz = c[2] - a[2];
    return uz * vx - ux * vz;
}

// The height of the mesh's triangle above (x, y), found by a search over every triangle.
std::optional<double> heightOn(const Mesh& mesh, double x, double y) {
    for (const Triangle& t : mesh.triangles) {
        const Point& a = mesh.points[t[0]];
        const Point& b = mesh.points[t[1]];
        const Point& c = mesh.points[t[2]];
        // wa, wb and wc are the point's barycentric weights seen from above; dividing by d, the
        // signed double area, cancels the winding, so meshes of either facing work. With a (0, 0),
        // b (0, 1), c (1, 0) and the point (0.25, 0.25), d is -1 and the weights are 0.5, 0.25 and
        // 0.25.
        const double d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
        const double wa = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (y - c[2])) / d;
        const double wb = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (y - c[2])) / d;
        const double wc = 1 - wa - wb;
        // A point on a shared edge can get a weight a hair below 0 in both neighbours through
        // rounding. Without this slack it would fall between them and seem to have no ground.
        constexpr double kEdge = -1e-12;
        if (wa >= kEdge && wb >= kEdge && wc >= kEdge) return wa * a[1] + wb * b[1] + wc * c[1];
    }
    // Reached when no triangle covers the point; callers treat an empty result as a failure.
    return std::nullopt;
}

// The sizes given to recreate are the last indices, so 6 and 4 make 7 by 5 cells, which is why
// both loops run to and including them. The fixed seed gives the same heights each time, and the
// tests below rely on those dimensions.
HeightMap paintedMap() {
    HeightMap map;
    map.recreate(6, 4);
    std::mt19937 random(3);
    for (std::int32_t x = 0; x <= 6; ++x)
        for (std::int32_t y = 0; y <= 4; ++y)
            map.setHeight(x, y, static_cast<std::uint8_t>(random() % 256));
    return map;
}

TEST(MapTerrain, HasAPointAtEveryCellsMiddleWithItsHeightAndCoversTheMap) {
    const HeightMap map = paintedMap();
    const TerrainGrid grid = mapTerrain(map, 3);
    // Seven cell middles and the two map edges give nine places along x: 0, 0.5, 1.5 up to 6.5,
    // then 7. Along y the five middles and two edges give seven. Eight by six squares of two
    // triangles each make 96.
    ASSERT_EQ(grid.xs.size(), 9u);
    ASSERT_EQ(grid.ys.size(), 7u);
    EXPECT_EQ(grid.xs.front(), 0);
    EXPECT_EQ(grid.xs.back(), 7);
    EXPECT_EQ(grid.ys.back(), 5);
    EXPECT_EQ(grid.triangleCount(), 2u * 8 * 6);
    for (std::int32_t x = 0; x <= 6; ++x) {
        for (std::int32_t y = 0; y <= 4; ++y) {
            EXPECT_EQ(grid.heightAt(x + 0.5, y + 0.5), map.heightAt(x, y) * 3.0);
            // Grid index 0 is the map's edge, so the middle of cell x has index x + 1.
            EXPECT_EQ(grid.height(static_cast<std::size_t>(x) + 1, static_cast<std::size_t>(y) + 1),
                      map.heightAt(x, y) * 3.0);
        }
    }
    // An edge point has no cell of its own and takes the height of the nearest one, which keeps
    // the outer half cell level across the edge.
    EXPECT_EQ(grid.heightAt(0, 0), map.heightAt(0, 0) * 3.0);
    EXPECT_EQ(grid.heightAt(7, 5), map.heightAt(6, 4) * 3.0);
    EXPECT_EQ(grid.heightAt(-10, 100), map.heightAt(0, 4) * 3.0);  // beyond: the edge
    EXPECT_THROW(mapTerrain(HeightMap(), 1), IndexError);
}

TEST(MapTerrain, HeightWithoutTheGridIsTheGridsToTheLastBit) {
    const HeightMap map = paintedMap();
    const TerrainGrid grid = mapTerrain(map, 7);
    std::mt19937 random(13);
    std::uniform_real_distribution<double> x(-1, 8), y(-1, 6);
    // Hand-picked places: corners, cell middles, the double just below 0.5, and numbers far too
    // large for a cell index, which have to be brought to the edge before any conversion to an
    // integer.
    std::vector<std::pair<double, double>> points = {
        {0, 0}, {0.5, 0.5}, {7, 5}, {6.5, 4.5}, {0.49999999999999994, 1}, {3, 2}, {1e300, -1e300}};
    for (int k = 0; k < 20000; ++k) points.emplace_back(x(random), y(random));
    // Grid lines lie at the half steps, so x falls exactly on multiples of 0.5 from 0 to 7.5, and
    // y on the double just below such a multiple. A different choice of square or triangle in the
    // two functions would show up here first.
    for (int k = 0; k < 2000; ++k)  // on and near every edge
        points.emplace_back(static_cast<double>(random() % 16) / 2,
                            std::nextafter(static_cast<double>(random() % 12) / 2, 0.0));
    // The comparison is exact, not near: a change to the arithmetic of either function, even the
    // order of its operations, has to be made in both.
    for (const auto& [px, py] : points)
        ASSERT_EQ(mapTerrainHeight(map, 7, px, py), grid.heightAt(px, py)) << px << ", " << py;
    EXPECT_THROW(mapTerrainHeight(HeightMap(), 1, 0, 0), IndexError);
}

// Written as .obj and read back by a reader of its own, the mesh faces up, and the height
// at every point a map run can draw (x in [X, X + 1) of a cell) lies on its triangles.
TEST(MapTerrain, ObjReadBackFacesUpAndHoldsEveryObjectOnItsSurface) {
    const HeightMap map = paintedMap();
    const TerrainGrid grid = mapTerrain(map, 2);
    const Mesh mesh = readObj(objText(grid, "ground"));
    ASSERT_EQ(mesh.points.size(), grid.pointCount());
    ASSERT_EQ(mesh.uvs.size(), grid.pointCount());
    ASSERT_EQ(mesh.triangles.size(), grid.triangleCount());
    for (const Triangle& t : mesh.triangles) EXPECT_GT(normalUp(mesh, t), 0);
    // Index (3, 2) is the middle of cell (2, 1), at x 2.5 and y 1.5, because the edges take index
    // 0. Comparing whole points also pins the order (x, altitude, y) in the text.
    EXPECT_EQ(mesh.points[grid.index(3, 2)], (Point{2.5, map.heightAt(2, 1) * 2.0, 1.5}));
    EXPECT_EQ(mesh.uvs.front(), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(mesh.uvs.back(), (std::array<double, 2>{1, 1}));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> r(0, 1);
    for (int k = 0; k < 10000; ++k) {
        // The remainders 7 and 5 are the cell counts of paintedMap and must change with it.
        const int X = static_cast<int>(random() % 7);
        const int Y = static_cast<int>(random() % 5);
        // The sum is rounded to a float on purpose: with X = 6 and a draw just below 1 it becomes
        // exactly 7, the map's far edge, and the mesh must still have ground there.
        const double x = static_cast<float>(X + static_cast<double>(r(random)));
        const double y = static_cast<float>(Y + static_cast<double>(r(random)));
        const auto on = heightOn(mesh, x, y);
        ASSERT_TRUE(on) << x << ", " << y;
        ASSERT_NEAR(grid.heightAt(x, y), *on, 1e-4) << x << ", " << y;
    }
}

// A real run of the map generator: every object lands where the mesh has ground, and the
// mesh's height there is the one on its triangles.
TEST(MapTerrain, EveryObjectOfA10000RecordRunStandsOnTheMesh) {
    // The map is sized through updateMap, then each cell gets a random height, so neighbouring
    // cells differ sharply and an object set on the wrong cell is likely to show.
    HeightMap map;
    updateMap({"500", "400"}, map);
    std::mt19937 random(9);
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random());
    MapInputs inputs;
    inputs.objectCount = "10000";
    quillow::testing::ScriptedDialogs dialogs;
    // This answer is the height factor of the run, so it has to agree with the 3 given to
    // mapTerrain below.
    dialogs.answers = {"3"};
    const ObjectNameList names;
    // A constant source makes the run repeatable.
    RandomSource draws([] { return std::uint64_t{77}; });
    const SceneText run = MapGenerator(inputs, dialogs, map, names, draws).run();
    const RecordSet records = RecordSet::parse(run.text);
    ASSERT_EQ(records.size(), 10000u);
    const TerrainGrid grid = mapTerrain(map, 3);
    const Mesh mesh = readObj(objText(grid, "ground"));
    for (std::size_t k = 0; k < records.size(); ++k) {
        const ObjectElementValues v = readObjectElement(records.record(k));
        const double x = v.loc[0];
        // The record's loc is (x, altitude, y), so the map's y is its third number.
        const double y = v.loc[2];
        const auto on = heightOn(mesh, x, y);
        ASSERT_TRUE(on) << "no ground under " << x << ", " << y;
        ASSERT_NEAR(grid.heightAt(x, y), *on, 1e-4) << x << ", " << y;
        // Today's altitude is the cell's height, which the mesh has at the cell's middle; a
        // position written rounded up onto the next cell's edge still came from the cell
        // before it.
        bool fromItsCell = false;
        // For x = 4.3 only cell 4 qualifies, since 3 + 1 is not 4.3; for x = 5 exactly both 5 and
        // 4 do. At x = 0 the extra candidate is -1, whose middle lies outside the map and is read
        // as the edge, which is cell 0 again.
        for (const double cx : {std::floor(x), std::floor(x) - 1})
            for (const double cy : {std::floor(y), std::floor(y) - 1})
                if ((cx == std::floor(x) || cx + 1 == x) && (cy == std::floor(y) || cy + 1 == y))
                    fromItsCell = fromItsCell || v.loc[1] == grid.heightAt(cx + 0.5, cy + 0.5);
        EXPECT_TRUE(fromItsCell) << x << ", " << y << ": " << v.loc[1];
    }
}

// "Objects Follow the Terrain": the same run, every object at the mesh's height under it
// as the text gives its position; nothing but the altitudes changes.
TEST(MapTerrain, ARunFollowingTheTerrainStandsOnTheMeshsSurface) {
    HeightMap map;
    updateMap({"300", "200"}, map);
    std::mt19937 random(5);
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random());
    MapInputs inputs;
    inputs.objectCount = "10000";
    const ObjectNameList names;
    // Each call builds its own dialogs and its own source of draws from the same constant. Sharing
    // one source would leave the second run going on from where the first stopped, and the records
    // could no longer be compared one by one.
    const auto runWith = [&](bool follow) {
        quillow::testing::ScriptedDialogs dialogs;
        dialogs.answers = {"50"};
        RandomSource draws([] { return std::uint64_t{77}; });
        MapGenerator generator(inputs, dialogs, map, names, draws);
        generator.setFollowTerrain(follow);
        return generator.run().text;
    };
    const RecordSet onGround = RecordSet::parse(runWith(true));
    const RecordSet onCells = RecordSet::parse(runWith(false));
    ASSERT_EQ(onGround.size(), 10000u);
    ASSERT_EQ(onCells.size(), 10000u);
    // The factor 50 repeats the answer given to the dialogs in runWith; the two must stay equal.
    const Mesh mesh = readObj(objText(mapTerrain(map, 50), "ground"));
    std::size_t offTheStep = 0;
    for (std::size_t k = 0; k < onGround.size(); ++k) {
        const ObjectElementValues v = readObjectElement(onGround.record(k));
        const ObjectElementValues before = readObjectElement(onCells.record(k));
        // Equal positions at the same index show that following the terrain neither takes extra
        // draws nor reorders the records.
        ASSERT_EQ(v.loc[0], before.loc[0]);
        ASSERT_EQ(v.loc[2], before.loc[2]);
        const auto on = heightOn(mesh, v.loc[0], v.loc[2]);
        ASSERT_TRUE(on) << "no ground under " << v.loc[0] << ", " << v.loc[2];
        ASSERT_NEAR(v.loc[1], *on, 1e-4) << v.loc[0] << ", " << v.loc[2];
        if (v.loc[1] != before.loc[1]) ++offTheStep;
    }
    EXPECT_GT(offTheStep, 9000u);  // a random map: almost no object stands on a flat stretch
}

TEST(SurfaceTerrain, SamplesTheRunsFieldAtTheResolutionGiven) {
    // The sides 500 and -300 are centred on the origin, and the sign of a side is dropped: y still
    // rises from -150 to 150. Ten squares a side need eleven points.
    const TerrainGrid grid = surfaceTerrain(AltitudeSurface::ParabolicPit, 200, 1, 500, -300, 10);
    ASSERT_EQ(grid.xs.size(), 11u);
    EXPECT_EQ(grid.xs.front(), -250);
    EXPECT_EQ(grid.xs.back(), 250);
    EXPECT_EQ(grid.ys.front(), -150);
    EXPECT_EQ(grid.ys.back(), 150);
    for (std::size_t i = 0; i < grid.xs.size(); ++i)
        for (std::size_t j = 0; j < grid.ys.size(); ++j)
            EXPECT_EQ(grid.height(i, j), surfaceAltitude(AltitudeSurface::ParabolicPit, grid.xs[i],
                                                         grid.ys[j], 200, 1));
    // With no surface the zero parameters are harmless and the height is 0 throughout; one square
    // a side leaves just the four corners.
    const TerrainGrid flat = surfaceTerrain(AltitudeSurface::None, 0, 0, 10, 10, 1);
    EXPECT_EQ(flat.pointCount(), 4u);
    EXPECT_EQ(flat.heightAt(1, 2), 0);
    // Refused are a resolution of 0, one above kMaxResolution and a side of length 0. The Sine
    // case fails otherwise, in the surface's own division by its zero parameter.
    EXPECT_THROW(surfaceTerrain(AltitudeSurface::None, 0, 0, 10, 10, 0), ConversionError);
    EXPECT_THROW(surfaceTerrain(AltitudeSurface::None, 0, 0, 10, 10, kMaxResolution + 1),
                 ConversionError);
    EXPECT_THROW(surfaceTerrain(AltitudeSurface::None, 0, 0, 0, 10, 4), ConversionError);
    EXPECT_THROW(surfaceTerrain(AltitudeSurface::Sine, 0, 1, 10, 10, 4), DivisionByZeroError);
}

// Every step-th point of the full grid a side and the last, at the full grid's places and
// heights: read back from the .obj text.
TEST(SurfaceTerrain, AStepKeepsEveryKthPointAndTheLast) {
    struct Row {
        std::int64_t resolution;
        std::int32_t step;
        std::size_t kept;  // points a side
    };
    // With 10 squares and step 3 the places kept are 0, 3, 6, 9 and 10, five a side. A step that
    // divides evenly must not repeat the last point (100 by 4 gives 26), and one longer than the
    // side leaves the two ends.
    for (const Row row :
         {Row{10, 1, 11}, Row{10, 3, 5}, Row{100, 4, 26}, Row{7, 7, 2}, Row{7, 1000, 2}}) {
        SCOPED_TRACE(std::to_string(row.resolution) + " squares, step " + std::to_string(row.step));
        const TerrainGrid full =
            surfaceTerrain(AltitudeSurface::ParabolicPit, 200, 1, 500, -300, row.resolution);
        const TerrainGrid coarse = surfaceTerrain(AltitudeSurface::ParabolicPit, 200, 1, 500, -300,
                                                  row.resolution, row.step);
        const Mesh mesh = readObj(objText(coarse, "ground"));
        ASSERT_EQ(mesh.points.size(), row.kept * row.kept);
        EXPECT_EQ(mesh.triangles.size(), 2 * (row.kept - 1) * (row.kept - 1));
        const auto fullIndex = [&](std::size_t k) {
            // The last point kept is the grid's last, not a multiple of the step: for 10 squares
            // and step 3, k = 4 maps to 10, where 4 * 3 would give 12.
            return k + 1 == row.kept ? full.xs.size() - 1 : k * static_cast<std::size_t>(row.step);
        };
        for (std::size_t i = 0; i < row.kept; ++i)
            for (std::size_t j = 0; j < row.kept; ++j) {
                // Points are written x by x, with y running fastest. The exact comparisons below
                // also need the text to carry enough digits to read back the same doubles.
                const Point& p = mesh.points[i * row.kept + j];
                EXPECT_EQ(p[0], full.xs[fullIndex(i)]);
                EXPECT_EQ(p[2], full.ys[fullIndex(j)]);
                EXPECT_EQ(p[1], full.height(fullIndex(i), fullIndex(j)));
            }
    }
}

// The text as the one-piece writer gave it (pinned: size and FNV-1a hash), and the same bytes
// in pieces from the grid and, for a map, from the map itself.
TEST(ObjText, IsPinnedAndStreamedAlike) {
    HeightMap map;
    // The pinned map rows depend on this size, the noise options and the scale passed to
    // generateNoise; changing one of them changes their bytes.
    map.recreate(120, 80);
    NoiseOptions noise;
    noise.seed = 3;
    noise.featureSize = 16;
    generateNoise(map, noise, 2);
    struct Row {
        const char* name;
        TerrainGrid grid;
        std::int32_t step;  // of the map; 0: not a map's
        std::size_t size;
        std::uint64_t hash;
    };
    const Row rows[] = {
        {"surface", surfaceTerrain(AltitudeSurface::ParabolicPit, 200, 1, 500, -300, 37), 0, 214829,
         0x80759740ea7edd7cull},
        {"map", mapTerrain(map, 2.5, 1), 1, 1353749, 0x94d2c45aa20ed472ull},
        {"map at step 3", mapTerrain(map, 2.5, 3), 3, 155124, 0x938a457a3e66a5d6ull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The pinned size and hash belong to the text under these names.
        const std::string name = row.step == 0 ? "ground" : "terrain";
        const std::string text = objText(row.grid, name);
        EXPECT_EQ(text.size(), row.size);
        std::uint64_t hash = 1469598103934665603ull;
        // Read as unsigned char, so a byte above 127 is not sign-extended before the XOR; the
        // product wraps modulo 2 to the 64th.
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        EXPECT_EQ(hash, row.hash);
        std::string pieces;
        std::size_t largest = 0;
        const auto sink = [&](std::string_view piece) {
            pieces.append(piece);
            largest = std::max(largest, piece.size());
        };
        writeObj(row.grid, name, sink);
        EXPECT_EQ(pieces, text);
        // Being cut into pieces is asked just of a long text, here the full map of 1353749 bytes,
        // whose largest piece must stay below 338437. The shorter ones may come in fewer pieces.
        if (text.size() > 1000000) {
            EXPECT_LT(largest, text.size() / 4);
        }
        // A surface has no map behind it. For the others the sink's buffer is emptied first, or
        // the map's text would be appended to the grid's.
        if (row.step == 0) continue;
        pieces.clear();
        writeMapObj(map, 2.5, row.step, name, sink);
        EXPECT_EQ(pieces, text);
        EXPECT_EQ(mapTerrainPoints(map, row.step), row.grid.pointCount());
    }
}

// A file of CR-only line ends gets the ground's object and element in CR-only lines.
TEST(TerrainIntoFile, KeepsCrOnlyLineEnds) {
    const TerrainGrid grid = surfaceTerrain(AltitudeSurface::None, 0, 0, 2, 2, 1);
    const std::string original = "object { \"o\" }\rscene { \"s\"\r  frames { 1 }\r}\r";
    // The request names just the scene, so the object and its element take the default name
    // "terrain", seen in the texts below.
    const SceneEdit edit = addTerrain(An8Document::parse(original), grid, TerrainRequest{"s"});
    EXPECT_EQ(edit.bytes.find('\n'), std::string::npos);
    EXPECT_TRUE(edit.bytes.starts_with("object { \"o\" }\robject { \"terrain\"\r"));
    EXPECT_TRUE(
        edit.bytes.ends_with("  frames { 1 }\r  objectelement { \"terrain\" \"terrain\"\r"
                             "    loc { (0 0 0) }\r  }\r}\r"));
    const An8Document again = An8Document::parse(edit.bytes);
    ASSERT_EQ(again.objects().size(), 2u);
    EXPECT_EQ(readAn8Mesh(again, again.objects()[1].chunk).points.size(), grid.pointCount());
}

// Into the scene file: a new object after the last one, an element of it at the origin, and
// the mesh read back with the modeller's winding (clockwise seen from above).
TEST(TerrainIntoFile, AddsTheObjectAndItsElementAndReadsBack) {
    const TerrainGrid grid = surfaceTerrain(AltitudeSurface::Sine, 50, 3, 100, 80, 6);
    const std::string original = quillow::testing::withCrLf(quillow::testing::kSampleFile);
    const An8Document doc = An8Document::parse(original);
    const SceneEdit edit = addTerrain(doc, grid, TerrainRequest{"scene01", "ground"});
    EXPECT_EQ(edit.inserted, 1u);
    const An8Document again = An8Document::parse(edit.bytes);
    const auto objects = again.objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[2].name, "ground");
    const Mesh mesh = readAn8Mesh(again, objects[2].chunk);
    ASSERT_EQ(mesh.points.size(), grid.pointCount());
    ASSERT_EQ(mesh.uvs.size(), grid.pointCount());
    ASSERT_EQ(mesh.triangles.size(), grid.triangleCount());
    // Points are compared exactly and at grid.index(i, j), so both the order of points and the
    // digits written are covered.
    for (std::size_t i = 0; i < grid.xs.size(); ++i)
        for (std::size_t j = 0; j < grid.ys.size(); ++j)
            EXPECT_EQ(mesh.points[grid.index(i, j)],
                      (Point{grid.xs[i], grid.height(i, j), grid.ys[j]}));
    for (const Triangle& t : mesh.triangles) EXPECT_LT(normalUp(mesh, t), 0);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-50, 50), y(-40, 40);
    for (int k = 0; k < 200; ++k) {
        const double px = x(random), py = y(random);
        // Where no triangle is found, 1e300 stands in as the height, so the comparison fails
        // instead of reading an empty optional.
        EXPECT_NEAR(grid.heightAt(px, py), heightOn(mesh, px, py).value_or(1e300), 1e-9);
    }
    const auto elements = again.elements(*again.findScene("scene01"));
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[3].identifier, "ground");
    EXPECT_EQ(elements[3].objectName, "ground");
    EXPECT_EQ(readObjectElement(again.text(elements[3].chunk)).loc, (Point{0, 0, 0}));
    // The object's lines sit between the second object and the first scene, all in CR LF.
    const std::size_t at = original.find("scene { \"scene01\"");
    EXPECT_EQ(edit.bytes.substr(0, at), original.substr(0, at));
    // The new text starts where the first scene used to start and ends where that scene starts
    // now.
    const std::string added = edit.bytes.substr(at, edit.bytes.find("scene { \"scene01\"") - at);
    EXPECT_TRUE(added.starts_with("object { \"ground\"\r\n  mesh {\r\n"));
    EXPECT_TRUE(added.ends_with("  }\r\n}\r\n"));
    EXPECT_EQ(added.find("\n", 0) - 1, added.find("\r\n"));
    for (std::size_t n = added.find('\n'); n != std::string::npos; n = added.find('\n', n + 1))
        ASSERT_EQ(added[n - 1], '\r');

    // Again: refused unless replacing, and replacing keeps one object and one element.
    EXPECT_THROW(addTerrain(again, grid, TerrainRequest{"scene01", "ground"}), ConversionError);
    EXPECT_TRUE(hasObject(again, "ground"));
    const SceneEdit replaced = addTerrain(again, grid, TerrainRequest{"scene01", "ground", true});
    // Replacing with the same grid must give back the same bytes, so repeating the edit never
    // grows the file. No element is inserted, since the scene already has one for the object.
    EXPECT_EQ(replaced.bytes, edit.bytes);
    EXPECT_EQ(replaced.inserted, 0u);
}

TEST(TerrainIntoFile, GoesBeforeTheScenesWhenThereIsNoObject) {
    const TerrainGrid grid = surfaceTerrain(AltitudeSurface::None, 0, 0, 2, 2, 1);
    const SceneEdit edit =
        addTerrain(An8Document::parse("header { }\nscene { \"s\"\n  frames { 1 }\n}\n"), grid,
                   TerrainRequest{"s"});
    const An8Document doc = An8Document::parse(edit.bytes);
    std::vector<std::string> top;
    // Asking for the children of kNoChunk lists the chunks at the top level, in file order.
    for (const std::uint32_t c : doc.children(kNoChunk)) top.emplace_back(doc.name(c));
    EXPECT_EQ(top, (std::vector<std::string>{"header", "object", "scene"}));
    EXPECT_TRUE(
        edit.bytes.ends_with("  frames { 1 }\n  objectelement { \"terrain\" \"terrain\"\n"
                             "    loc { (0 0 0) }\n  }\n}\n"));
}

}  // namespace
}  // namespace quillow::scene
