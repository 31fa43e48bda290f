// SPDX-License-Identifier: MIT
// The command line's scene file commands, and its runs read back by the program's own reader.
#include "clitest.h"
#include "imageio/heightmapimage.h"
#include "scene/an8document.h"
#include "scene/records.h"
#include "scene/terrain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readFile;
using testing::runQuillow;
using testing::TemporaryFolder;
using testing::writeFile;

using Args = std::vector<std::string>;

// Bound by reference, so there is no copy here. The tests below count on what this text holds: the
// objects fir and oak in that order, one scene called scene01, and in it an element "mine" that no
// run made.
const std::string& kScene = testing::kTwoObjectScene;

// The records of a run as the scene reader takes them, and their values.
std::vector<scene::ObjectElementValues> readBack(std::string text) {
    // Parsing takes the whole output at once. It is parsed as a set of records and not as a scene
    // file, since a run has no scene around it.
    const scene::RecordSet set = scene::RecordSet::parse(std::move(text));
    std::vector<scene::ObjectElementValues> values;
    // Values are kept in the order of the text, so a caller can compare index k with the number in
    // the identifier "eobject<k>".
    for (std::size_t i = 0; i < set.size(); ++i)
        values.push_back(scene::readObjectElement(set.record(i)));
    return values;
}

// ---- The README's runs, pasted into a scene ----

TEST(ReadmeRuns, ReadBackWithTheProgramsSceneReader) {
    TemporaryFolder folder;
    // The map run below needs a height map, so the program draws one first. The assertion stops
    // the test here if that fails, rather than letting the map run fail for want of its image.
    const auto png = (folder / "hills.png").string();
    ASSERT_EQ(runQuillow({"heightmap", "--size", "100", "100", "--press", "50", "50", "255", "700",
                          "-o", png})
                  .status,
              0);
    // The expected counts differ by flag: --trees gives one record more than its number (999 gives
    // 1000, 499 gives 500), while --objects gives just its number (300 gives 300). The shadows
    // column is true for the run with both --cast and --receive, as one expected value serves both
    // fields.
    const struct {
        Args args;
        std::size_t records;
        bool shadows;
    } runs[] = {
        {{"field", "--trees", "999", "--field-x", "2000", "--field-y", "2000", "--format", "lines"},
         1000,
         false},
        {{"field", "--trees", "499", "--surface", "hill", "--divisor", "200", "--name", "fir",
          "--name", "spruce", "--name", "birch", "--cast", "--receive", "--format", "lines"},
         500,
         true},
        {{"map", "--heightmap", png, "--objects", "300", "--multiplier", "2", "--name", "fir",
          "--name", "oak", "--format", "lines"},
         300,
         false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args[0] + " " + run.args[1]);
        const auto result = runQuillow(run.args);
        ASSERT_EQ(result.status, 0) << result.err;
        const auto values = readBack(result.out);
        // Checked before the loop, because the loop runs over what was read: a run that gave too
        // few records would otherwise pass unseen.
        ASSERT_EQ(values.size(), run.records);
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Identifiers count from 0 without a gap, whatever names the run was given with
            // --name.
            EXPECT_EQ(values[k].identifier, "eobject" + std::to_string(k));
            EXPECT_EQ(values[k].castShadow, run.shadows);
            EXPECT_EQ(values[k].receiveShadows, run.shadows);
        }
    }
}

TEST(Streaming, AMillionRecordsReadBackOneByOne) {
    TemporaryFolder folder;
    const auto path = folder / "forest.txt";
    // Passed with --records, which is the exact number of records; with --trees the same number
    // would give one more.
    constexpr std::size_t kRecords = 1'000'000;
    const auto result =
        runQuillow({"field", "--records", std::to_string(kRecords), "--use-z-plane", "--z-size",
                    "30", "--cast", "--format", "quoted", "-o", path.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const scene::RecordSet set = scene::RecordSet::parse(readFile(path));
    ASSERT_EQ(set.size(), kRecords);
    // The size covers the whole set; values are read for the first, the middle and the last
    // record, which are numbers 0, 500000 and 999999. A slip in the numbering or a cut in the file
    // would show at the later two.
    for (const std::size_t k : {std::size_t{0}, kRecords / 2, kRecords - 1}) {
        const auto values = scene::readObjectElement(set.record(k));
        EXPECT_EQ(values.identifier, "eobject" + std::to_string(k));
        // The second coordinate is the height. With --z-size 30 it is drawn from 0 up to, but not
        // including, 30.
        EXPECT_GE(values.loc[1], 0);
        EXPECT_LT(values.loc[1], 30);
        EXPECT_TRUE(values.castShadow);
    }
}

// ---- objects, insert, terrain ----

TEST(SceneCommands, ObjectsAreListedOneALine) {
    TemporaryFolder folder;
    writeFile(folder / "forest.an8", kScene);
    const auto result = runQuillow({"objects", (folder / "forest.an8").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "fir\noak\n");
}

// A name that holds a line feed or a NUL still takes one line, written as the file writes it.
TEST(SceneCommands, ObjectsAreEscapedAsTheFileWritesThem) {
    TemporaryFolder folder;
    // The doubled backslashes belong to C++: the file itself holds line\012feed, with the line
    // feed as a four-character escape. The letter in \xC3\xA9 is there as its two raw UTF-8 bytes,
    // while the byte 255 is there as the escape \377.
    writeFile(folder / "odd.an8",
              "object { \"line\\012feed\" }\nobject { \"nul\\000x\" }\n"
              "object { \"back\\\\slash\" }\nobject { \"rock \\\"big\\\"\" }\n"
              "object { \"\xC3\xA9rable\" }\nobject { \"byte\\377\" }\n");
    const auto result = runQuillow({"objects", (folder / "odd.an8").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Escapes for control characters, the doubled backslash and the byte that is no UTF-8 come out
    // as they stood in the file. The escaped quotes lose their backslashes, and the UTF-8 letter
    // passes through as it is.
    EXPECT_EQ(result.out,
              "line\\012feed\nnul\\000x\nback\\\\slash\nrock \"big\"\n\xC3\xA9rable\nbyte\\377\n");
}

// What an insert says and does with files and requests that are hostile on purpose.
TEST(SceneCommands, InsertIntoHostileFiles) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    writeFile(records,
              " objectelement { \"eobject0\" \"fir\"    loc { ( 1 0  2 ) }  scale {  1 }  } ");
    // The element eobject4 sits inside eobject3 and both carry the prefix, so replacing takes out
    // two elements, and the summary has to say 2 although only one stands directly in the scene.
    const std::string nested =
        "scene { \"s\"\n  objectelement { \"eobject3\" \"fir\"\n"
        "    objectelement { \"eobject4\" \"fir\" }\n  }\n}\n";
    // Here the inner element is the user's. Taking out eobject3 would take myrock with it, so the
    // insert has to refuse instead.
    const std::string mine =
        "scene { \"s\"\n  objectelement { \"eobject3\" \"fir\"\n"
        "    objectelement { \"myrock\" \"rock\" }\n  }\n}\n";
    const struct {
        const char* name;
        std::string file;
        Args args;
        int status;
        std::string says;  // on standard output when it succeeds, else on standard error
    } cases[] = {
        {"NestedOfThePrefixAreCounted",
         nested,
         {"--scene", "s", "--prefix", "eobject", "--replace"},
         0,
         "Inserted 1 element, eobject0 on, into \"s\"; removed 2.\n"},
        {"NestedOfTheUserAreKept",
         mine,
         {"--scene", "s", "--prefix", "eobject", "--replace"},
         2,
         "holds the element \"myrock\", which the prefix \"eobject\" does not name"},
        {"LargestNumberIsUsed",
         "scene { \"s\"\n  null { \"eobject9223372036854775806\" }\n}\n",
         {"--scene", "s"},
         0,
         "Inserted 1 element, eobject9223372036854775807 on, into \"s\".\n"},
        {"PrefixThatIsNoUtf8",
         nested,
         {"--scene", "s", "--prefix", "\xFF\xFE"},
         2,
         "The identifier prefix \"\xFF\xFE\" is not UTF-8 text"},
        {"SceneNameWithALineFeed",
         "scene { \"s\\012t\" }\n",
         {"--scene", "s\nt"},
         2,
         "The scene \"s\\nt\" holds a control character in its name"},
        {"WideStringThatIsNoUtf8",
         "object { L\"\\154000x\" }\nscene { \"s\" }\n",
         {"--scene", "s"},
         1,
         "The scene file \"" + an8 + "\" at line 1, column 12: the escape \"\\154000\""},
        {"SyntaxErrorNamesTheFile",
         "scene {\n",
         {"--scene", "s"},
         1,
         "The scene file \"" + an8 + "\" at line 2, column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder serves all the cases, so a backup from an earlier successful insert is
        // cleared first. Removing a file that is not there is no error.
        std::filesystem::remove(an8 + ".bak");
        writeFile(an8, c.file);
        // The files hold none of the run's objects: the check of names is not what is tried.
        Args args{"insert", an8, "--allow-missing-objects"};
        // The case's own flags go behind the file and the common flag, and the records file comes
        // last.
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(records);
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        // On success the whole summary is compared, and the file must still parse. On failure a
        // part of the message is enough, but the file has to be the same byte for byte.
        if (c.status == 0) {
            EXPECT_EQ(result.out, c.says);
            EXPECT_NO_THROW(scene::An8Document::parse(readFile(an8)));
        } else {
            EXPECT_THAT(result.err, HasSubstr(c.says));
            EXPECT_EQ(readFile(an8), c.file);
        }
    }
}

// A file of CR-only line ends gets CR-only lines.
TEST(SceneCommands, InsertKeepsTheFilesOwnLineEnds) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    writeFile(records,
              " objectelement { \"eobject0\" \"fir\"    loc { ( 1 0  2 ) }  scale {  1 }  } ");
    // There is no line feed anywhere in this text, so a single one in the result would show that
    // the insert used its own line ends.
    writeFile(an8, "scene { \"s\"\r  frames { 1 }\r}\r");
    const auto result =
        runQuillow({"insert", an8, "--scene", "s", "--allow-missing-objects", records});
    EXPECT_EQ(result.status, 0) << result.err;
    // The element is laid out anew and not pasted: the record's uneven spacing, ( 1 0  2 ),
    // becomes (1 0 2), each part takes its own line, and the indent follows the scene's two
    // spaces. It goes behind the frames, just before the closing brace.
    EXPECT_EQ(readFile(an8),
              "scene { \"s\"\r  frames { 1 }\r  objectelement { \"eobject0\" \"fir\"\r"
              "    loc { (1 0 2) }\r    scale { 1 }\r  }\r}\r");
}

TEST(SceneCommands, InsertPutsTheRunIntoTheSceneAndReplacesItByPrefix) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    writeFile(an8, kScene);
    // Three trees make four records, eobject0 to eobject3. Both names are objects of the scene, so
    // the insert needs no --allow-missing-objects.
    ASSERT_EQ(runQuillow({"field", "--trees", "3", "--name", "fir", "--name", "oak", "--format",
                          "quoted", "-o", records})
                  .status,
              0);
    auto result = runQuillow({"insert", an8, "--scene", "scene01", records});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Inserted 4 elements, eobject0 on, into \"scene01\".\n");
    // The backup holds the file as it was before the insert.
    EXPECT_EQ(readFile(an8 + ".bak"), kScene);
    EXPECT_NO_THROW(scene::An8Document::parse(readFile(an8)));
    // Everything but the last two characters has to be untouched, so the new elements can only
    // have gone in at the very end of the scene.
    EXPECT_EQ(readFile(an8).substr(0, kScene.size() - 2), kScene.substr(0, kScene.size() - 2));

    // Again in place of the last: the user's own element stays.
    result = runQuillow(
        {"insert", an8, "--scene", "scene01", "--prefix", "eobject", "--replace", records});
    // The numbers start at eobject0 again because the four elements that held them are removed in
    // the same insert. Without --replace the new ones would have to be numbered after them.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Inserted 4 elements, eobject0 on, into \"scene01\"; removed 4.\n");
    EXPECT_THAT(readFile(an8), HasSubstr("\"mine\" \"fir\""));
}

TEST(SceneCommands, AFaultyFileOrRequestLeavesTheFileAndMakesNoBackup) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    const auto records = (folder / "run.txt").string();
    writeFile(records,
              " objectelement { \"eobject0\" \"fir\"    loc { ( 1 0  2 ) }  scale {  1 }  } ");
    // The text in says is both the trace of the case and the part of the message looked for. A
    // request that does not fit the scene gives 2; a scene file that does not parse, or a records
    // file that is not there, gives 1.
    const struct {
        std::string file;
        Args args;
        int status;
        const char* says;
    } cases[] = {
        {kScene, {"--scene", "scene01", "--replace", records}, 2, "give it with --prefix"},
        {kScene,
         {"--scene", "scene02", records},
         2,
         "no scene \"scene02\"; its scenes are \"scene01\""},
        // A file that is not .an8 text cannot be read.
        {"object {\n", {"--scene", "scene01", records}, 1, "at line 2, column 1"},
        {kScene, {"--scene", "scene01", (folder / "none.txt").string()}, 1, "none.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        writeFile(an8, c.file);
        Args args{"insert", an8};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_EQ(readFile(an8), c.file);
        // The exact list of files is compared, so a backup or a temporary file left by a refused
        // insert would fail the case.
        EXPECT_EQ(folder.files(), (Args{"forest.an8", "run.txt"}));
    }
    // The scene file still holds the good scene of the last case, so only the records are at fault
    // now. Records that can be read but hold no element give 2, unlike the missing records file
    // above.
    writeFile(records, "no records here");
    const auto result = runQuillow({"insert", an8, "--scene", "scene01", records});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("The records at line 1, column 1"));
}

TEST(SceneCommands, RecordsComeFromStandardInputThroughAPipe) {
    TemporaryFolder folder;
    const auto an8 = (folder / "forest.an8").string();
    writeFile(an8, kScene);
    const std::string program = QUILLOW_PROGRAM;
    // The last argument of the insert, a single dash, stands for standard input. The status is
    // that of the insert, the last command of the pipe; 9 trees arrive as 10 elements.
    const auto result = testing::runShell("'" + program + "' field --trees 9 --name fir | '" +
                                              program + "' insert '" + an8 + "' --scene scene01 -",
                                          folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Inserted 10 elements, eobject0 on, into \"scene01\".\n");
}

TEST(SceneCommands, TerrainGoesToAnObjFileOrIntoTheScene) {
    TemporaryFolder folder;
    const auto png = (folder / "hills.png").string();
    ASSERT_EQ(
        runQuillow({"heightmap", "--size", "10", "8", "--press", "5", "4", "200", "60", "-o", png})
            .status,
        0);
    auto result = runQuillow(
        {"terrain", "--heightmap", png, "--multiplier", "2", "-o", (folder / "map.obj").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Line feeds less number signs leave the lines that are no comments. They are one line for the
    // object, two for each of the 13 by 11 points and two for each of the 12 by 10 squares between
    // them: 1 + 286 + 240 = 527.
    const std::string obj = readFile(folder / "map.obj");
    EXPECT_THAT(obj, HasSubstr("o terrain\n"));
    // A point in the middle of every cell and one on each edge: 13 by 11.
    EXPECT_EQ(std::count(obj.begin(), obj.end(), '\n') - std::count(obj.begin(), obj.end(), '#'),
              0 + 1 + 2 * 13 * 11 + 2 * 12 * 10);

    result = runQuillow(
        {"terrain", "--surface", "hill", "--divisor", "200", "--resolution", "4", "-o", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Only the surface, the divisor 200 and the resolution 4 are on the command line. The 1 and
    // the two 500s have to be what the command takes when they are not given, or the texts would
    // differ.
    const scene::TerrainGrid hill =
        scene::surfaceTerrain(AltitudeSurface::ParabolicHill, 200, 1, 500, 500, 4);
    EXPECT_EQ(result.out, scene::objText(hill, "terrain"));

    const auto an8 = (folder / "forest.an8").string();
    writeFile(an8, kScene);
    result = runQuillow(
        {"terrain", "--heightmap", png, "--multiplier", "2", "--into", an8, "--scene", "scene01"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto file = scene::An8Document::parse(readFile(an8));
    std::vector<std::string> names;
    for (const auto& object : file.objects()) names.push_back(object.name);
    // The terrain becomes an object behind those already there, whose order stays.
    EXPECT_EQ(names, (Args{"fir", "oak", "terrain"}));
    // A second time only with --replace.
    result = runQuillow(
        {"terrain", "--heightmap", png, "--multiplier", "2", "--into", an8, "--scene", "scene01"});
    // The name is taken by the first run, and a second is refused rather than added beside it or
    // put in its place.
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("already has an object \"terrain\""));
}

// Every object of a run that follows the terrain stands on the ground's triangles; without
// the flag, on its cell's height.
TEST(SceneCommands, AMapRunThatFollowsTheTerrainStandsOnIt) {
    TemporaryFolder folder;
    const auto png = (folder / "hills.png").string();
    ASSERT_EQ(runQuillow({"heightmap", "--size", "200", "150", "--press", "60", "50", "250", "900",
                          "--press", "150", "100", "120", "600", "-o", png})
                  .status,
              0);
    const ImportedHeightMap imported = importHeightMap(png);
    // The ground is built here from the same image and with the same 3 as --multiplier, so the
    // heights are checked against the scene library and not against the program's own output.
    const scene::TerrainGrid ground = scene::mapTerrain(imported.map, 3);
    const Args run{"map",          "--heightmap", png,        "--objects", "10000",
                   "--multiplier", "3",           "--format", "lines"};
    Args following = run;
    following.push_back("--follow-terrain");
    const auto on = runQuillow(following);
    ASSERT_EQ(on.status, 0) << on.err;
    const auto values = readBack(on.out);
    ASSERT_EQ(values.size(), 10000u);
    // Counts heights that are no whole numbers. Heights of cells are whole, so this shows that the
    // flag changed something: on a flat stretch of ground, following and not following would look
    // alike.
    int offTheSteps = 0;
    for (const auto& v : values) {
        // The ground is asked at the object's own first and third coordinates, which are its place
        // on the plane; the second is its height.
        ASSERT_NEAR(v.loc[1], ground.heightAt(v.loc[0], v.loc[2]), 1e-4)
            << v.loc[0] << ", " << v.loc[2];
        offTheSteps += v.loc[1] != std::floor(v.loc[1]);
    }
    EXPECT_GT(offTheSteps, 1000);
    // The same draws without the flag: the cells' heights, whole numbers.
    const auto off = readBack(runQuillow(run).out);
    ASSERT_EQ(off.size(), values.size());
    for (std::size_t k = 0; k < off.size(); ++k) {
        // No seed is given, and still both runs place object k at the same first coordinate:
        // following the terrain must not take extra random draws.
        EXPECT_EQ(off[k].loc[0], values[k].loc[0]);
        EXPECT_EQ(off[k].loc[1], std::floor(off[k].loc[1]));
    }
}

TEST(SceneCommands, TerrainNeedsOnePlaceAndOneGround) {
    // In turn: no place for the result, a hill without its divisor, a resolution of 0, two
    // grounds, and two places. The test makes none of the files named here, so the arguments alone
    // have to be enough for the refusal.
    for (const Args& args :
         {Args{"terrain", "--heightmap", "a.png", "--multiplier", "1"},
          Args{"terrain", "--surface", "hill", "--resolution", "4", "-o", "-"},
          Args{"terrain", "--resolution", "0", "-o", "-"},
          Args{"terrain", "--heightmap", "a.png", "--surface", "hill", "-o", "-"},
          Args{"terrain", "--into", "a.an8", "-o", "-"}}) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const auto result = runQuillow(args);
        EXPECT_EQ(result.status, 2);
        // Some of these lines ask for standard output with -o -, and even then nothing may be
        // written before the refusal.
        EXPECT_THAT(result.out, IsEmpty());
    }
}

}  // namespace
}  // namespace quillow
