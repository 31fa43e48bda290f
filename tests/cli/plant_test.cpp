// SPDX-License-Identifier: MIT
// `plant`, and the insert's name check, removal and backups, each read back from the file.
#include "clitest.h"
#include "scene/records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readFile;
using testing::runQuillow;
using testing::TemporaryFolder;
using testing::writeFile;

using Args = std::vector<std::string>;

// The scene most tests here start from: it holds the objects "fir" and "oak" and a scene called
// "scene01".
const std::string& kScene = testing::kTwoObjectScene;

// The ground object's points as the file holds them, `(x altitude y)` each, on their grid:
// read here from the text, not by the program's terrain code.
class GroundReadBack {
  public:
    // The text is narrowed in steps: the terrain object, its points block, then up to the first
    // closing brace. If the object or its block is absent, the searches end in npos and substr
    // throws std::out_of_range, which fails the test.
    explicit GroundReadBack(const std::string& file) {
        const std::size_t object = file.find("object { \"terrain\"");
        const std::size_t begin = file.find("points {", object);
        const std::size_t end = file.find('}', begin);
        const std::string points = file.substr(begin, end - begin);
        // The three groups are x, altitude and y, so "(25 3.5 50)" stores the height 3.5 under the
        // key {25, 50}. Being static, the pattern is compiled once for all grounds.
        static const std::regex point(R"(\(([^ ()]+) ([^ ()]+) ([^ ()]+)\))");
        for (auto it = std::sregex_iterator(points.begin(), points.end(), point);
             it != std::sregex_iterator(); ++it) {
            const double x = std::strtod((*it)[1].str().c_str(), nullptr);
            const double y = std::strtod((*it)[3].str().c_str(), nullptr);
            mHeights[{x, y}] = std::strtod((*it)[2].str().c_str(), nullptr);
            mXs.push_back(x);
            mYs.push_back(y);
        }
        // Each x comes up once per row and each y once per column. Sorting and dropping repeats
        // leaves the grid's lines: a grid of 3 by 2 points brings six x values down to three.
        for (auto* v : {&mXs, &mYs}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
    }
    bool empty() const { return mHeights.empty(); }

    // The height of the flat triangle over (x, y): each square is cut from its lower corner
    // (smallest x and y) to the opposite one.
    double heightAt(double x, double y) const {
        const auto cell = [](const std::vector<double>& v, double at) {
            const auto upper = std::upper_bound(v.begin(), v.end(), at);
            const std::size_t i =
                upper == v.begin() ? 0 : static_cast<std::size_t>(upper - v.begin()) - 1;
            return std::min(i, v.size() - 2);
        };
        const std::size_t i = cell(mXs, x);
        const std::size_t j = cell(mYs, y);
        const double u = (x - mXs[i]) / (mXs[i + 1] - mXs[i]);
        const double v = (y - mYs[j]) / (mYs[j + 1] - mYs[j]);
        const double h00 = at(i, j), h11 = at(i + 1, j + 1);
        // With u at least v the point lies in the triangle through the corner at (i + 1, j).
        // Corners 0, 4 and 10 with u = 0.75 and v = 0.25 give 0 + 0.75 * 4 + 0.25 * 6 = 4.5. On
        // the diagonal both formulas come to the same height, so it doesn't matter which one takes
        // it.
        if (u >= v) return h00 + u * (at(i + 1, j) - h00) + v * (h11 - at(i + 1, j));
        return h00 + v * (at(i, j + 1) - h00) + u * (h11 - at(i, j + 1));
    }

  private:
    // Lookup by exact doubles works because the lines come from the same parsed numbers as the
    // keys. A gap in the grid makes map::at throw instead of giving a false height.
    double at(std::size_t i, std::size_t j) const { return mHeights.at({mXs[i], mYs[j]}); }
    std::map<std::pair<double, double>, double> mHeights;
    // Sorted and free of repeats once the constructor is done; the binary search in heightAt
    // depends on it.
    std::vector<double> mXs;
    std::vector<double> mYs;
};

// One kind of ground to plant on. "PNG" among the options stands for the image the test paints
// first.
struct PlantRun {
    const char* name;
    Args ground;
};

class Plant : public ::testing::TestWithParam<PlantRun> {};

TEST_P(Plant, PutsTheGroundAndTheRunStandingOnItIntoTheFileInOneWrite) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto png = (folder / "ground.png").string();
    writeFile(an8, kScene);
    // The image is painted for every ground, also those that don't use it, so the list of files
    // checked below is the same for all.
    ASSERT_EQ(runQuillow({"heightmap", "--size", "40", "30", "--press", "20", "15", "250", "400",
                          "-o", png})
                  .status,
              0);
    Args args{"plant",    an8,  "--scene", "scene01", "--objects", "200", "--objects-from-scene",
              "--rotate", "360"};
    for (std::string a : GetParam().ground) args.push_back(a == "PNG" ? png : a);
    const auto result = runQuillow(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out,
                ::testing::StartsWith("Planted 200 elements, eobject0 on, on the ground "
                                      "\"terrain\""));
    EXPECT_EQ(folder.files(), (Args{"forest.an8", "forest.an8.bak", "ground.png"}));
    // This is what shows the single write: a second one would have replaced the .bak with a file
    // that already held part of the run.
    EXPECT_EQ(readFile(an8 + ".bak"), kScene);

    const std::string file = readFile(an8);
    const GroundReadBack ground(file);
    // An empty ground must stop the test here, since heightAt can't work without grid lines.
    ASSERT_FALSE(ground.empty());
    const scene::SceneRecords records = scene::readSceneRecords(file);
    std::size_t planted = 0;
    for (const scene::SceneObject& o : records.objects) {
        const std::string& name = records.names[o.name];
        // Leaves out the elements that were in the scene before and the ground's own; what remains
        // must be the 200 planted ones.
        if (!records.elementName(o).starts_with("eobject")) continue;
        ++planted;
        EXPECT_THAT((Args{"fir", "oak"}), ::testing::Contains(name));
        // The height is compared with the flat triangle as the file holds it, so both sides carry
        // the rounding of written numbers, which the 1e-4 allows for.
        EXPECT_NEAR(o.altitude, ground.heightAt(o.x, o.y), 1e-4) << o.x << " " << o.y;
    }
    EXPECT_EQ(planted, 200u);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, Plant,
    ::testing::Values(
        PlantRun{"HeightImage", {"--heightmap", "PNG", "--multiplier", "5"}},
        PlantRun{"AllZeroMap", {"--size", "30", "20"}},
        PlantRun{"HillSurface", {"--surface", "hill", "--divisor", "150", "--resolution", "25"}},
        PlantRun{"SineSurface", {"--surface", "sine", "--divisor", "80", "--field-x", "300"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain test can share the name Plant with the fixture, because the parameterised ones are
// registered as Grounds/Plant.
TEST(Plant, AgainNeedsReplaceAndThenTakesThePlaceOfTheFirst) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    writeFile(an8, kScene);
    const Args base{"plant", an8,         "--scene", "scene01", "--size", "9",
                    "9",     "--objects", "5",       "--name",  "fir"};
    ASSERT_EQ(runQuillow(base).status, 0);
    const std::string first = readFile(an8);
    // The same command again is refused for the terrain object it would write twice. The message
    // names the options that help, and the file must be left exactly as it was.
    auto again = runQuillow(base);
    EXPECT_EQ(again.status, 2);
    EXPECT_THAT(again.err, HasSubstr("already has an object \"terrain\""));
    EXPECT_THAT(again.err, HasSubstr("--replace --prefix"));
    EXPECT_EQ(readFile(an8), first);
    Args replace = base;
    // The prefix tells --replace which elements belong to the earlier run: the five named eobject
    // and digits.
    replace.insert(replace.end(), {"--replace", "--prefix", "eobject"});
    again = runQuillow(replace);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("replaced the ground; removed 5"));
    const std::string second = readFile(an8);
    // Equal line counts show that the second run took out as many lines as it put in; a leftover
    // ground or element would raise the number.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'),
              std::count(first.begin(), first.end(), '\n'));
}

// ---- Names the file lacks ----

TEST(ObjectNames, RecordsNamingObjectsTheFileLacksAreRefusedUnlessAllowed) {
    // Both commands that write records into a scene have to give the same refusal, so one body
    // checks them in turn.
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    ASSERT_EQ(
        runQuillow({"field", "--trees", "40", "--name", "fir", "birch", "pine", "-o", records})
            .status,
        0);
    for (const Args& command : {Args{"insert", an8, records, "--scene", "scene01"},
                                Args{"plant", an8, "--scene", "scene01", "--size", "9", "9",
                                     "--objects", "40", "--name", "fir", "birch", "pine"}}) {
        SCOPED_TRACE(command[0]);
        // The scene is written anew for each command, as the one before ended with an allowed
        // insert that changed the file.
        writeFile(an8, kScene);
        auto result = runQuillow(command);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "quillow: The records name objects the scene file does not have: \"birch\", "
                  "\"pine\" (its objects: \"fir\", \"oak\"). Give --allow-missing-objects to "
                  "write them all the same.\n");
        // A refusal must come before anything is written.
        EXPECT_EQ(readFile(an8), kScene);
        Args allowed = command;
        allowed.push_back("--allow-missing-objects");
        result = runQuillow(allowed);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(readFile(an8), HasSubstr("\"birch\""));
    }
}

TEST(ObjectNames, ObjectsFromTheSceneLeaveTheGroundOut) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    writeFile(an8, kScene);
    // The command carries --replace from the start, and the first run accepts it with nothing
    // there to replace. With 300 picks, a terrain wrongly among the names to choose from would
    // hardly stay hidden.
    const Args plant{"plant",     an8,        "--scene",   "scene01", "--size",
                     "9",         "9",        "--objects", "300",     "--objects-from-scene",
                     "--replace", "--prefix", "eobject"};
    ASSERT_EQ(runQuillow(plant).status, 0);
    // Once more: the file now has its terrain object too.
    ASSERT_EQ(runQuillow(plant).status, 0);
    const scene::SceneRecords records = scene::readSceneRecords(readFile(an8));
    EXPECT_THAT(records.names, ElementsAre("fir", "terrain", "oak"));  // mine, ground, planted
    std::size_t terrainElements = 0;
    for (const auto& o : records.objects)
        if (records.names[o.name] == "terrain") ++terrainElements;
    // The one element is the ground's own. A second would mean that the object was planted or that
    // the first ground had stayed.
    EXPECT_EQ(terrainElements, 1u);
}

// ---- Taking an insert out again, and the backups ----

TEST(Remove, TakesOutTheInsertAndLeavesTheFileAsItWas) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
        SCOPED_TRACE(lineEnd.size());
        // The same scene with either line end, since the removal has to restore the file byte for
        // byte in both. For "\n" the replacement changes nothing.
        std::string scene = std::regex_replace(kScene, std::regex("\n"), lineEnd);
        writeFile(an8, scene);
        // Nine trees make ten records, the number that the removal reports.
        ASSERT_EQ(runQuillow({"field", "--trees", "9", "--name", "oak", "-o", records}).status, 0);
        ASSERT_EQ(runQuillow({"insert", an8, records, "--scene", "scene01", "--prefix", "tree",
                              "--backup=none"})
                      .status,
                  0);
        const auto result = runQuillow(
            {"insert", an8, "--scene", "scene01", "--prefix", "tree", "--remove", "--backup=none"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Removed 10 elements named tree and digits from \"scene01\".\n");
        EXPECT_EQ(readFile(an8), scene);
        // A second removal finds nothing left and is refused with status 2, so a mistyped prefix
        // doesn't pass as success.
        const auto nothing = runQuillow(
            {"insert", an8, "--scene", "scene01", "--prefix", "tree", "--remove", "--backup=none"});
        EXPECT_EQ(nothing.status, 2);
        EXPECT_THAT(nothing.err, HasSubstr("holds no element named \"tree\" and digits"));
    }
    // Without --prefix there is nothing to say which elements to take out, and the command
    // refuses.
    EXPECT_EQ(runQuillow({"insert", an8, "--scene", "scene01", "--remove"}).status, 2);
}

TEST(Backups, EachModeKeepsWhatItSays) {
    // Two inserts are needed to tell the modes apart: simple keeps one .bak however many there
    // are, numbered adds a file for each, and none leaves no copy.
    const struct {
        const char* mode;
        Args files;  // after two inserts
    } cases[] = {
        {"simple", {"forest.an8", "forest.an8.bak", "run.txt"}},
        {"numbered", {"forest.an8", "forest.an8.~1~", "forest.an8.~2~", "run.txt"}},
        {"none", {"forest.an8", "run.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TemporaryFolder folder;
        const auto an8 = (folder / "forest.an8").string();
        const auto records = (folder / "run.txt").string();
        writeFile(an8, kScene);
        ASSERT_EQ(runQuillow({"field", "--trees", "2", "--name", "oak", "-o", records}).status, 0);
        const Args insert{"insert",  an8,       records,
                          "--scene", "scene01", std::string("--backup=") + c.mode};
        ASSERT_EQ(runQuillow(insert).status, 0);
        // The state between the two inserts, which the second numbered backup has to hold.
        const std::string once = readFile(an8);
        ASSERT_EQ(runQuillow(insert).status, 0);
        EXPECT_EQ(folder.files(), c.files);
        // Only the numbered mode leaves four files. Its ~1~ is the scene before the first insert
        // and ~2~ the scene before the second, so the higher number is the newer one.
        if (c.files.size() == 4) {
            EXPECT_EQ(readFile(an8 + ".~1~"), kScene);
            EXPECT_EQ(readFile(an8 + ".~2~"), once);
        }
    }
    const auto bad = runQuillow({"insert", "f.an8", "--scene", "s", "--backup", "all"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "quillow: --backup: \"all\" is none of numbered, simple and none.\n");
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// The modeller's layout is what an insert writes into a scene of CR LF lines, byte for byte,
// and reads back in as records.
TEST(ModellerLayout, IsTheInsertsLinesAndReadsBackAsRecords) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.an8part").string();
    // The scene names the object "fir", which both runs use, so the insert's name check lets the
    // records through. It holds no elements, so numbering starts at eobject0 in the file as it
    // does in the run's own output.
    const std::string empty =
        "header {\r\n  version { \"1.00\" }\r\n}\r\nobject { \"fir\"\r\n}\r\n"
        "scene { \"scene01\"\r\n  frames { 120 }\r\n}\r\n";
    for (const Args& run :
         {Args{"field", "--trees", "30", "--name", "fir", "--rotate", "360", "--cast"},
          Args{"map", "--size", "20", "20", "--objects", "30", "--multiplier", "3", "--name", "fir",
               "--tilt", "10"}}) {
        SCOPED_TRACE(run[0]);
        writeFile(an8, empty);
        Args args = run;
        args.insert(args.end(), {"--seed", "7", "--format", "an8", "-o", records});
        ASSERT_EQ(runQuillow(args).status, 0);
        const std::string layout = readFile(records);
        EXPECT_THAT(layout,
                    ::testing::StartsWith("  objectelement { \"eobject0\" \"fir\"\r\n    loc { ("));
        // The first line break must have its carriage return directly before it. With bare line
        // feeds the second search gives npos, which plus 1 wraps to 0, and the check fails.
        EXPECT_EQ(layout.find('\n'), layout.find("\r\n") + 1);
        const auto result = runQuillow({"insert", an8, records, "--scene", "scene01"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string file = readFile(an8);
        // The scene's last line before its closing brace; the elements are expected directly after
        // it.
        const std::string before = "  frames { 120 }\r\n";
        const std::size_t at = file.find(before) + before.size();
        EXPECT_EQ(file.substr(at, layout.size()), layout);
        // Only the closing brace may follow, so the insert has added nothing beyond the run's own
        // bytes.
        EXPECT_EQ(file.substr(at + layout.size()), "}\r\n");
    }
}

}  // namespace
}  // namespace quillow
