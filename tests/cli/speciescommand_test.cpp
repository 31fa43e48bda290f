// SPDX-License-Identifier: MIT
#include "clitest.h"
#include "species/speciestable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

using testing::readFile;
using testing::runQuillow;
using testing::TemporaryFolder;
using testing::writeFile;

TEST(SpeciesCommand, WritesARowForEveryObjectButTheTerrain) {
    TemporaryFolder folder;
    // The terrain stands between the two others, so leaving it out must not end the list or leave
    // an empty row.
    writeFile(folder / "forest.an8",
              "header {\n  version { \"1.00\" }\n}\nobject { \"fir\"\n}\nobject { \"terrain\"\n}\n"
              "object { \"oak\"\n}\nscene { \"scene01\"\n}\n");
    const auto result = runQuillow({"species", "--from-scene", (folder / "forest.an8").string(),
                                    "-o", (folder / "forest.json").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const SpeciesTable table = readSpeciesTable(readFile(folder / "forest.json"), "forest.json");
    // Asserted, since the rows are indexed next. They keep the order of the objects in the file,
    // and each starts with the weight 1.
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].name, "fir");
    EXPECT_EQ(table.rows[1].name, "oak");
    EXPECT_EQ(table.rows[1].weight, 1);
}

TEST(SpeciesCommand, AFileWithoutObjectsWritesNothing) {
    TemporaryFolder folder;
    writeFile(folder / "bare.an8", "object { \"terrain\"\n}\nscene { \"scene01\"\n}\n");
    const auto result = runQuillow({"species", "--from-scene", (folder / "bare.an8").string(), "-o",
                                    (folder / "t.json").string()});
    // With the terrain left out no row remains. That is refused with status 2, and no table
    // without rows is written.
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, ::testing::HasSubstr("has no object to make a species of."));
    EXPECT_FALSE(std::filesystem::exists(folder / "t.json"));
}

TEST(SpeciesCommand, AFieldRunTakesItsKindsFromTheTable) {
    TemporaryFolder folder;
    // The row for oak gives no weight, and its scale has the larger number first; the run accepts
    // both.
    writeFile(folder / "t.json",
              R"({"version": 1, "species": [{"name": "fir", "weight": 3, "radius": 2},)"
              R"( {"name": "oak", "scale": [4, 1]}]})");
    const auto result = runQuillow({"field", "--records", "400", "--seed", "7", "--species",
                                    (folder / "t.json").string(), "--format", "lines"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The 400 records end at eobject399. That this one is a fir depends on seed 7 and on the order
    // of the random draws, so a change to either can turn it into an oak.
    EXPECT_THAT(result.out, ::testing::HasSubstr("objectelement { \"eobject399\" \"fir\""));
    EXPECT_THAT(result.out, ::testing::HasSubstr("\"oak\""));
    // The same command run again has to give the same bytes, as the seed fixes the choice of kind
    // too.
    EXPECT_EQ(runQuillow({"field", "--records", "400", "--seed", "7", "--species",
                          (folder / "t.json").string(), "--format", "lines"})
                  .out,
              result.out);
}

TEST(SpeciesCommand, ABadTableOrFlagRunsNothing) {
    TemporaryFolder folder;
    // The key is misspelt on purpose. An unknown key stops the run instead of being passed over,
    // which would leave fir with a weight nobody asked for.
    writeFile(folder / "t.json", R"({"version": 1, "species": [{"name": "fir", "wieght": 3}]})");
    const std::string table = (folder / "t.json").string();
    const auto bad = runQuillow({"field", "--species", table});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // Rows are counted from 1 in the message, which also gives the row's name and the key.
    EXPECT_THAT(bad.err, ::testing::HasSubstr("row 1 (\"fir\"), \"wieght\": is not a key"));
    const auto both = runQuillow({"field", "--species", table, "--name", "oak"});
    EXPECT_EQ(both.status, 2);
    // The table is still the faulty one, yet the message is about the flags: the clash between
    // them is reported ahead of anything in the table.
    EXPECT_EQ(both.err, "quillow: Give either --species or --name and --multiple, not both.\n");
}

}  // namespace
}  // namespace quillow
