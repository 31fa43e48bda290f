// SPDX-License-Identifier: MIT
// Every writer of the command line against links, pipes, devices, read-only and hard-linked
// files and its own inputs; inputs that are no regular file; two edits of one file at once.
#include "clitest.h"
#include "support/goldentexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillow {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readFile;
using testing::runQuillow;
using ::testing::StartsWith;
using testing::TemporaryFolder;
using testing::writeFile;

using Args = std::vector<std::string>;

// A small scene whose one scene block is named "scene01", the name passed to --scene by the
// commands that edit a file. Tests that expect a refusal compare the file with this text byte for
// byte, so a rewrite that kept the meaning but changed the spacing would fail too.
const std::string kScene =
    "header {\n  version { \"1.00\" }\n}\n"
    "object { \"object01\"\n}\n"
    "scene { \"scene01\"\n  frames { 120 }\n}\n";

// Taken from the effective user, since that is what decides whether mknod may make a device node.
const bool kRoot = ::geteuid() == 0;

// One writer of the command line: the arguments that write `path`, and what it then holds.
struct Writer {
    const char* name;
    // Takes the folder as well as the path because "insert" needs a second input file, which it
    // gets from records(folder).
    std::function<Args(const std::string& path, const TemporaryFolder& folder)> args;
    // Judges the bytes found at the end of the links or read out of the FIFO. The device test
    // can't use it, as what goes into a null device can't be read back.
    std::function<bool(const std::string& bytes)> wrote;
    // Also selects the expected message when the path is a FIFO or device: an editing writer
    // already fails at reading, the others at saving.
    bool edits;   // reads the file first: it must exist and be a regular file
    bool stream;  // writes into a FIFO or a device as it is
};

std::string records(const TemporaryFolder& folder) {
    // The run file is made on the first call for a folder and reused after that. Tests that list
    // the folder call this before taking the list, or the file made while building the "insert"
    // arguments would count as a change. Two trees give two records, hence the names ending in 0
    // and 1 after an insert.
    const auto path = (folder / "run.txt").string();
    if (!fs::exists(path)) writeFile(path, runQuillow({"field", "--trees", "2"}).out);
    return path;
}

const Writer kWriters[] = {
    {"field -o",
     [](const std::string& p, const TemporaryFolder&) {
         // Two flat trees give output that is fully known, so the check below compares all of it
         // and not just a part.
         return Args{"field", "--trees", "2", "-o", p};
     },
     [](const std::string& b) { return b == testing::golden::kFlatDefaultCountOf2; }, false, true},
    {"terrain -o",
     [](const std::string& p, const TemporaryFolder&) {
         return Args{"terrain", "--resolution", "2", "-o", p};
     },
     [](const std::string& b) { return b.find("\nv ") != std::string::npos; }, false, true},
    {"insert",
     [](const std::string& p, const TemporaryFolder& f) {
         return Args{"insert", p, records(f), "--scene", "scene01"};
     },
     [](const std::string& b) { return b.find("\"eobject0\"") != std::string::npos; }, true, false},
    {"terrain --into",
     [](const std::string& p, const TemporaryFolder&) {
         return Args{"terrain", "--resolution", "2", "--into", p, "--scene", "scene01"};
     },
     [](const std::string& b) { return b.find("object { \"terrain\"") != std::string::npos; }, true,
     false},
    {"heightmap -o",
     [](const std::string& p, const TemporaryFolder&) {
         // The check below looks for the PNG signature at position 0: rfind with a start of 0 can
         // match nowhere else. The escape \x89 ends before the P, as P is no hexadecimal digit.
         return Args{"heightmap", "--size", "3", "3", "-o", p};
     },
     [](const std::string& b) { return b.rfind("\x89PNG", 0) == 0; }, false, false},
};

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// What a writer says when it refuses `path` for `reason`.
std::string refusal(const Writer& writer, const std::string& path, const std::string& reason) {
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    if (writer.name == std::string("heightmap -o"))
        return "quillow: The height map cannot be written to " + quoted(path) + ": " + reason +
               ".\n";
    return "quillow: The file " + quoted(path) + " could not be saved: " + reason + ".\n";
}

// ---- Links: the file at the end is written, every link stays ----

struct LinkShape {
    const char* name;
    // Each pair is a link's name and the text it holds. A relative target is resolved from the
    // folder the link lies in, so the chain runs first.an8, second.an8, real/third.an8 and then
    // "scene.an8" inside real, which is real/scene.an8. All shapes end at that file.
    std::vector<std::pair<const char*, const char*>> links;  // the first is written to
    bool targetExists;
};

const LinkShape kLinkShapes[] = {
    {"a link", {{"link.an8", "real/scene.an8"}}, true},
    {"a chain of links",
     {{"first.an8", "second.an8"},
      {"second.an8", "real/third.an8"},
      {"real/third.an8", "scene.an8"}},
     true},
    {"a dangling link", {{"link.an8", "real/scene.an8"}}, false},
};

TEST(EveryWriter, WritesThroughLinksAndChainsOfLinksAndCreatesADanglingLinksFile) {
    for (const Writer& writer : kWriters) {
        for (const LinkShape& shape : kLinkShapes) {
            SCOPED_TRACE(std::string(writer.name) + " through " + shape.name);
            TemporaryFolder folder;
            records(folder);
            fs::create_directory(folder / "real");
            const auto target = (folder / "real" / "scene.an8").string();
            if (shape.targetExists) writeFile(target, kScene);
            // Links may be made before what they point to exists, so the order of the pairs
            // matters just for which name the writer is given.
            for (const auto& [name, to] : shape.links) fs::create_symlink(to, folder / name);
            const auto given = (folder / shape.links.front().first).string();
            const auto result = runQuillow(writer.args(given, folder));
            // An editing writer needs content to start from, so a dangling link is an error for
            // it. The message names the link as given, not the missing target, and the target must
            // not appear as a side effect.
            if (!shape.targetExists && writer.edits) {
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, "quillow: Cannot read the scene file " + quoted(given) +
                                          ": No such file or directory.\n");
                EXPECT_FALSE(fs::exists(target));
            } else {
                // Stops the whole test on failure, remaining writers and shapes included, because
                // the target may not exist to be read below.
                ASSERT_EQ(result.status, 0) << result.err;
                EXPECT_TRUE(writer.wrote(readFile(target)));
                // symlink_status doesn't follow links, so this holds just when the target itself
                // is a regular file.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            }
            // A writer that renamed a new file over the name it was given would turn that link
            // into a regular file and leave the target with its old bytes.
            for (const auto& [name, to] : shape.links)
                EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
            // Catches a hidden temporary file left behind at any depth, in the folder of the link
            // or in that of the target.
            for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
}

// ---- FIFOs and devices: written into as streams by the record commands, else refused ----

TEST(EveryWriter, WritesIntoAFifoAsItIsOrRefusesIt) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TemporaryFolder folder;
        records(folder);
        const auto pipe = (folder / "pipe").string();
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        // Both ends held here, so that a writer opens it at once and its bytes wait in it.
        const int ends = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(ends, 0);
        const auto result = runQuillow(writer.args(pipe, folder));
        // 65536 bytes is the default capacity of a Linux pipe, so one read can take everything
        // waiting in it.
        std::string got(1 << 16, '\0');
        // This process holds a write end too, so an empty pipe gives no end of file and a blocking
        // read would wait forever. With O_NONBLOCK the read returns -1 instead, and the next line
        // turns that into an empty string.
        const ssize_t n = ::read(ends, got.data(), got.size());
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(ends);
        // Fails if a writer put a regular file in the pipe's place, even when it reported success.
        EXPECT_TRUE(fs::is_fifo(pipe));
        if (writer.stream) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(writer.wrote(got));
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(got, "");
            const std::string reason = "it is a named pipe (FIFO), not a regular file";
            EXPECT_EQ(result.err, writer.edits ? "quillow: Cannot read the scene file " +
                                                     quoted(pipe) + ": " + reason + ".\n"
                                               : refusal(writer, pipe, reason));
        }
    }
}

// The node of /dev/null, made by the test in its own folder, as only root may.
TEST(EveryWriter, WritesIntoADeviceAsItIsOrRefusesIt) {
    if (!kRoot) GTEST_SKIP() << "only root makes device nodes";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TemporaryFolder folder;
        records(folder);
        const auto node = (folder / "null").string();
        // The mode is filtered by the umask, which doesn't matter here as the test runs as root.
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        const auto result = runQuillow(writer.args(node, folder));
        EXPECT_TRUE(fs::is_character_file(node));
        // Success and an unchanged node are all that can be checked for a stream writer; the
        // refused ones must also give the exact reason.
        if (writer.stream) {
            EXPECT_EQ(result.status, 0) << result.err;
        } else {
            EXPECT_EQ(result.status, 1);
            const std::string reason = "it is a character device, not a regular file";
            EXPECT_EQ(result.err, writer.edits ? "quillow: Cannot read the scene file " +
                                                     quoted(node) + ": " + reason + ".\n"
                                               : refusal(writer, node, reason));
        }
    }
}

// ---- Files that must not be replaced ----

struct KeptFile {
    const char* name;
    // Makes the file at `path` so; the reason a writer gives.
    std::function<std::string(const std::string& path)> setUp;
};

const KeptFile kKeptFiles[] = {
    // Read-only on purpose: refused also when root could write it.
    {"read-only",
     [](const std::string& path) {
         // permissions replaces the whole mode by default, so the file ends as 0444 and the owner
         // loses the write bit as well.
         fs::permissions(path,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         // This reason holds the path without quotes, while refusal() puts the quoted path in
         // front of it, so the full message names the file twice.
         return "Existing file " + path + " is not writable";
     }},
    // A new file in its place would leave the other name with the old bytes.
    {"hard-linked",
     [](const std::string& path) {
         // The link count goes from 1 to 2, which is the number in the reason. The second name
         // lies in the same folder and so shows up in the list of files.
         fs::create_hard_link(path, path + ".other");
         return std::string(
             "it has 2 names (hard links), and a new file in its place would "
             "part them");
     }},
};

TEST(EveryWriter, RefusesReadOnlyAndHardLinkedFilesAndLeavesThem) {
    for (const Writer& writer : kWriters) {
        for (const KeptFile& kept : kKeptFiles) {
            SCOPED_TRACE(std::string(writer.name) + " on a " + kept.name + " file");
            TemporaryFolder folder;
            records(folder);
            const auto path = (folder / "scene.an8").string();
            writeFile(path, kScene);
            // Must come after the file is written, as it changes that file, and before the list is
            // taken, as it may add a name.
            const std::string reason = kept.setUp(path);
            const auto before = folder.files();
            const auto result = runQuillow(writer.args(path, folder));
            EXPECT_EQ(result.status, 1);
            // Editing writers give the saving message here as well: the file is regular and
            // readable, so they get past reading and fail when they would replace it.
            EXPECT_EQ(result.err, refusal(writer, path, reason));
            EXPECT_EQ(readFile(path), kScene);
            // The same list before and after means that no temporary file stayed and no name was
            // lost.
            EXPECT_EQ(folder.files(), before);
        }
    }
}

// ---- A command's output over its own input ----

TEST(OutputOverInput, IsRefusedAndTheInputKept) {
    TemporaryFolder folder;
    const auto scene = (folder / "s.an8").string();
    const auto png = (folder / "g.png").string();
    writeFile(scene, kScene);
    // The image has to be a valid height map, so that the commands below have no other reason to
    // refuse it.
    ASSERT_EQ(runQuillow({"heightmap", "--size", "3", "3", "-o", png}).status, 0);
    const std::string image = readFile(png);
    // Gives the scene a second path. Comparing path strings would miss that the two are one file;
    // the second row expects the match to be found through the link.
    fs::create_symlink("s.an8", folder / "link.an8");
    const struct {
        Args args;
        // The path as typed after -o, which the message repeats even when it is a link.
        std::string output;
        // How the message refers to the input: the placeholder of a positional argument or the
        // name of the option.
        const char* input;
    } rows[] = {
        {{"objects", scene, "-o", scene}, scene, "FILE.an8"},
        {{"objects", scene, "-o", (folder / "link.an8").string()},
         (folder / "link.an8").string(),
         "FILE.an8"},
        {{"map", "--heightmap", png, "--objects", "1", "--multiplier", "1", "-o", png},
         png,
         "--heightmap"},
        {{"dump", "--heightmap", png, "-o", png}, png, "--heightmap"},
        {{"terrain", "--heightmap", png, "--multiplier", "1", "-o", png}, png, "--heightmap"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " -o " + row.output);
        const auto result = runQuillow(row.args);
        // Status 2 sets this apart from the refusals elsewhere in these tests, which give 1: here
        // the arguments conflict with each other.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "quillow: \"-o\": " + quoted(row.output) +
                                  " is the file the command reads as " + row.input +
                                  "; write to another file.\n");
        // The rows share both inputs, so both are checked after each row; damage is then reported
        // under the row that caused it.
        EXPECT_EQ(readFile(scene), kScene);
        EXPECT_EQ(readFile(png), image);
    }
}

// ---- Inputs that are no regular file are answered at once ----

TEST(Inputs, AFifoOrADeviceIsRefusedAtOnce) {
    TemporaryFolder folder;
    const auto scene = (folder / "s.an8").string();
    writeFile(scene, kScene);
    const auto pipe = (folder / "pipe").string();
    // Nobody opens the other end of this pipe. A program that opened it for reading in the
    // ordinary blocking way would hang, and the test with it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string fifo = "it is a named pipe (FIFO), not a regular file";
    struct Row {
        Args args;
        // The message without the leading "quillow: " and the newline, which the loop adds.
        std::string err;
    };
    // "insert" appears twice, with the pipe as the scene and as the run file. Both give the same
    // wording, so the quoted path alone tells which argument was refused.
    std::vector<Row> rows = {
        {{"objects", pipe}, "Cannot read the scene file " + quoted(pipe) + ": " + fifo + "."},
        {{"insert", pipe, records(folder), "--scene", "scene01"},
         "Cannot read the scene file " + quoted(pipe) + ": " + fifo + "."},
        {{"insert", scene, pipe, "--scene", "scene01"},
         "Cannot read the scene file " + quoted(pipe) + ": " + fifo + "."},
        {{"map", "--heightmap", pipe, "--objects", "1", "--multiplier", "1"},
         "The height map " + quoted(pipe) + " cannot be read: " + fifo + "."},
        {{"terrain", "--heightmap", pipe, "--multiplier", "1", "-o", "-"},
         "The height map " + quoted(pipe) + " cannot be read: " + fifo + "."},
    };
    // An endless device, made here as /dev/zero is made; only root may.
    const auto zero = (folder / "zero").string();
    // Even root can be denied mknod, for instance in a container, so a failure here just leaves
    // out the device rows instead of failing the test.
    if (kRoot && ::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        const std::string device = "it is a character device, not a regular file";
        rows.push_back({{"objects", zero},
                        "Cannot read the scene file " + quoted(zero) + ": " + device + "."});
        rows.push_back({{"dump", "--heightmap", zero},
                        "The height map " + quoted(zero) + " cannot be read: " + device + "."});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        const auto result = runQuillow(row.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "quillow: " + row.err + "\n");
        // Nothing may reach standard output before the refusal, also for the row that passes "-"
        // to -o.
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(readFile(scene), kScene);
}

// A link to the program's own standard input names a pipe here: it is refused, and the link
// stays what it was.
TEST(Inputs, ALinkToStandardInputThatIsAPipeIsRefusedAndStays) {
    TemporaryFolder folder;
    const auto link = folder / "link.an8";
    fs::create_symlink("/proc/self/fd/0", link);
    // /proc/self is resolved by the process that opens the link, so the program finds its own
    // standard input there, which the shell has made a pipe. A pipe without a name is reported in
    // the same words as a FIFO.
    const auto result =
        testing::runShell("echo x | '" + std::string(QUILLOW_PROGRAM) + "' insert '" +
                              link.string() + "' '" + records(folder) + "' --scene scene01",
                          folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillow: Cannot read the scene file " + quoted(link.string()) +
                              ": it is a named pipe (FIFO), not a regular file.\n");
    EXPECT_TRUE(fs::is_symlink(link));
    // The text of the link is compared too, so a link replaced by another one would be noticed.
    EXPECT_EQ(fs::read_symlink(link), "/proc/self/fd/0");
}

// ---- Two edits of one file at once ----

const std::string kProgram = QUILLOW_PROGRAM;

// Two inserts started while this test holds the file's lock both wait, say who holds it, and
// both land once it is let go.
TEST(ConcurrentInserts, BothLand) {
    TemporaryFolder folder;
    const auto scene = (folder / "s.an8").string();
    writeFile(scene, kScene);
    const auto run = records(folder);
    // Opened for writing as well because fcntl grants a write lock just on a descriptor that can
    // write.
    const int held = ::open(scene.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The braces set the start and length to zero. Counted from SEEK_SET, a length of zero covers
    // the whole file, however far it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_SETLK fails at once instead of waiting. The lock belongs to this process and isn't
    // inherited over fork, so the children started below do conflict with it.
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);

    struct Insert {
        pid_t pid;
        fs::path err;
    };
    std::vector<Insert> inserts;
    for (const char* prefix : {"first", "second"}) {
        // Lies beside the temporary folder, not in it, as the prefix is joined to the folder's
        // path with a hyphen. The test therefore removes these files itself at the end.
        const fs::path err = folder.path().string() + "-" + prefix + ".err";
        // Forked directly because runQuillow returns a finished command's result, while here both
        // commands must be running together.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
            const fs::path out = folder.path().string() + "-" + prefix + ".out";
            const int summary = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(summary, 1);
            // The argument list of execl is variadic, so its end needs a null of pointer type;
            // hence the cast.
            execl(kProgram.c_str(), "quillow", "insert", scene.c_str(), run.c_str(), "--scene",
                  "scene01", "--prefix", prefix, static_cast<char*>(nullptr));
            // Reached just when execl fails. _exit ends the copy of the test process without
            // running its exit handlers, and the parent sees 127 as a failed insert.
            _exit(127);
        }
        inserts.push_back({child, err});
    }
    // The process named is this test, which holds the lock, and not the other insert that is
    // waiting too.
    const std::string waiting = "quillow: The scene file " + quoted(scene) +
                                " is being written by process " + std::to_string(::getpid()) +
                                "; waiting until it is done.\n";
    for (const Insert& insert : inserts) {
        // Polls for at most 4000 times 5 ms, about 20 seconds for each insert. The whole text is
        // compared, so a message caught half written just leads to another round.
        for (int i = 0; i < 4000 && readFile(insert.err) != waiting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // EXPECT and not ASSERT, so that a wrong message still lets the test go on to release the
        // lock and collect both children.
        EXPECT_EQ(readFile(insert.err), waiting);
    }
    // Shows that neither insert wrote while waiting. POSIX drops a process's record locks on a
    // file when it closes any descriptor of that file, so reading the scene here can already end
    // the lock; such a read must not move above the loop.
    EXPECT_EQ(readFile(scene), kScene);
    ::close(held);
    for (const Insert& insert : inserts) {
        int status = 0;
        ASSERT_EQ(waitpid(insert.pid, &status, 0), insert.pid);
        // A child ended by a signal has no exit status, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(insert.err);
        fs::remove(insert.err);
        fs::path summary = insert.err;
        // replace_extension changes the path in place and returns it: a name ending in
        // "-first.err" becomes one ending in "-first.out".
        fs::remove(summary.replace_extension(".out"));
    }
    // Each insert adds two objects under its own prefix. If the second to get the lock worked from
    // a scene read before the first had saved, its write would drop the first one's pair, so all
    // four names are needed.
    const std::string both = readFile(scene);
    EXPECT_THAT(both, HasSubstr("\"first0\""));
    EXPECT_THAT(both, HasSubstr("\"first1\""));
    EXPECT_THAT(both, HasSubstr("\"second0\""));
    EXPECT_THAT(both, HasSubstr("\"second1\""));
}

}  // namespace
}  // namespace quillow
