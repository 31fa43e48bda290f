// SPDX-License-Identifier: MIT
#include "scene/scenefiles.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "scene/syntaxerror.h"
#include "support/expectfailure.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

namespace quillow::scene {
namespace {

namespace fs = std::filesystem;

// Writes real files, failing for the paths listed.
class DiskWriter : public FileWriter {
  public:
    std::set<std::string> failing;
    void writeFile(const std::string& path, std::string_view bytes) override {
        // The check comes before the stream is opened, since opening it for writing would already
        // empty the file.
        if (failing.count(path)) throw IoError("Cannot write " + path + ": disk full.");
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // as soon as the call returns.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

class SceneFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own name is part of the folder's, so tests of this suite running side by side
        // do not meet in one folder.
        dir = fs::temp_directory_path() /
              ("quillow-scenefiles-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same seed could hold backups, which would
        // change what these tests find.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // This runs after a failed assertion too, so the folder goes in that case as well.
    void TearDown() override { fs::remove_all(dir); }
    // Writes the bytes under the test's folder and returns the full path. A file of that name is
    // overwritten, which lets a loop start over from known contents.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string contents(const std::string& path) { return readFile(path); }

    fs::path dir;
};

TEST_F(SceneFilesTest, KeepsTheFirstStateBesideTheFileOnlyOnce) {
    const std::string path = file("forest.an8", "first");
    DiskWriter writer;
    // No mode is given, and the backup that results is the .bak beside the file.
    SceneFiles files(writer);
    EXPECT_FALSE(SceneFiles::backedUp(path));
    files.replace(path, readFile(path), "second");
    EXPECT_TRUE(SceneFiles::backedUp(path));
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(contents(path + ".bak"), "first");
    // A second window's store shares what was backed up.
    SceneFiles other(writer);
    // The .bak would hold "second" if this store knew nothing of the first one's backup. What has
    // been backed up is kept per path and outlives the single store.
    other.replace(path, readFile(path), "third");
    EXPECT_EQ(contents(path), "third");
    EXPECT_EQ(contents(path + ".bak"), "first");
}

// Numbered backups go one past the highest number there, whatever else lies beside the file.
TEST_F(SceneFilesTest, NumberedBackupsCountOnFromTheHighest) {
    const std::string path = file("forest.an8", "first");
    // Of these names only .~2~ counts. A number with a leading zero does not, or the next would be
    // 8, nor do letters, an empty number, a name without the dot or the backup of another file.
    for (const char* other : {"forest.an8.~x~", "forest.an8.~07~", "forest.an8.~~", "forest.an8~3~",
                              "other.an8.~9~", "forest.an8.~2~"})
        file(other, "");
    EXPECT_EQ(SceneFiles::nextNumberedBackup(path), path + ".~3~");
    DiskWriter writer;
    SceneFiles files(writer, BackupMode::Numbered);
    files.replace(path, readFile(path), "second");
    // Numbered backups are made at each replacement, unlike the .bak: the second one keeps
    // "second" under the next number.
    files.replace(path, readFile(path), "third");
    EXPECT_EQ(contents(path + ".~3~"), "first");
    EXPECT_EQ(contents(path + ".~4~"), "second");
    EXPECT_EQ(contents(path), "third");
    EXPECT_FALSE(fs::exists(path + ".bak"));
    // With this mode the old contents are not kept under any name.
    SceneFiles none(writer, BackupMode::None);
    none.replace(path, readFile(path), "fourth");
    EXPECT_EQ(contents(path), "fourth");
    EXPECT_FALSE(fs::exists(path + ".~5~"));
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

// An insert taken out again leaves the file byte for byte as it was, in its own line ends.
TEST_F(SceneFilesTest, RemoveFromFileUndoesAnInsert) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        // The length is traced because the line end itself would not be readable in a message.
        SCOPED_TRACE(lineEnd.size());
        std::string scene =
            "object { \"fir\"\n}\nscene { \"s\"\n  objectelement { \"mine\" \"fir\"\n"
            "    loc { (1 0 2) }\n  }\n}\n";
        // The search goes on after the inserted line end. Moving by one byte would find the line
        // feed of the new CRLF again and never finish.
        for (std::size_t at = scene.find('\n'); at != std::string::npos;
             at = scene.find('\n', at + lineEnd.size()))
            scene.replace(at, 1, lineEnd);
        const std::string path = file("forest.an8", scene);
        DiskWriter writer;
        // The records call themselves eobject0 and eobject1, but the request's prefix renames them
        // with "tree". That is the prefix the removal below has to use.
        insertIntoFile(
            path,
            " objectelement { \"eobject0\" \"fir\"    loc { ( 1 0  2 ) }  scale {  1 }  } "
            " objectelement { \"eobject1\" \"fir\"    loc { ( 3 0  4 ) }  } ",
            InsertRequest{"s", "tree", false}, writer, BackupMode::None);
        // Without this check an insert that did nothing would pass as one undone.
        EXPECT_NE(contents(path), scene);
        const SceneEdit edit = removeFromFile(path, "s", "tree", writer, BackupMode::None);
        EXPECT_EQ(edit.removed, 2u);
        EXPECT_EQ(contents(path), scene);
        // With nothing left to remove the call fails instead of reporting a count of 0.
        EXPECT_THROW_MSG(removeFromFile(path, "s", "tree", writer, BackupMode::None), IndexError,
                         "Scene \"s\" holds no element named \"tree\" and digits; nothing to "
                         "remove.");
    }
}

TEST_F(SceneFilesTest, AFailedWriteLeavesTheFileAndNoBackup) {
    const std::string path = file("forest.an8", "first");
    DiskWriter writer;
    writer.failing.insert(path);
    SceneFiles files(writer);
    // The backup's path is not listed as failing, so it is the file's own write that fails, and no
    // backup may remain from the attempt.
    EXPECT_THROW(files.replace(path, "first", "second"), IoError);
    EXPECT_EQ(contents(path), "first");
    EXPECT_FALSE(fs::exists(path + ".bak"));
    // The path must not count as backed up either, or a later replacement that succeeds would keep
    // no first state.
    EXPECT_FALSE(SceneFiles::backedUp(path));

    // Nor is the file touched when its backup cannot be written.
    writer.failing = {path + ".bak"};
    // The assignment above dropped the file's own path from the list, so the file could be written
    // now. It stays as it was because the failed backup ends the replacement.
    EXPECT_THROW(files.replace(path, "first", "second"), IoError);
    EXPECT_EQ(contents(path), "first");
}

// Through the program's own writer the backup is the replaced file itself, for every mode
// that keeps one; an earlier .bak gives way to it, an earlier numbered one stays, and a
// failed write leaves them.
TEST_F(SceneFilesTest, TheProgramsWriterKeepsTheOldFileAsTheBackup) {
    // In the simple row the earlier backup has the very name the new one takes. In the numbered
    // row .~1~ is there already, so the new one becomes .~2~.
    const struct {
        const char* name;
        BackupMode mode;
        const char* earlier;  // a backup of an earlier start
        const char* backup;
    } rows[] = {
        {"simple", BackupMode::Simple, "forest.an8.bak", "forest.an8.bak"},
        {"numbered", BackupMode::Numbered, "forest.an8.~1~", "forest.an8.~2~"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows use the same file names, so the second must not find the backups of the first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = file("forest.an8", "first");
        const std::string backup = (dir / row.backup).string();
        const std::string earlier = file(row.earlier, "earlier");
        AtomicFileWriter writer;
        SceneFiles files(writer, row.mode);
        // A file that cannot be saved leaves the earlier backup as it was.
        fs::permissions(path, fs::perms::owner_read);
        // The folder still allows new files, so the refusal has to come from the file's own
        // permissions.
        EXPECT_THROW(files.replace(path, "first", "second"), IoError);
        EXPECT_EQ(contents(earlier), "earlier");
        // In the simple row the backup's path exists as the earlier file; in the numbered row .~2~
        // must not have been made.
        EXPECT_EQ(fs::exists(backup), earlier == backup);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        // The inode is noted before the replacement, to tell afterwards which path holds the old
        // file.
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        files.replace(path, "first", "second");
        EXPECT_EQ(contents(path), "second");
        EXPECT_EQ(contents(backup), "first");
        struct stat kept {};
        struct stat now {};
        ASSERT_EQ(::stat(backup.c_str(), &kept), 0);
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // The same inode shows that the backup is the old file under a new name and not a copy;
        // the path itself then leads to a new file.
        EXPECT_EQ(kept.st_ino, old.st_ino);
        EXPECT_NE(now.st_ino, old.st_ino);
        // A single link means that the old file is not still reachable under some further name.
        EXPECT_EQ(kept.st_nlink, 1u);
        if (earlier != backup) EXPECT_EQ(contents(earlier), "earlier");
    }
}

// The edits as the command line makes them: whole, or nothing written and no .bak.
TEST_F(SceneFilesTest, InsertIntoFileWritesTheFileAndItsBackupOrNothing) {
    const std::string original = "scene { \"s\"\n}\n";
    const std::string path = file("forest.an8", original);
    DiskWriter writer;
    // The spacing is uneven on purpose: the insert writes the values in the scene's own layout, as
    // the expected bytes below show.
    const std::string records =
        " objectelement { \"eobject0\" \"oak\"    loc { ( 1 0  2 ) }  scale {  1 }  } ";
    EXPECT_EQ(objectNames(file("objects.an8", "object { \"a\" } object { name { \"b\" } }")),
              (std::vector<std::string>{"a", "b"}));

    // The failures come in turn from the records, the scene's name, the file's syntax and the
    // write. After all of them the file is unchanged and has no backup.
    EXPECT_THROW(insertIntoFile(path, "objectelement {", {"s"}, writer), SyntaxError);
    EXPECT_THROW(insertIntoFile(path, records, {"t"}, writer), IndexError);
    const std::string broken = file("broken.an8", "scene { \"s\"\n");
    EXPECT_THROW(insertIntoFile(broken, records, {"s"}, writer), SyntaxError);
    writer.failing.insert(path);
    EXPECT_THROW(insertIntoFile(path, records, {"s"}, writer), IoError);
    EXPECT_EQ(contents(path), original);
    EXPECT_FALSE(fs::exists(path + ".bak"));
    EXPECT_FALSE(fs::exists(broken + ".bak"));

    writer.failing.clear();
    // The call that failed above now succeeds, so the failures left nothing behind that stands in
    // its way.
    const SceneEdit edit = insertIntoFile(path, records, {"s"}, writer);
    EXPECT_EQ(edit.inserted, 1u);
    EXPECT_EQ(contents(path),
              "scene { \"s\"\n  objectelement { \"eobject0\" \"oak\"\n"
              "    loc { (1 0 2) }\n    scale { 1 }\n  }\n}\n");
    EXPECT_EQ(contents(path + ".bak"), original);
    const TerrainGrid grid = surfaceTerrain(AltitudeSurface::None, 0, 0, 2, 2, 1);
    // This is a second edit through a separate call, and still the .bak keeps the state before the
    // first one.
    addTerrainToFile(path, grid, {"s"}, writer);
    // The file held a scene and no objects, so the ground's is the one object listed.
    EXPECT_EQ(objectNames(path), (std::vector<std::string>{"terrain"}));
    EXPECT_EQ(contents(path + ".bak"), original);
}

TEST_F(SceneFilesTest, ReadingNamesThePathAndTheReason) {
    const std::string missing = (dir / "none.an8").string();
    EXPECT_THROW_MSG(readFile(missing), IoError,
                     "Cannot read the scene file \"" + missing + "\": No such file or directory.");
    EXPECT_THROW_MSG(readFile(dir.string()), IoError,
                     "Cannot read the scene file \"" + dir.string() + "\": it is a folder.");
    // The length is given because the text holds a zero byte, at which a plain C string would end;
    // the five bytes are a, zero, b, CR and LF.
    const std::string bytes("a\0b\r\n", 5);
    EXPECT_EQ(readFile(file("x.an8", bytes)), bytes);
}

// Of several files open in a session or a script, the message says which one is faulty.
TEST_F(SceneFilesTest, SyntaxErrorsNameTheFile) {
    // The quote opening the string follows two spaces, the word version, a space, the brace and
    // another space: 12 characters, hence column 13.
    const std::string path = file("forest.an8", "header {\n  version { \"1\n}\n");
    const std::string expected = "The scene file \"" + path +
                                 "\" at line 2, column 13: the string that begins here is not "
                                 "closed with \" before the end of its line.";
    EXPECT_THROW_MSG(readDocument(path), SyntaxError, expected);
    EXPECT_THROW_MSG(objectNames(path), SyntaxError, expected);
    DiskWriter writer;
    // The records here are well-formed, so the error is the file's, and it reads the same from all
    // three calls.
    EXPECT_THROW_MSG(insertIntoFile(path, " objectelement { \"e0\" \"t\" loc { (0 0 0) } } ",
                                    InsertRequest{"s"}, writer),
                     SyntaxError, expected);
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

}  // namespace
}  // namespace quillow::scene
