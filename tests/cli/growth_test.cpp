// SPDX-License-Identifier: MIT
// Slope, alignment, density, groves, clearings and paths on the command line: the runs the
// windows' generators make with the same options, and the messages of bad values.
#include "clitest.h"
#include "core/densitymask.h"
#include "field/fieldgenerator.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "heightmap/presses.h"
#include "imageio/heightmapimage.h"
#include "scene/records.h"
#include "scene/terrain.h"
#include "support/fakes.h"
#include "support/terrainreadback.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillow {
namespace {

using ::testing::IsEmpty;
using testing::runQuillow;
using Args = std::vector<std::string>;

// A grey PNG whose pixel (x, y) is value(x, y).
template <class Value>
void writeGrey(const std::string& path, int width, int height, Value value) {
    // Pixels go in through scanLine because QImage pads each row to a multiple of four bytes, so
    // one flat width * height index would drift on widths such as 30. The cast to uchar keeps only
    // the low eight bits of a value. The ASSERT below leaves this helper alone; the calling test
    // runs on after a failed save.
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.scanLine(y)[x] = static_cast<uchar>(value(x, y));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// The steep two hills of two presses, as `quillow heightmap` paints them.
HeightMap twoHills(const std::string& png) {
    // EXPECT stands here and not ASSERT because ASSERT returns without a value, which a function
    // returning a map can't do. The map is read back from the PNG, so the checks work on the same
    // heights that the command loads.
    EXPECT_EQ(runQuillow({"heightmap", "--size", "200", "200", "--press", "60", "60", "255", "900",
                          "--press", "140", "130", "200", "700", "-o", png})
                  .status,
              0);
    return importHeightMap(png).map;
}

// The run is made twice, once through FieldGenerator with scripted answers and once through the
// command line, and the two texts must agree. Each option set on the structs has its twin in the
// argument list, so a changed value has to change in both places.
TEST(GrowthCommandLine, AFieldRunIsTheWindowsRunWithTheSameOptions) {
    testing::TemporaryFolder folder;
    const std::string mask = (folder / "mask.png").string();
    // The gradient wraps within the image: pixel (63, 31) is 63 * 4 + 31 = 283, which becomes 27.
    // The same formula fills the DensityMask below and the two must stay equal.
    writeGrey(mask, 64, 32, [](int x, int y) { return (x * 4 + y) % 256; });
    const std::string road = (folder / "road.txt").string();
    // The file mixes plain pairs, a # line and a comma between pairs. It has to give the same two
    // paths as options.paths, one for each line of numbers.
    testing::writeFile(road, "-200 -200 200 200\n# a second\n-200 100, 0 120\n");

    FieldInputs inputs;
    inputs.count = "999";
    inputs.useZPlane = inputs.altitudeCreation = true;
    inputs.surface = AltitudeSurface::ParabolicHill;
    inputs.zSize = "1";
    PlacementOptions options;
    options.seed = 77;
    options.slope = SlopeRange{5, 60};
    options.align = 0.7;
    options.alignMax = 15;
    options.clumpSize = 40;
    options.clumpContrast = 0.8;
    options.clearings = {{100, 100, 20}, {-50, 0, 10}};
    options.paths = {GroundPath{{{-200, -200}, {200, 200}}}, GroundPath{{{-200, 100}, {0, 120}}}};
    options.pathWidth = 6;
    // The mask's values lie row by row, 64 to a row: pixel (1, 2) sits at index 2 * 64 + 1 = 129
    // and holds 1 * 4 + 2 = 6.
    std::vector<std::uint8_t> grey(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            grey[static_cast<std::size_t>(y * 64 + x)] =
                static_cast<std::uint8_t>((x * 4 + y) % 256);
    options.density = std::make_shared<DensityMask>(64, 32, grey);

    testing::ScriptedDialogs dialogs;
    // The window asks for the divisor in a dialog; this scripted answer plays the part of
    // --divisor 200.
    dialogs.answers = {"200"};
    dialogs.yesNo = {false};
    testing::MemoryFileWriter files;
    const ObjectNameList names;
    RandomSource random;
    FieldGenerator generator(inputs, dialogs, names, random, files);
    generator.setPlacement(options);
    const std::string expected = generator.run().scene.text;
    // Without this guard, two empty texts would count as equal further down.
    ASSERT_FALSE(expected.empty());

    const auto result = runQuillow({"field",
                                    "--trees",
                                    "999",
                                    "--surface",
                                    "hill",
                                    "--divisor",
                                    "200",
                                    "--seed",
                                    "77",
                                    "--slope",
                                    "5",
                                    "60",
                                    "--align",
                                    "0.7",
                                    "--align-max",
                                    "15",
                                    "--clumps",
                                    "40",
                                    "--clump-contrast",
                                    "0.8",
                                    "--clear",
                                    "100",
                                    "100",
                                    "20",
                                    "--clear",
                                    "-50",
                                    "0",
                                    "10",
                                    "--path",
                                    road,
                                    "--path-width",
                                    "6",
                                    "--density",
                                    mask});
    ASSERT_EQ(result.status, 0) << result.err;
    // The plain comparison reports only false on a mismatch, where EXPECT_EQ would print both long
    // texts.
    EXPECT_TRUE(result.out == expected);
}

// Each object of the run is held against every limit given on the command line, with slope and
// path distance worked out here from the terrain and the road's points.
TEST(GrowthCommandLine, TheSteepTwoHillsGetAGrownForest) {
    testing::TemporaryFolder folder;
    const std::string png = (folder / "hills.png").string();
    const HeightMap map = twoHills(png);
    const std::string road = (folder / "road.txt").string();
    // Three points on one line make a single path of two segments, in the map's own coordinates
    // from 0 to 200.
    testing::writeFile(road, "0 170 80 150 200 160\n");
    const auto result = runQuillow({"map",
                                    "--heightmap",
                                    png,
                                    "--objects",
                                    "2000",
                                    "--multiplier",
                                    "1",
                                    "--seed",
                                    "4",
                                    "--slope",
                                    "0",
                                    "30",
                                    "--align",
                                    "0.7",
                                    "--align-max",
                                    "15",
                                    "--clumps",
                                    "40",
                                    "--clear",
                                    "100",
                                    "100",
                                    "20",
                                    "--path",
                                    road,
                                    "--path-width",
                                    "6",
                                    "--format",
                                    "lines"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Giving --align without --follow-terrain is no error: the status stays 0 and the notice goes
    // to err, so out holds nothing but records.
    EXPECT_EQ(result.err,
              "quillow: --align stands the objects on the terrain's triangles, so "
              "--follow-terrain is on too.\n");
    const scene::SceneRecords records = scene::readSceneRecords(result.out);
    ASSERT_EQ(records.objects.size(), 2000u);
    // The terrain is built with multiplier 1, as in the run. Another value here would change the
    // slopes and heights that the objects are measured against.
    const testing::TerrainReadBack ground(scene::objText(scene::mapTerrain(map, 1), "terrain"));
    std::vector<std::pair<double, double>> points;
    for (const scene::SceneObject& o : records.objects) {
        points.emplace_back(o.x, o.y);
        // The search starts at 90 and takes the gentlest normal found at the point, so an object
        // on an edge passes if one of its triangles is within the limit. If no normal came back,
        // 90 would remain and fail the check.
        double slope = 90;
        for (const auto& n : ground.normalsAt(o.x, o.y))
            slope = std::min(slope, testing::TerrainReadBack::slopeOf(n));
        ASSERT_LE(slope, 30);
        ASSERT_GE(std::hypot(o.x - 100, o.y - 100), 20);
        ASSERT_NEAR(o.altitude, scene::mapTerrainHeight(map, 1, o.x, o.y), 1e-3);
        // The orientation is optional, so it has to be checked before the dereference below.
        ASSERT_TRUE(o.orientation);
        const auto& q = *o.orientation;
        // The angle is measured between the object's own up axis and the vertical, which is y in
        // the scene. The extra 1e-3 leaves room for rounding in the written quaternion.
        ASSERT_LE(testing::degreesBetween(testing::upAxisOf(q.x, q.y, q.z, q.w), {0, 1, 0}),
                  15 + 1e-3);
        // These are the points of road.txt again, and the two have to be changed together. The
        // name hides the file path of the same name inside this loop.
        const GroundPoint road[] = {{0, 170}, {80, 150}, {200, 160}};
        for (int k = 1; k < 3; ++k) {
            const double dx = road[k].x - road[k - 1].x, dy = road[k].y - road[k - 1].y;
            // t is where the object's foot falls along the segment, clamped so that points past an
            // end measure to that end. For (40, 165) and the first segment, dx = 80 and dy = -20,
            // so t = (3200 + 100) / 6800 = 0.485, and the distance is about 4.85.
            const double t = std::clamp(
                ((o.x - road[k - 1].x) * dx + (o.y - road[k - 1].y) * dy) / (dx * dx + dy * dy),
                0.0, 1.0);
            // The limit of 3 is half of --path-width 6, as the distance is taken from the path's
            // middle line.
            ASSERT_GE(std::hypot(o.x - road[k - 1].x - t * dx, o.y - road[k - 1].y - t * dy), 3);
        }
    }
    // The Clark-Evans index compares the mean distance to the nearest neighbour with that of a
    // random scatter: about 1 for random points, less for clustered ones. The area is 201 by 201
    // because a size of 200 gives 201 cells a side.
    EXPECT_LE(testing::clarkEvans(points, 201.0 * 201.0), 0.8);
}

TEST(GrowthCommandLine, ObjectsKeepAwayFromTheScenesElementsButCamerasAndTheirOwn) {
    testing::TemporaryFolder folder;
    const std::string an8 = (folder / "forest.an8").string();
    // A loc holds x, altitude, y, so the rock stands at (100, 100), the camera at (400, 100) and
    // the light at (100, 400). The name eobject4 is the run's prefix and digits, which marks it as
    // an earlier insert.
    testing::writeFile(an8,
                       "header { version { \"1.00\" } }\n"
                       "object { \"tree\" }\n"
                       "scene { \"scene01\"\n"
                       "  objectelement { \"rock\" \"tree\" loc { (100 0 100) } }\n"
                       "  objectelement { \"eobject4\" \"tree\" loc { (300 0 300) } }\n"
                       "  camera { \"camera01\" loc { (400 50 100) } }\n"
                       "  light { \"light01\" loc { (100 50 400) } }\n"
                       "}\n");
    const auto result =
        runQuillow({"map",          "--size", "500",     "500",     "--objects",        "20000",
                    "--multiplier", "1",      "--seed",  "6",       "--clear-elements", "30",
                    "--scene-file", an8,      "--scene", "scene01", "--prefix",         "eobject",
                    "--format",     "lines"});
    ASSERT_EQ(result.status, 0) << result.err;
    const scene::SceneRecords records = scene::readSceneRecords(result.out);
    ASSERT_EQ(records.objects.size(), 20000u);
    // A circle of radius 30 covers about 2827 of the map's 251001 square units, so an even scatter
    // of 20000 puts some 225 objects in each. The limit of 100 below stays far under that, yet
    // would catch a circle that was kept clear.
    std::size_t nearOwn = 0, nearCamera = 0, nearLight = 0;
    for (const scene::SceneObject& o : records.objects) {
        ASSERT_GE(std::hypot(o.x - 100, o.y - 100), 30);
        if (std::hypot(o.x - 300, o.y - 300) < 30) ++nearOwn;
        if (std::hypot(o.x - 400, o.y - 100) < 30) ++nearCamera;
        if (std::hypot(o.x - 100, o.y - 400) < 30) ++nearLight;
    }
    // The run's own earlier insert, the camera and the light keep nothing away.
    EXPECT_GT(nearOwn, 100u);
    EXPECT_GT(nearCamera, 100u);
    EXPECT_GT(nearLight, 100u);
}

// One refused run. ODD, SMALL and BLACK among the arguments stand for files that the test writes,
// since their paths are known only once it runs.
struct BadGrowth {
    const char* name;
    Args args;
    // The text comes without the leading "quillow: " and the final line break, which the test
    // adds.
    std::string message;
};

class BadGrowthValue : public ::testing::TestWithParam<BadGrowth> {};

TEST_P(BadGrowthValue, GivesTheMessageAndWritesNothing) {
    testing::TemporaryFolder folder;
    const std::string odd = (folder / "odd.txt").string();
    testing::writeFile(odd, "0 0 10 10\n\n5 5 6\n");
    const std::string small = (folder / "small.png").string();
    // White keeps the small mask from failing for its content, so only its 30 × 20 size is at
    // fault.
    writeGrey(small, 30, 20, [](int, int) { return 255; });
    const std::string black = (folder / "black.png").string();
    writeGrey(black, 10, 10, [](int, int) { return 0; });
    Args args = GetParam().args;
    std::string message = GetParam().message;
    for (std::string& a : args) {
        if (a == "ODD") a = odd;
        if (a == "SMALL") a = small;
        if (a == "BLACK") a = black;
    }
    // The message shows the path in quotes, so ODD there becomes "…/odd.txt" with its quotes. Most
    // messages name no file and stay as they are; just the first ODD is replaced.
    const auto place = message.find("ODD");
    if (place != std::string::npos) message.replace(place, 3, "\"" + odd + "\"");
    const auto out = folder / "out.txt";
    // The output option is added to every case, so the last check can tell that a refused run
    // leaves no file behind.
    args.push_back("-o");
    args.push_back(out.string());
    const auto result = runQuillow(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "quillow: " + message + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// This must stay above kBadGrowths: objects of one source file are initialised in the order they
// are defined, and mapWith copies this list while that table is being filled. A size of 99 gives
// the 100 × 100 cells named in the mask's message.
const Args kMap{"map", "--size", "99", "99", "--objects", "10", "--multiplier", "1"};
Args mapWith(std::initializer_list<std::string> more) {
    Args args = kMap;
    args.insert(args.end(), more);
    return args;
}

// The cases cover single values out of range or unreadable, options that need another one, and
// values that leave no place for an object. A field without a surface is flat, so its slope is 0
// and the range 10 to 20 leaves out all of it.
const BadGrowth kBadGrowths[] = {
    {"slope reversed",
     {"field", "--slope", "40", "30"},
     "\"Slope range\": the low slope 40 lies above the high slope 30."},
    {"slope above 90",
     {"field", "--slope", "0", "95"},
     "\"Slope range\": 95 lies outside 0 to 90 degrees."},
    {"slope not a number",
     {"field", "--slope", "flat", "30"},
     "--slope: \"flat\" is not a number."},
    {"align above 1", {"field", "--align", "2"}, "\"Align\": 2 lies outside 0 to 1."},
    {"odd path line",
     {"field", "--path", "ODD", "--path-width", "4"},
     "\"Path\" ODD line 3 has 3 numbers; a path is x y pairs, an even count."},
    {"path without width", {"field", "--path", "ODD"}, "--path needs --path-width W."},
    {"contrast without clumps",
     {"field", "--clump-contrast", "0.5"},
     "--clump-contrast is only read with --clumps."},
    {"elements without a scene",
     {"field", "--clear-elements", "5"},
     "--clear-elements needs --scene-file FILE.an8 and --scene NAME."},
    {"mask of the wrong size", mapWith({"--density", "SMALL"}),
     "\"Density map\": the image has 30 × 20 pixels; it must have 100 × 100, one pixel per cell "
     "of the height map."},
    {"a mask that keeps nothing",
     {"field", "--density", "BLACK"},
     "\"Density map\": every pixel is black (0), so no object could be kept."},
    {"slope on flat ground",
     {"field", "--slope", "10", "20"},
     "\"Slope range\": 10° to 20° leaves out the flat ground here (slope 0), so no object could "
     "stand on it."},
};

INSTANTIATE_TEST_SUITE_P(Values, BadGrowthValue, ::testing::ValuesIn(kBadGrowths),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "slope above 90" becomes slope_above_90. Names have to
                             // stay distinct after the change.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace quillow
