// SPDX-License-Identifier: MIT
// Fine heights, noise, erosion and terrain steps from the command line, read back from the
// files it writes.
#include "clitest.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/noise.h"
#include "heightmap/terrainheight.h"
#include "imageio/heightmapimage.h"
#include "scene/records.h"
#include "support/fakes.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using testing::readFile;
using testing::runQuillow;
using testing::TemporaryFolder;

using Args = std::vector<std::string>;

// A 16-bit ramp as a terrain tool writes one: 1024 levels, 64 apart, across 1024 columns.
std::string writeRamp(const TemporaryFolder& folder) {
    // QImage pads its scan lines to 32-bit boundaries, so the cast from bytes to quint16 below
    // reads aligned memory.
    QImage image(1024, 6, QImage::Format_Grayscale16);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        // The largest value is 1023 * 64 + 5 = 65477, which still fits in 16 bits. The row number
        // adds at most 5, less than the 64 between columns, so no two pixels share a level.
        for (int x = 0; x < image.width(); ++x) row[x] = static_cast<quint16>(x * 64 + y);
    }
    const std::string path = (folder / "ramp.png").string();
    // An ASSERT here would not compile, since it returns without a value and this function gives
    // back a string.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// A Wavefront file read with nothing of the program's: its vertices and triangles.
struct ObjMesh {
    // Kept in file order, because the faces refer to vertices by position.
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<std::size_t, 3>> faces;  // from 0

    // The height of the triangle above (x, y) (the second coordinate is the altitude), or NaN.
    double heightAt(double x, double y) const {
        // The first triangle whose ground outline holds the point gives the answer, so the result
        // relies on triangles that do not overlap when seen from above.
        for (const auto& f : faces) {
            const auto& a = vertices[f[0]];
            const auto& b = vertices[f[1]];
            const auto& c = vertices[f[2]];
            // Twice the signed area of the triangle on the ground. It is zero for an upright or
            // collapsed triangle, which covers no ground and would make the divisions below fail.
            const double det = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
            if (det == 0) continue;
            // Solves point = a + u * (b - a) + v * (c - a) on the ground by Cramer's rule. With a
            // (0, 0), b (1, 0), c (0, 1) and the point (0.25, 0.5), det is 1, u is 0.25 and v is
            // 0.5. Dividing by the signed det makes the result the same for either winding.
            const double u = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (y - a[2])) / det;
            const double v = ((b[0] - a[0]) * (y - a[2]) - (x - a[0]) * (b[2] - a[2])) / det;
            // The small tolerance keeps a point on an edge shared by two triangles from being
            // rejected by both through rounding.
            if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
            return a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]);
        }
        // NaN compares false with any number, so an object outside the mesh fails ASSERT_NEAR
        // instead of passing by chance.
        return std::nan("");
    }
};

// Reads line by line and passes over whatever is not a "v" or "f" line, normals and comments
// included. A face gives its first three corners, so the mesh must be made of triangles.
ObjMesh readObj(const std::string& text) {
    ObjMesh mesh;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<double, 3> v{};
            words >> v[0] >> v[1] >> v[2];
            mesh.vertices.push_back(v);
        } else if (kind == "f") {
            std::array<std::size_t, 3> f{};
            for (std::size_t& corner : f) {
                std::string word;
                words >> word;
                // Takes the vertex number before the first slash and turns it from 1-based to
                // 0-based: "12/5/7" gives 11. Without a slash, find returns npos and the whole
                // word is read; an empty word makes stoul throw.
                corner = std::stoul(word.substr(0, word.find('/'))) - 1;
            }
            mesh.faces.push_back(f);
        }
    }
    return mesh;
}

// Follows one ramp through import, export, a second import, the terrain mesh and the objects laid
// on that mesh. The commands read the exported copy while the expected heights come from the first
// import, so a loss at any stage shows up.
TEST(FineHeights, A16BitRampKeepsItsLevelsThroughImportExportAndTheTerrain) {
    TemporaryFolder folder;
    const std::string ramp = writeRamp(folder);
    const ImportedHeightMap imported = importHeightMap(ramp);
    ASSERT_TRUE(imported.map.isFine());
    std::set<std::uint16_t> levels;
    // Equal levels collapse in the set, so 1024 entries mean that no two columns of row 0 were
    // merged. Eight-bit storage could give at most 256.
    for (const std::int32_t x : imported.map.columns()) levels.insert(imported.map.levelAt(x, 0));
    EXPECT_EQ(levels.size(), 1024u);

    // Exported and read again: every level as it was.
    const std::string again = (folder / "again.png").string();
    exportHeightMap(imported.map, again);
    // Qt reads the file here without the program's importer, so an 8-bit export cannot hide behind
    // a matching import.
    EXPECT_EQ(QImage(QString::fromStdString(again)).format(), QImage::Format_Grayscale16);
    const ImportedHeightMap back = importHeightMap(again);
    for (const std::int32_t x : back.map.columns())
        for (const std::int32_t y : back.map.rows())
            ASSERT_EQ(back.map.levelAt(x, y), imported.map.levelAt(x, y));

    // The terrain and the objects that follow it, at a table of steps.
    for (const std::string step : {"1", "2", "5", "64"}) {
        SCOPED_TRACE("step " + step);
        const std::string obj = (folder / ("ramp" + step + ".obj")).string();
        auto result = runQuillow(
            {"terrain", "--heightmap", again, "--multiplier", "1", "--step", step, "-o", obj});
        ASSERT_EQ(result.status, 0) << result.err;
        const ObjMesh mesh = readObj(readFile(obj));
        // Both axes take the last cell number, not the count. At step 2 the 1024 columns keep 512
        // even ones and the last, 1023; two border points make 515.
        const MapAxis across(1023, std::stoi(step));
        const MapAxis down(5, std::stoi(step));
        ASSERT_EQ(mesh.vertices.size(), across.points() * down.points());
        // The kept cells' heights are their levels over 257, each one distinct.
        std::set<double> heights;
        for (const auto& v : mesh.vertices) {
            // A kept cell's vertex lies inside the cell, so rounding its ground coordinates down
            // gives the cell. Border vertices lie on whole coordinates and are skipped below.
            const auto x = static_cast<std::int32_t>(std::floor(v[0]));
            const auto y = static_cast<std::int32_t>(std::floor(v[2]));
            // The edges repeat their neighbours.
            if (v[0] == std::floor(v[0]) || v[2] == std::floor(v[2])) continue;
            // The comparison is exact, so the file must carry enough digits to read back the same
            // double. Dividing by 257 maps 65535 to 255; level 64 becomes about 0.249.
            EXPECT_EQ(v[1], imported.map.levelAt(x, y) / 257.0);
            // One row is enough to count columns; the other rows have levels of their own and
            // would inflate the count.
            if (y == 0) heights.insert(v[1]);
        }
        // The two border points across are taken off, since they were skipped above.
        EXPECT_EQ(heights.size(), across.points() - 2);
        if (step == "1") {
            // A fixed number, because the count above comes from the program's own MapAxis and
            // would follow a mistake in it.
            EXPECT_EQ(heights.size(), 1024u);
        }

        // The same step goes to both commands; with different ones the objects would follow other
        // triangles than those in the mesh.
        result = runQuillow({"map", "--heightmap", again, "--objects", "400", "--multiplier", "1",
                             "--follow-terrain", "--terrain-step", step, "--format", "lines"});
        ASSERT_EQ(result.status, 0) << result.err;
        const scene::RecordSet set = scene::RecordSet::parse(result.out);
        ASSERT_EQ(set.size(), 400u);
        for (std::size_t i = 0; i < set.size(); ++i) {
            const auto v = scene::readObjectElement(set.record(i));
            // The expected altitude comes from the triangle in the written file, not from the
            // cell's level, since objects here follow the sloping surface. ASSERT stops at the
            // first miss instead of reporting up to 400.
            ASSERT_NEAR(v.loc[1], mesh.heightAt(v.loc[0], v.loc[2]), 1e-4)
                << v.loc[0] << ", " << v.loc[2];
        }
    }
}

TEST(FineHeights, MaxVerticesPicksTheFinestStepWithinThem) {
    TemporaryFolder folder;
    const std::string ramp = writeRamp(folder);
    struct Row {
        const char* vertices;
        std::int32_t step;
    };
    // 1024 × 6 cells: step 1 has 1026 × 8 points, step 2 515 × 6, step 3 344 × 5, step 7
    // 150 × 4.
    for (const Row row : {Row{"8208", 1}, Row{"8207", 2}, Row{"3089", 3}, Row{"600", 7}}) {
        // The limits sit on the boundaries: 1026 * 8 = 8208 just fits step 1, and one less forces
        // step 2. That has 515 * 6 = 3090 points, so 3089 forces step 3, and 150 * 4 = 600 just
        // fits step 7.
        SCOPED_TRACE(row.vertices);
        const auto result = runQuillow({"terrain", "--heightmap", ramp, "--multiplier", "1",
                                        "--max-vertices", row.vertices, "-o", "-"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::size_t points = MapAxis(1023, row.step).points() * MapAxis(5, row.step).points();
        EXPECT_TRUE(
            result.out.starts_with("# Quillow ground: " + std::to_string(points) + " points"))
            << result.out.substr(0, 60);
    }
    // The coarsest grid still has the first and last cell and two border points on each axis, 4 *
    // 4 = 16, so no step can meet a limit of 8.
    const auto none = runQuillow(
        {"terrain", "--heightmap", ramp, "--multiplier", "1", "--max-vertices", "8", "-o", "-"});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("\"--max-vertices\": A terrain of this map has at least 16 "
                                    "vertices, more than 8."));
}

TEST(FineHeights, AMapRunOnAFineMapKeepsItsPrecision) {
    TemporaryFolder folder;
    const std::string ramp = writeRamp(folder);
    // Without --follow-terrain an object stands at the level of its cell, which is what the check
    // below compares with.
    const auto result = runQuillow({"map", "--heightmap", ramp, "--objects", "2000", "--multiplier",
                                    "1", "--format", "lines"});
    ASSERT_EQ(result.status, 0) << result.err;
    const ImportedHeightMap imported = importHeightMap(ramp);
    const scene::RecordSet set = scene::RecordSet::parse(result.out);
    std::set<double> altitudes;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto v = scene::readObjectElement(set.record(i));
        const auto x = static_cast<std::int32_t>(std::floor(v.loc[0]));
        const auto y = static_cast<std::int32_t>(std::floor(v.loc[2]));
        // A point drawn just below a cell's far edge may be written on it.
        const auto near = [&](std::int32_t cx, std::int32_t cy) {
            // contains() is asked first so that levelAt() is not called for a cell off the map,
            // such as column -1 or 1024.
            return imported.map.contains(cx, cy) &&
                   std::fabs(v.loc[1] - imported.map.levelAt(cx, cy) / 257.0) < 1e-9;
        };
        // An x drawn as 4.9999999 may be written as 5, which rounds down to cell 5 although the
        // altitude is that of cell 4. The neighbour is accepted only when the coordinate is
        // exactly whole.
        ASSERT_TRUE(near(x, y) || (v.loc[0] == x && near(x - 1, y)) ||
                    (v.loc[2] == y && near(x, y - 1)))
            << v.loc[0] << ", " << v.loc[2] << ": " << v.loc[1];
        // Objects on the same level count once. The ramp has 1024 * 6 = 6144 distinct levels for
        // the 2000 objects to land on.
        altitudes.insert(v.loc[1]);
    }
    // A byte map would give at most 256 altitudes.
    EXPECT_GT(altitudes.size(), 600u);
}

TEST(Noise, TheSameSeedGivesTheSamePngOnOneThreadAndOnMany) {
    NoiseOptions options;
    options.kind = NoiseKind::Ridged;
    options.seed = 7;
    options.octaves = 8;
    options.featureSize = 40;
    // Starts from a new map on each call, so the thread count is the one thing that differs
    // between the results.
    const auto png = [&](unsigned threads) {
        HeightMap map;
        map.recreate(300, 200);
        generateNoise(map, options, threads);
        return encodeHeightMap(map);
    };
    const std::string one = png(1);
    EXPECT_EQ(one, png(15));
    EXPECT_EQ(one, png(4));
    // The command line, on every core, writes the same file.
    TemporaryFolder folder;
    const std::string path = (folder / "ridged.png").string();
    // These flags repeat the options set at the top of the test; change both together or the byte
    // comparison fails.
    const auto result =
        runQuillow({"heightmap", "--size", "300", "200", "--noise", "ridged", "--seed", "7",
                    "--octaves", "8", "--feature-size", "40", "-o", path});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(path), one);
    EXPECT_EQ(QImage(QString::fromStdString(path)).format(), QImage::Format_Grayscale16);
}

// A run longer than a piece goes out piece by piece: the same bytes as the run held whole.
TEST(MapStreaming, AStreamedRunIsTheHeldRun) {
    TemporaryFolder folder;
    const std::string png = (folder / "hills.png").string();
    ASSERT_EQ(runQuillow({"heightmap", "--size", "300", "200", "--press", "100", "80", "250", "900",
                          "-o", png})
                  .status,
              0);
    // The rows are told apart further down by their number of arguments, 0, 4 or 3. A new row of
    // the same length would be given the wrong options in the held run.
    for (const Args& extra : {Args{}, Args{"--rotate", "360", "--seed", "4"},
                              Args{"--follow-terrain", "--terrain-step", "3"}}) {
        Args args{"map", "--heightmap", png, "--objects", "600000", "--multiplier", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra.empty() ? "plain" : extra[0]);
        const auto streamed = runQuillow(args);
        ASSERT_EQ(streamed.status, 0) << streamed.err;

        ImportedHeightMap imported = importHeightMap(png);
        MapInputs inputs;
        inputs.fieldX = std::to_string(imported.map.maxX());
        inputs.fieldY = std::to_string(imported.map.maxY());
        inputs.objectCount = "600000";
        // The generator asks for the multiplier through a dialog; this answer stands for
        // --multiplier 2 on the command line.
        testing::ScriptedDialogs dialogs;
        dialogs.answers = {"2"};
        const ObjectNameList names;
        RandomSource random;
        MapGenerator generator(inputs, dialogs, imported.map, names, random);
        PlacementOptions placement;
        if (extra.size() == 4) {
            placement.rotation = 360;
            placement.seed = 4;
        }
        generator.setPlacement(placement);
        generator.setFollowTerrain(extra.size() == 3);
        generator.setTerrainStep(extra.size() == 3 ? 3 : 1);
        // Builds the complete text in memory, as the reference for what the command wrote to its
        // output.
        const SceneText held = generator.run();
        EXPECT_EQ(streamed.out.size(), held.text.size());
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both texts of 600000
        // objects; the size check above gives a first hint instead.
        EXPECT_TRUE(streamed.out == held.text);
    }
}

TEST(TerrainTools, BadValuesNameTheirFlag) {
    struct Row {
        Args args;
        const char* message;
    };
    const Row rows[] = {
        {{"--noise", "perlin"}, "\"--noise\": \"perlin\" is none of fbm, ridged and billow."},
        {{"--noise", "fbm", "--octaves", "40"}, "\"--octaves\": 40 is outside 1 to 16."},
        {{"--noise", "fbm", "--feature-size", "x"}, "--feature-size"},
        {{"--noise", "fbm", "--range", "9", "300"}, "\"--range\": 300 is outside 0 to 255."},
        {{"--octaves", "4"}, "are only read with --noise"},
        {{"--erode", "wind"}, "\"--erode\": \"wind\" is none of thermal and hydraulic."},
        {{"--erode", "thermal", "--talus", "95"}, "\"--talus\": 95 is outside 0 to 89 degrees."},
        {{"--erode", "hydraulic", "--talus", "30"}, "only read with --erode thermal"},
        {{"--erode", "thermal", "--droplets", "30"}, "only read with --erode hydraulic"},
        {{"--seed", "3"}, "--seed is only read with --noise or --erode hydraulic."},
    };
    TemporaryFolder folder;
    const std::string png = (folder / "x.png").string();
    for (const Row& row : rows) {
        Args args{"heightmap", "--size", "20", "20", "-o", png};
        args.insert(args.end(), row.args.begin(), row.args.end());
        // Needs at least two arguments in each row.
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(row.message));
    }
    // The rows share one output path, so a file left by any of them is caught here after the loop.
    EXPECT_TRUE(folder.files().empty());
    for (const Args& args :
         {Args{"terrain", "--surface", "hill", "--divisor", "9", "--step", "2", "-o", "-"},
          Args{"map", "--size", "9", "9", "--objects", "3", "--multiplier", "1", "--terrain-step",
               "2"}}) {
        // The first command gives --step without a height map, the second --terrain-step without
        // --follow-terrain. An option that would have no effect is an error, not silently dropped.
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr("only read with"));
    }
}

TEST(TerrainTools, ErosionFromTheCommandLineMeetsItsPromises) {
    TemporaryFolder folder;
    const std::string ridged = (folder / "ridged.png").string();
    // Both erosion runs below start from this one map, so neither depends on the other's result.
    ASSERT_EQ(runQuillow({"heightmap", "--size", "120", "90", "--noise", "ridged", "--seed", "7",
                          "--feature-size", "30", "-o", ridged})
                  .status,
              0);
    const std::string thermal = (folder / "thermal.png").string();
    auto result = runQuillow({"heightmap", "--heightmap", ridged, "--erode", "thermal", "--talus",
                              "35", "--iterations", "20", "-o", thermal});
    ASSERT_EQ(result.status, 0) << result.err;
    const HeightMap eroded = importHeightMap(thermal).map;
    double steepest = 0;
    // Four directions are enough: the opposite four would compare the same pairs of cells from the
    // other side.
    for (const std::int32_t x : eroded.columns())
        for (const std::int32_t y : eroded.rows())
            for (const auto [dx, dy] :
                 {std::array{1, 0}, std::array{0, 1}, std::array{1, 1}, std::array{1, -1}})
                if (eroded.contains(std::int64_t{x} + dx, std::int64_t{y} + dy)) {
                    const double rise = std::fabs(eroded.preciseHeightAt(x, y) -
                                                  eroded.preciseHeightAt(x + dx, y + dy));
                    // Diagonal neighbours are the square root of 2 apart. A rise of 1 is 45
                    // degrees to a straight neighbour but about 35.3 to a diagonal one.
                    const double run = dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
                    steepest = std::max(steepest, std::atan(rise / run) * 180 / M_PI);
                }
    // Leaves one degree above the requested talus of 35.
    EXPECT_LE(steepest, 36.0);
    // Guards against a map that meets the upper limit merely because it was flattened.
    EXPECT_GT(steepest, 30.0);

    const std::string hydraulic = (folder / "hydraulic.png").string();
    result = runQuillow({"heightmap", "--heightmap", ridged, "--erode", "hydraulic", "--droplets",
                         "5000", "--seed", "2", "-o", hydraulic});
    ASSERT_EQ(result.status, 0) << result.err;
    const HeightMap before = importHeightMap(ridged).map;
    const HeightMap after = importHeightMap(hydraulic).map;
    double massBefore = 0;
    double massAfter = 0;
    for (const std::int32_t x : before.columns())
        for (const std::int32_t y : before.rows()) {
            // Both sums run over the cells of the map before erosion, which relies on the eroded
            // map having the same size.
            massBefore += before.preciseHeightAt(x, y);
            massAfter += after.preciseHeightAt(x, y);
        }
    // Droplets move material about, so the sum of heights may drift by no more than a thousandth.
    EXPECT_NEAR(massAfter, massBefore, massBefore * 1e-3);
    // A run that changed nothing would pass the mass check, so the files must differ too.
    EXPECT_NE(readFile(ridged), readFile(hydraulic));
}

}  // namespace
}  // namespace quillow
