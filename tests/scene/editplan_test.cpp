// SPDX-License-Identifier: MIT
// Edits written as planned pieces (the file's own bytes as ranges, the new text streamed in
// parts) give the bytes the joined edits give, and a plant in one plan those of its two steps.
#include "scene/sceneedit.h"

#include "core/objectelement.h"
#include "scene/sample.h"
#include "scene/scenefiles.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quillow::scene {
namespace {

using quillow::testing::kSampleFile;
using quillow::testing::withCrLf;

// More records and points than a streamed part holds, so that the parts' order shows.
std::string manyRecords(std::size_t count) {
    // Record 0 and each third one after it get the quoted rock name, whose quotes have to be
    // escaped in the text; the others are trees. No record has an altitude.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // The x goes round every 97 records, so record 100 gets "3.25", while the number i in the
        // identifier keeps the records apart.
        const std::string x = std::to_string(i % 97) + ".25";
        appendObjectElement(text, {static_cast<std::int64_t>(i), i % 3 ? "tree" : "rock \"big\"", x,
                                   std::nullopt, "-2", "0.5", false, false});
    }
    return text;
}

// Builds a square ground of side times side heights. For side 2 the xs are -3 and -1.5, the ys 0
// and 0.75, and the four heights 0, 0.125, 0.25 and 0.375.
TerrainGrid grid(std::size_t side) {
    TerrainGrid g;
    for (std::size_t k = 0; k < side; ++k) {
        g.xs.push_back(static_cast<double>(k) * 1.5 - 3);
        g.ys.push_back(static_cast<double>(k) * 0.75);
    }
    // The heights climb from 0 to 1.25 and fall back to 0 at the twelfth. 11 does not divide 70,
    // so the rows of the larger grid differ from their neighbours and a swapped row shows.
    for (std::size_t k = 0; k < side * side; ++k)
        g.heights.push_back(static_cast<double>(k % 11) * 0.125);
    return g;
}

// Joins the pieces in the order the plan hands them out, so a piece that is lost, doubled or out
// of place shows as a difference in the bytes.
std::string streamed(const EditPlan& plan) {
    std::string out;
    // The piece is a view, so its bytes are copied here, within the call that delivers it.
    plan.stream([&out](std::string_view piece) { out += piece; });
    return out;
}

struct FileRow {
    const char* name;
    std::string text;
    bool inOnePlan;  // a plant's two steps are one plan on this file
};

// GoogleTest finds this by the argument's namespace and prints the row's short name in place of
// the raw bytes of the struct.
void PrintTo(const FileRow& row, std::ostream* out) { *out << row.name; }

class Streamed : public ::testing::TestWithParam<FileRow> {};

TEST_P(Streamed, EditsGiveTheJoinedBytesAndAPlantItsTwoSteps) {
    const FileRow& row = GetParam();
    const An8Document file = An8Document::parse(row.text);
    const RecordSet records = RecordSet::parse(manyRecords(5000));
    const InsertRequest insert{"scene01"};
    EXPECT_EQ(streamed(planInsert(file, records, insert).plan),
              insertRecords(file, records, insert).bytes);
    // The sides give grounds of 4 and of 4900 heights, a small new text and a long one.
    for (const std::size_t side : {2u, 70u}) {
        const TerrainGrid ground = grid(side);
        const TerrainRequest terrain{"scene01"};
        // The joined edit serves twice: as the bytes the terrain plan must give, and as the file
        // that the second of the two steps starts from.
        const SceneEdit grounded = addTerrain(file, ground, terrain);
        EXPECT_EQ(streamed(planTerrain(file, ground, terrain).plan), grounded.bytes) << side;
        // The grounded bytes are parsed anew because the ground shifts what follows it, so
        // positions taken from the first document no longer fit.
        const std::string twoSteps =
            insertRecords(An8Document::parse(grounded.bytes), records, insert).bytes;
        // The result is empty where one plan cannot stand for both steps. The row says whether
        // that is expected, and without a plan there is nothing left to compare for this side.
        const auto planted = planPlant(file, ground, terrain, records, insert);
        ASSERT_EQ(planted.has_value(), row.inOnePlan);
        if (!planted) continue;
        EXPECT_EQ(streamed(planted->plan), twoSteps) << side;
        // Joining comes after streaming the same plan, so this also shows that streaming does not
        // use the plan up.
        EXPECT_EQ(planted->plan.join(), twoSteps) << side;

        // Planted again in place of the first: the ground and the records replaced.
        const An8Document again = An8Document::parse(twoSteps);
        const TerrainRequest replaceGround{"scene01", "terrain", true};
        const InsertRequest replaceRecords{"scene01", "eobject", true};
        const SceneEdit replacedGround = addTerrain(again, ground, replaceGround);
        const SceneEdit replaced =
            insertRecords(An8Document::parse(replacedGround.bytes), records, replaceRecords);
        // A plan is required here whatever the row says, since rows without one have already left
        // the loop.
        const auto replanted = planPlant(again, ground, replaceGround, records, replaceRecords);
        ASSERT_TRUE(replanted);
        EXPECT_EQ(streamed(replanted->plan), replaced.bytes) << side;
        // The counts of the two halves stay apart: the ground's are held against the first step,
        // the records' against the second.
        EXPECT_EQ(replanted->terrain.removed, replacedGround.removed);
        EXPECT_EQ(replanted->terrain.inserted, replacedGround.inserted);
        EXPECT_EQ(replanted->records.removed, replaced.removed);
        EXPECT_EQ(replanted->records.firstNumber, replaced.firstNumber);
        // The file taken here holds the 5000 records of the first plant, so the removal has long
        // stretches to leave out.
        EXPECT_EQ(streamed(planRemove(again, "scene01", "eobject").plan),
                  removeRecords(again, "scene01", "eobject").bytes);
    }
}

// The one row expecting no single plan has the scene's closing brace on the same line as an
// element. The others end the scene with a brace on its own line, be the line ends LF, CRLF or CR,
// and even where the file stops right at that brace.
INSTANTIATE_TEST_SUITE_P(
    Files, Streamed,
    ::testing::Values(
        FileRow{"Lf", kSampleFile, true}, FileRow{"CrLf", withCrLf(kSampleFile), true},
        FileRow{"SceneLastWithoutLineEnd",
                "header { }\r\nobject { \"tree\" }\r\nscene { \"scene01\"\r\n  frames { 1 }\r\n}",
                true},
        FileRow{"NoObjectBeforeTheScene", "scene { \"scene01\"\n}\n", true},
        FileRow{"BraceSharesItsLine",
                "object { \"tree\" }\nscene { \"scene01\" objectelement { \"e\" \"tree\" } }",
                false},
        FileRow{"CrOnly", "object { \"tree\" }\rscene { \"scene01\"\r  frames { 1 }\r}\r", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A prefix naming the ground's element: numbering passes over it as the two steps do.
TEST(Streamed, APrefixNamingTheGroundsElementTakesTheTwoSteps) {
    const An8Document file = An8Document::parse(
        "object { \"tree\" }\nscene { \"scene01\"\n  objectelement { \"terrain\" \"x\" }\n}\n");
    const RecordSet records = RecordSet::parse(manyRecords(3));
    EXPECT_FALSE(planPlant(file, grid(2), {"scene01"}, records, {"scene01", "terrain_"}));
    // The same file and ground with another prefix do make one plan, so it is the prefix and not
    // the layout that rules it out above.
    EXPECT_TRUE(planPlant(file, grid(2), {"scene01"}, records, {"scene01", "tree_"}));
}

// Written as it is made or held whole, a file edit writes the same file and backup.
TEST(Streamed, FileEditsWriteWhatTheyWouldHold) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("quillow-editplan-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "forest.an8").string();
    // Binary mode keeps the CRLF pairs as they are, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before the edits read them.
    std::ofstream(path, std::ios::binary) << withCrLf(kSampleFile);
    const RecordSet records = RecordSet::parse(manyRecords(3000));
    // The writers hold their output in memory and the file on disk stays as it was, so both rounds
    // start from the same bytes and both expect backup number 1.
    for (const bool keep : {true, false}) {
        testing::MemoryFileWriter inserted;
        const SceneEdit edit = insertIntoFile(path, manyRecords(3000), {"scene01"}, inserted,
                                              BackupMode::Numbered, {}, {}, keep);
        // Without keep the caller gets the edit's counts but no bytes; the written file is then
        // the place to look for them.
        EXPECT_EQ(edit.bytes.empty(), !keep);
        testing::MemoryFileWriter planted;
        plantIntoFile(path, grid(60), {"scene01"}, records, {"scene01"}, planted,
                      BackupMode::Numbered, {}, {}, keep);
        const std::string grounded =
            addTerrain(An8Document::parse(withCrLf(kSampleFile)), grid(60), {"scene01"}).bytes;
        // Indexing the map yields an empty string for a path that was not written, so a missing
        // write fails the comparison.
        EXPECT_EQ(planted.files[path],
                  insertRecords(An8Document::parse(grounded), records, {"scene01"}).bytes);
        EXPECT_EQ(
            inserted.files[path],
            insertRecords(An8Document::parse(withCrLf(kSampleFile)), records, {"scene01"}).bytes);
        EXPECT_EQ(inserted.files[path + ".~1~"], withCrLf(kSampleFile));
        EXPECT_EQ(planted.files[path + ".~1~"], withCrLf(kSampleFile));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quillow::scene
