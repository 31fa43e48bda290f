// SPDX-License-Identifier: MIT
#include "core/fileinput.h"

#include "core/failure.h"
#include "core/parallel/threadcount.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillow {
namespace {

namespace fs = std::filesystem;

class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quillow-fileinput-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        mPath = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
        return *this / name;
    }

  private:
    std::string mPath;
};

// What is no regular file is answered at once, before a byte is read: a FIFO without a
// writer and an endless device would otherwise block or read until memory runs out.
TEST(ReadInputFile, ReadsARegularFileAndRefusesTheRestAtOnce) {
    const Folder folder;
    const std::string file = folder.write("scene.an8", "scene { }\n");
    const InputFile read = readInputFile(file, "The scene");
    EXPECT_EQ(read.bytes, "scene { }\n");
    EXPECT_EQ(read.stamp.size, 10);
    ::symlink("scene.an8", (folder / "link").c_str());
    EXPECT_EQ(readInputFile(folder / "link", "The scene").bytes, "scene { }\n");

    ::mkfifo((folder / "pipe").c_str(), 0644);
    fs::create_directory(folder / "sub");
    struct Row {
        std::string path;
        std::string reason;
    };
    std::vector<Row> rows = {
        {folder / "pipe", "it is a named pipe (FIFO), not a regular file"},
        {folder / "sub", "it is a folder"},
        {folder / "missing", "No such file or directory"},
    };
    // /dev/zero's node, made here: no test touches the system's own.
    if (::geteuid() == 0 && ::mknod((folder / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        rows.push_back({folder / "zero", "it is a character device, not a regular file"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_THROW_MSG(readInputFile(row.path, "The scene"), IoError,
                         "The scene cannot be read: " + row.reason + ".");
    }
}

// A large file is read in parts on several threads: every byte in its place, whatever the
// threads, and from the start also through a descriptor already read from; and compared
// with what was read the same way.
TEST(ReadInputFile, ReadsAndComparesALargeFileWholeOnAnyNumberOfThreads) {
    const Folder folder;
    std::string bytes((std::size_t{29} << 20) + 12345, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string file = folder.write("large.an8", bytes);
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const ScopedThreadLimit limit(threads);
        const InputFile read = readInputFile(file, "The scene");
        EXPECT_EQ(read.bytes.size(), bytes.size());
        EXPECT_TRUE(read.bytes == bytes);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char first[100];
        ASSERT_EQ(::read(fd, first, sizeof first), 100);
        EXPECT_TRUE(readOpenFile(fd, "The scene").bytes == bytes);
        ::close(fd);
        // Compared in parts too: a byte told apart anywhere, at the edge of a part or past
        // the last whole one.
        EXPECT_TRUE(fileStillHolds(file, -1, read.stamp, bytes));
        for (const std::size_t at : {std::size_t{0}, (std::size_t{8} << 20) - 1,
                                     std::size_t{17} << 20, bytes.size() - 1}) {
            SCOPED_TRACE(at);
            std::string other = bytes;
            other[at] = static_cast<char>(other[at] ^ 1);
            EXPECT_FALSE(fileStillHolds(file, -1, read.stamp, other));
        }
    }
}

// A change is told by the file's identity, size and time, and where those stay the same, by
// its bytes.
TEST(FileStillHolds, TellsEveryKindOfChange) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool holds;
    } rows[] = {
        {"unchanged", [](const std::string&) {}, true},
        {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; },
         false},
        {"rewritten at the same size and time",
         [](const std::string& p) {
             struct stat before {};
             ::stat(p.c_str(), &before);
             std::ofstream(p, std::ios::binary | std::ios::trunc) << "scene { X }\n";
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), times, 0);
         },
         false},
        {"replaced by another file of the same bytes",
         [](const std::string& p) {
             std::ofstream(p + ".new", std::ios::binary) << "scene { }\n";
             std::rename((p + ".new").c_str(), p.c_str());
         },
         false},
        {"removed", [](const std::string& p) { std::remove(p.c_str()); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Folder folder;
        const std::string path = folder.write("scene.an8", "scene { }\n");
        const InputFile read = readInputFile(path, "The scene");
        row.change(path);
        EXPECT_EQ(fileStillHolds(path, -1, read.stamp, read.bytes), row.holds);
    }
}

TEST(SameFile, IsTheSameDeviceAndInodeThroughLinks) {
    const Folder folder;
    const std::string a = folder.write("a", "x");
    const std::string b = folder.write("b", "x");
    ::symlink("a", (folder / "link").c_str());
    ::link(a.c_str(), (folder / "hard").c_str());
    EXPECT_TRUE(sameFile(a, a));
    EXPECT_TRUE(sameFile(a, folder / "link"));
    EXPECT_TRUE(sameFile(folder / "hard", a));
    EXPECT_FALSE(sameFile(a, b));
    EXPECT_FALSE(sameFile(a, folder / "missing"));
}

}  // namespace
}  // namespace quillow
