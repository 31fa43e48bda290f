// SPDX-License-Identifier: MIT
#include "core/atomicfile.h"

#include "core/failure.h"
#include "support/expectfailure.h"
#include "ui/filesizelimit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillow {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeOld(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(out) << path;
    out << bytes;
}

// A folder of the test's own, removed with what is in it.
class TemporaryDir {
  public:
    TemporaryDir() {
        std::string pattern = (fs::temp_directory_path() / "quillow-atomicfile-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        mPath = pattern;
    }
    ~TemporaryDir() {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& path() const { return mPath; }
    std::string filePath(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

// Every name in `folder`, hidden ones too, sorted.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST(AtomicFileWriter, WritesTheBytesUnchangedAtAUtf8Path) {
    TemporaryDir dir;
    const std::string path = dir.filePath("\xC3\xA9rable.txt");  // érable.txt
    const std::string bytes = "\"a\xC3\xA9\"\r\n\"\"\r\n";
    AtomicFileWriter writer;
    writer.writeFile(path, bytes);
    EXPECT_EQ(contents(path), bytes);
    writer.writeFile(path, "");
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(entriesOf(dir.path()), Names{"\xC3\xA9rable.txt"});
}

TEST(AtomicFileWriter, FailureNamesThePathAndLeavesNoTrace) {
    TemporaryDir dir;
    const std::string path = dir.filePath("no/such/folder.txt");
    AtomicFileWriter writer;
    EXPECT_THROW_MSG(writer.writeFile(path, "x"), IoError,
                     "The file " + quoteForMessage(path, kShownPathCharacters) +
                         " could not be saved: No such file or directory.");
    EXPECT_TRUE(entriesOf(dir.path()).empty());
}

TEST(AtomicFileWriter, ShortWriteKeepsTheOldFileWhole) {
    TemporaryDir dir;
    const std::string path = dir.filePath("scene.txt");
    writeOld(path, "\"old\"\r\n");
    AtomicFileWriter writer;
    for (const std::size_t size : {std::size_t{1000}, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        const testing::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        EXPECT_THROW_MSG(writer.writeFile(path, std::string(size, 'x')), IoError,
                         "The file " + quoteForMessage(path, kShownPathCharacters) +
                             " could not be saved: File too large.");
        EXPECT_EQ(contents(path), "\"old\"\r\n");
        EXPECT_EQ(entriesOf(dir.path()), Names{"scene.txt"});
    }
}

// A link, a chain of them, and one that leads nowhere yet: the file at the end is written
// (created for the dangling one), with its permissions; every link stays a link.
struct LinkRow {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // name -> where it leads
    // ("" for the target's absolute path); the first is saved to
    bool targetExists;
};

class LinkRows : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinkRows, TheFileAtTheEndIsWrittenAndTheLinksStay) {
    TemporaryDir dir;
    fs::create_directory(dir.filePath("real"));
    const std::string target = dir.filePath("real/scene.txt");
    if (GetParam().targetExists) {
        writeOld(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    }
    for (const auto& [name, to] : GetParam().links) {
        const std::string where = *to != '\0' ? std::string(to) : target;  // "": absolute
        ASSERT_EQ(::symlink(where.c_str(), dir.filePath(name).c_str()), 0);
    }
    AtomicFileWriter writer;
    writer.writeFile(dir.filePath(GetParam().links.front().first), "new");
    EXPECT_EQ(contents(target), "new");
    struct stat status {};
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    if (GetParam().targetExists) {
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
    for (const auto& [name, to] : GetParam().links)
        EXPECT_TRUE(fs::is_symlink(dir.filePath(name))) << name;
    EXPECT_EQ(entriesOf(dir.filePath("real")), Names{"scene.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkRows,
    ::testing::Values(LinkRow{"OneLink", {{"link.txt", "real/scene.txt"}}, true},
                      LinkRow{"AChainOfLinks",
                              {{"first.txt", "second.txt"},
                               {"second.txt", "third.txt"},
                               {"third.txt", "real/../real/scene.txt"}},
                              true},
                      LinkRow{"AnAbsoluteLink", {{"link.txt", ""}}, true},
                      LinkRow{"ADanglingLink", {{"link.txt", "real/scene.txt"}}, false},
                      LinkRow{"ADanglingChain",
                              {{"first.txt", "second.txt"}, {"second.txt", "real/scene.txt"}},
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that keeps the old file as a backup: the old file itself under the backup's name
// where a hard link can be made and is sound, else a copy of the bytes given; either way the
// backup holds the old bytes, is not the new file, and no temporary name is left.
struct BackupRow {
    const char* name;
    // Makes the scene ("old") and gives {path to save at, backup path}; "" skips the row.
    std::function<std::pair<std::string, std::string>(const TemporaryDir& dir)> setUp;
    bool byLink;
    // Done between the start of the save and its commit.
    std::function<void(const std::string& target)> meanwhile = {};
};

void PrintTo(const BackupRow& row, std::ostream* out) { *out << row.name; }

struct Inode {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Inode&) const = default;
};

Inode inodeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {status.st_dev, status.st_ino};
}

bool holdsNoTemporary(const std::string& folder) {
    const Names names = entriesOf(folder);
    return std::none_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find(".quillow-") != std::string::npos;
    });
}

class BackupRows : public ::testing::TestWithParam<BackupRow> {};

TEST_P(BackupRows, TheBackupHoldsTheOldBytesAndIsNotTheNewFile) {
    TemporaryDir dir;
    const auto [path, backup] = GetParam().setUp(dir);
    if (path.empty()) GTEST_SKIP() << "no second file system to keep a backup on";
    const std::string target = fs::canonical(path).string();
    const Inode old = inodeOf(target);
    const bool wasLink = fs::is_symlink(path);
    {
        AtomicFile file(path, backup, "old");
        file.write("new");
        if (GetParam().meanwhile) GetParam().meanwhile(target);
        file.commit();
        EXPECT_EQ(file.keptByLink(), GetParam().byLink);
    }
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(contents(backup), "old");
    EXPECT_NE(inodeOf(backup), inodeOf(path));
    EXPECT_EQ(inodeOf(backup) == old, GetParam().byLink);
    EXPECT_EQ(fs::is_symlink(path), wasLink);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
    EXPECT_TRUE(holdsNoTemporary(fs::path(target).parent_path().string()));
    EXPECT_TRUE(holdsNoTemporary(fs::path(backup).parent_path().string()));
    if (!backup.starts_with(dir.path())) fs::remove(backup);
}

// Another file system for a backup: /dev/shm is memory where /tmp is a disk, and not where
// it is one too.
std::string otherFileSystemFolder(const TemporaryDir& dir) {
    std::error_code error;
    if (!fs::is_directory("/dev/shm", error) ||
        inodeOf("/dev/shm").device == inodeOf(dir.path()).device)
        return {};
    return "/dev/shm";
}

std::pair<std::string, std::string> plainScene(const TemporaryDir& dir, const char* backup) {
    writeOld(dir.filePath("scene.an8"), "old");
    return {dir.filePath("scene.an8"), dir.filePath(backup)};
}

INSTANTIATE_TEST_SUITE_P(
    Backups, BackupRows,
    ::testing::Values(
        BackupRow{"APlainFile",
                  [](const TemporaryDir& dir) { return plainScene(dir, "scene.an8.bak"); }, true},
        BackupRow{"ANumberedName",
                  [](const TemporaryDir& dir) { return plainScene(dir, "scene.an8.~1~"); }, true},
        BackupRow{"AnEarlierBackupReplaced",
                  [](const TemporaryDir& dir) {
                      writeOld(dir.filePath("scene.an8.bak"), "older");
                      return plainScene(dir, "scene.an8.bak");
                  },
                  true},
        // The backup goes beside the link, named after it; the file at its end is replaced.
        BackupRow{"AFileThroughALink",
                  [](const TemporaryDir& dir) {
                      fs::create_directory(dir.filePath("real"));
                      writeOld(dir.filePath("real/scene.an8"), "old");
                      fs::create_symlink("real/scene.an8", dir.filePath("link.an8"));
                      return std::pair{dir.filePath("link.an8"), dir.filePath("link.an8.bak")};
                  },
                  true},
        // A backup that is a link itself is saved at the link's end, as any save is.
        BackupRow{"ABackupThroughALink",
                  [](const TemporaryDir& dir) {
                      fs::create_directory(dir.filePath("kept"));
                      fs::create_symlink("kept/scene.an8", dir.filePath("scene.an8.bak"));
                      plainScene(dir, "");
                      return std::pair{dir.filePath("scene.an8"), dir.filePath("scene.an8.bak")};
                  },
                  true},
        BackupRow{"ABackupOnAnotherFileSystem",
                  [](const TemporaryDir& dir) -> std::pair<std::string, std::string> {
                      const std::string other = otherFileSystemFolder(dir);
                      if (other.empty()) return {};
                      plainScene(dir, "");
                      return {dir.filePath("scene.an8"),
                              other + "/" + fs::path(dir.path()).filename().string() + ".bak"};
                  },
                  false},
        // Replaced by another file of the same bytes after the start: its bytes were not
        // the ones read, so they are not trusted.
        BackupRow{"AFileReplacedMeanwhile",
                  [](const TemporaryDir& dir) { return plainScene(dir, "scene.an8.bak"); }, false,
                  [](const std::string& target) {
                      writeOld(target + ".other", "old");
                      fs::rename(target + ".other", target);
                  }},
        BackupRow{"AFileChangedInPlaceMeanwhile",
                  [](const TemporaryDir& dir) { return plainScene(dir, "scene.an8.bak"); }, false,
                  [](const std::string& target) { writeOld(target, "changed"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second name of the file is refused as in any save, and no backup is made.
TEST(AtomicFile, AHardLinkedFileGetsNoBackup) {
    TemporaryDir dir;
    const std::string path = dir.filePath("scene.an8");
    writeOld(path, "old");
    AtomicFile file(path, dir.filePath("scene.an8.bak"), "old");
    file.write("new");
    fs::create_hard_link(path, dir.filePath("other.an8"));
    EXPECT_THROW_MSG(file.commit(), IoError,
                     "The file " + quoteForMessage(path, kShownPathCharacters) +
                         " could not be saved: it has 2 names (hard links), and a new file in "
                         "its place would part them.");
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(entriesOf(dir.path()), (Names{"other.an8", "scene.an8"}));
}

// A backup that may not be replaced stops the save before anything is written.
TEST(AtomicFile, AReadOnlyBackupStopsTheSave) {
    TemporaryDir dir;
    const std::string path = dir.filePath("scene.an8");
    const std::string backup = dir.filePath("scene.an8.bak");
    writeOld(path, "old");
    writeOld(backup, "older");
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);
    EXPECT_THROW_MSG(AtomicFile(path, backup, "old"), IoError,
                     "The file " + quoteForMessage(backup, kShownPathCharacters) +
                         " could not be saved: Existing file " + backup + " is not writable.");
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(contents(backup), "older");
    EXPECT_EQ(entriesOf(dir.path()), (Names{"scene.an8", "scene.an8.bak"}));
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    TemporaryDir dir;
    const std::string path = dir.filePath("scene.txt");
    writeOld(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(path.c_str(), 04640), 0);
    AtomicFileWriter().writeFile(path, "new");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 04640u);
    EXPECT_EQ(contents(path), "new");
}

// A save killed after its file got a name, before that name replaced the old file, leaves
// the whole new file beside the old one. The next save into that folder removes it, also one
// another file's save left; a save in progress (its file locked) and the user's own files
// stay.
TEST(AtomicFileWriter, TheNextSaveRemovesWhatAKilledSaveLeft) {
    TemporaryDir dir;
    for (const char* name : {".scene.txt.quillow-Ab12Cd", ".scene.txt.quillow-InUse1",
                             ".other.txt.quillow-Ab12Cd", "scene.txt.Ab12Cd", ".quillow-Ab12Cd"})
        writeOld(dir.filePath(name), "\"left\"\r\n");
    const int inUse =
        ::open(dir.filePath(".scene.txt.quillow-InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX | LOCK_NB), 0);
    AtomicFileWriter writer;
    writer.writeFile(dir.filePath("scene.txt"), "new");
    ::close(inUse);
    EXPECT_EQ(contents(dir.filePath("scene.txt")), "new");
    EXPECT_EQ(entriesOf(dir.path()), (Names{".quillow-Ab12Cd", ".scene.txt.quillow-InUse1",
                                            "scene.txt", "scene.txt.Ab12Cd"}));
}

// Streamed: nothing is at the name until commit(), and a file given up leaves nothing.
TEST(AtomicFile, TheNameAppearsOnlyAtCommit) {
    TemporaryDir dir;
    const std::string path = dir.filePath("out.txt");
    {
        AtomicFile file(path);
        file.write("given up");
    }
    EXPECT_TRUE(entriesOf(dir.path()).empty());
    AtomicFile file(path);
    file.write("one ");
    file.write("two");
    EXPECT_TRUE(entriesOf(dir.path()).empty());
    file.commit();
    EXPECT_EQ(contents(path), "one two");
    EXPECT_EQ(entriesOf(dir.path()), Names{"out.txt"});
}

// ---- Saves that cannot succeed ----

// A file system mounted for one test, as root only; unmounted when the test ends.
class ScopedMount {
  public:
    // A tmpfs of `size` ("64k") at `target`.
    static std::unique_ptr<ScopedMount> tmpfs(const std::string& target, const char* size) {
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) return nullptr;
        return std::unique_ptr<ScopedMount>(new ScopedMount(target));
    }
    // `source` again at `target`, read-only.
    static std::unique_ptr<ScopedMount> readOnlyBind(const std::string& source,
                                                     const std::string& target) {
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
        auto mounted = std::unique_ptr<ScopedMount>(new ScopedMount(target));
        if (::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
            0)
            return nullptr;
        return mounted;
    }
    ~ScopedMount() { ::umount2(mTarget.c_str(), MNT_DETACH); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

  private:
    explicit ScopedMount(std::string target) : mTarget(std::move(target)) {}
    std::string mTarget;
};

// One folder with a file in it that no failed save may touch.
struct SaveScene {
    TemporaryDir dir;
    std::string folder;                               // where the old file lies
    std::string old = "\" objectelement { } \"\r\n";  // its bytes
    std::string reason;                               // when not the row's own
    std::vector<std::unique_ptr<ScopedMount>> mounts;
    std::unique_ptr<testing::FileSizeLimit> sizeLimit;
    std::string skipped;  // why the row cannot be set up here
    std::string special;  // a FIFO, a device node or a second name that must stay as it is

    std::string oldFile() const { return folder + "/scene.txt"; }
    void placeOld(const std::string& in) {
        folder = in;
        fs::create_directories(in);
        writeOld(oldFile(), old);
    }
    Names entries() const { return entriesOf(folder); }
};

struct FailedSaveRow {
    const char* name;
    // Prepares `scene` and gives the path to save at.
    std::function<std::string(SaveScene& scene)> setUp;
    const char* reason;
    std::size_t bytes = 100;
};

void PrintTo(const FailedSaveRow& row, std::ostream* out) { *out << row.name; }

class FailedSaveRows : public ::testing::TestWithParam<FailedSaveRow> {};

TEST_P(FailedSaveRows, NameThePathAndReasonAndLeaveTheOldFile) {
    SaveScene scene;
    scene.placeOld(scene.dir.path());
    const std::string path = GetParam().setUp(scene);
    if (!scene.skipped.empty()) GTEST_SKIP() << scene.skipped;
    ASSERT_EQ(contents(scene.oldFile()), scene.old);
    const Names entriesBefore = scene.entries();
    struct stat specialBefore {};
    if (!scene.special.empty()) {
        ASSERT_EQ(::lstat(scene.special.c_str(), &specialBefore), 0);
    }
    const std::string reason = scene.reason.empty() ? GetParam().reason : scene.reason;

    AtomicFileWriter writer;
    EXPECT_THROW_MSG(writer.writeFile(path, std::string(GetParam().bytes, 'x')), IoError,
                     "The file " + quoteForMessage(path, kShownPathCharacters) +
                         " could not be saved: " + reason + ".");
    scene.sizeLimit.reset();
    if (!scene.special.empty()) {
        struct stat status {};
        ASSERT_EQ(::lstat(scene.special.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode, specialBefore.st_mode);
        EXPECT_EQ(status.st_ino, specialBefore.st_ino);
    }
    EXPECT_EQ(contents(scene.oldFile()), scene.old);
    EXPECT_EQ(scene.entries(), entriesBefore);
}

const bool kRoot = ::geteuid() == 0;

std::string makeFifo(SaveScene& s) {
    s.special = s.folder + "/pipe";
    ::mkfifo(s.special.c_str(), 0644);
    return s.special;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FailedSaveRows,
    ::testing::Values(
        FailedSaveRow{"IsAFolder", [](SaveScene& s) { return s.folder; },
                      "Filename refers to a directory"},
        FailedSaveRow{"EndsInASlash", [](SaveScene& s) { return s.folder + "/"; },
                      "Filename refers to a directory"},
        FailedSaveRow{"IsAFifo", makeFifo, "it is a named pipe (FIFO), not a regular file"},
        FailedSaveRow{"IsASymlinkToAFifo",
                      [](SaveScene& s) {
                          makeFifo(s);
                          ::symlink("pipe", (s.folder + "/link").c_str());
                          return s.folder + "/link";
                      },
                      "it is a named pipe (FIFO), not a regular file"},
        FailedSaveRow{"IsAChainOfLinksToAFifo",
                      [](SaveScene& s) {
                          makeFifo(s);
                          ::symlink("pipe", (s.folder + "/second").c_str());
                          ::symlink("second", (s.folder + "/first").c_str());
                          return s.folder + "/first";
                      },
                      "it is a named pipe (FIFO), not a regular file"},
        FailedSaveRow{"IsALinkToItself",
                      [](SaveScene& s) {
                          ::symlink("loop", (s.folder + "/loop").c_str());
                          return s.folder + "/loop";
                      },
                      "Too many levels of symbolic links"},
        // The node of /dev/null, made where no other test can suffer from its loss.
        FailedSaveRow{"IsACharacterDevice",
                      [](SaveScene& s) {
                          s.special = s.folder + "/null";
                          if (!kRoot ||
                              ::mknod(s.special.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                              s.skipped = "no device node can be made here";
                              s.special.clear();
                          }
                          return s.folder + "/null";
                      },
                      "it is a character device, not a regular file"},
        FailedSaveRow{"InAMissingFolder",
                      [](SaveScene& s) { return s.folder + "/missing/scene.txt"; },
                      "No such file or directory"},
        // A file made read-only on purpose is refused, by root too.
        FailedSaveRow{"IsReadOnly",
                      [](SaveScene& s) {
                          ::chmod(s.oldFile().c_str(), 0444);
                          s.reason = "Existing file " + s.oldFile() + " is not writable";
                          return s.oldFile();
                      },
                      ""},
        // A new file in its place would leave the other name with the old bytes.
        FailedSaveRow{"HasTwoHardLinks",
                      [](SaveScene& s) {
                          s.special = s.folder + "/other-name.txt";
                          ::link(s.oldFile().c_str(), s.special.c_str());
                          return s.oldFile();
                      },
                      "it has 2 names (hard links), and a new file in its place would part them"},
        // Root passes every permission check; a read-only mount refuses root too.
        FailedSaveRow{"WithoutPermission",
                      [](SaveScene& s) {
                          const std::string locked = s.folder + "/locked";
                          if (!kRoot) {
                              s.placeOld(locked);
                              ::chmod(locked.c_str(), 0555);
                              return locked + "/scene.txt";
                          }
                          fs::create_directory(locked);
                          auto mount = ScopedMount::readOnlyBind(s.folder, locked);
                          if (!mount) s.skipped = "no read-only bind mount, though root";
                          s.mounts.push_back(std::move(mount));
                          s.folder = locked;  // the same old file, seen through the mount
                          s.reason = "Existing file " + locked + "/scene.txt is not writable";
                          return locked + "/scene.txt";
                      },
                      "Permission denied"},
        FailedSaveRow{"WithALineBreak",
                      [](SaveScene& s) { return s.folder + "/scene.txt\nother.txt"; },
                      "the path holds a line break"},
        FailedSaveRow{"WithACarriageReturn", [](SaveScene& s) { return s.folder + "/scene.txt\r"; },
                      "the path holds a line break"},
        FailedSaveRow{
            "WithANul",
            [](SaveScene& s) { return s.folder + "/scene.txt" + std::string(1, '\0') + "x"; },
            "the path holds a control character"},
        FailedSaveRow{"VeryLongName",
                      [](SaveScene& s) { return s.folder + "/" + std::string(5000, 'a'); },
                      "File name too long"},
        FailedSaveRow{"VeryLongPath",
                      [](SaveScene& s) {
                          std::string path = s.folder;
                          while (path.size() < 5000) path += "/" + std::string(99, 'd');
                          return path + "/scene.txt";
                      },
                      "File name too long"},
        // A 64 KB file system as root; elsewhere a file size limit does the same to the write.
        FailedSaveRow{"OnAFullDisk",
                      [](SaveScene& s) {
                          const std::string small = s.folder + "/small";
                          fs::create_directory(small);
                          auto mount = kRoot ? ScopedMount::tmpfs(small, "64k") : nullptr;
                          s.placeOld(small);
                          if (mount) {
                              s.mounts.push_back(std::move(mount));
                          } else {
                              s.sizeLimit = std::make_unique<testing::FileSizeLimit>(64 * 1024);
                              s.reason = "File too large";
                          }
                          return small + "/scene.txt";
                      },
                      "No space left on device", 200 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamesAStream, IsTrueForWhatIsWrittenIntoAsItIs) {
    TemporaryDir dir;
    writeOld(dir.filePath("file.txt"), "x");
    ::mkfifo(dir.filePath("pipe").c_str(), 0644);
    ::symlink("pipe", dir.filePath("link").c_str());
    EXPECT_TRUE(namesAStream(dir.filePath("pipe")));
    EXPECT_TRUE(namesAStream(dir.filePath("link")));
    EXPECT_FALSE(namesAStream(dir.filePath("file.txt")));
    EXPECT_FALSE(namesAStream(dir.filePath("missing.txt")));
    EXPECT_FALSE(namesAStream(dir.path()));
}

}  // namespace
}  // namespace quillow
