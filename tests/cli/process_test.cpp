// SPDX-License-Identifier: MIT
// The real program in a shell: no display, a reader that stops early, an interrupt.
#include "clitest.h"
#include "support/goldentexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillow {
namespace {

using ::testing::IsEmpty;
using testing::runShell;
using testing::TemporaryFolder;

// Runs the built program as a separate process, so that exit statuses, signals and both output
// streams are those a shell user gets. Three tests go through runShell in a fresh temporary folder
// and compare status, output and error text. The last forks and executes the program directly,
// because it needs the child's process id to send it a signal and to read how it ended.
const std::string kProgram = QUILLOW_PROGRAM;

TEST(Program, RunsWithoutADisplay) {
    TemporaryFolder folder;
    const auto result = runShell(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + kProgram + "' field --trees 2",
        folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_EQ(result.out, testing::golden::kFlatDefaultCountOf2);
}

TEST(Program, AReaderThatStopsEarlyEndsItQuietly) {
    TemporaryFolder folder;
    // The program's own status, as a program ended by SIGPIPE would give it.
    const auto result = runShell("'" + kProgram +
                                     "' field --records 100000000 | head -c 100; "
                                     "exit ${PIPESTATUS[0]}",
                                 folder);
    // 128 + 13, the shell's status for a process ended by SIGPIPE. PIPESTATUS[0] supplies it; the
    // pipeline's own status would be that of head.
    EXPECT_EQ(result.status, 141);
    EXPECT_EQ(result.out.size(), 100u);
    EXPECT_EQ(result.out.substr(0, 30), " objectelement { \"eobject0\" \"o");
    EXPECT_THAT(result.err, IsEmpty());
}

TEST(Program, AFullDiskOnStandardOutputIsStatus1WithTheReason) {
    TemporaryFolder folder;
    // The full device's node, made in the test's own folder, as only root may.
    const auto full = (folder / "full").string();
    if (::geteuid() != 0 || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "only root makes device nodes";
    const auto result =
        runShell("'" + kProgram + "' field --records 100000 > '" + full + "'", folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "quillow: The standard output could not be written: No space left on device.\n");
}

// Whether `pid` has a file open in `folder`: its unnamed temporary file shows as
// "<folder>/#<number> (deleted)".
bool writesInto(pid_t pid, const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const auto target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.rfind(folder.string() + "/", 0) == 0) return true;
    }
    return false;
}

// A run writing a large file, ended by `signal` once it writes: no file of it is left,
// neither the target nor a temporary one.
void endAWritingRun(int signal, const TemporaryFolder& folder) {
    const auto target = folder / "forest.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(kProgram.c_str(), "quillow", "field", "--records", "2000000000", "-o", target.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    bool writing = false;
    for (int i = 0; i < 2000 && !writing; ++i) {
        writing = writesInto(child, folder.path()) || !folder.files().empty();
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(writing);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
}

TEST(Program, AnInterruptLeavesNoFileBehind) {
    TemporaryFolder folder;
    endAWritingRun(SIGINT, folder);
    EXPECT_THAT(folder.files(), IsEmpty());
}

// Killed outright, nothing can run: the unnamed temporary file goes with the process.
TEST(Program, AKilledRunLeavesNoFileBehind) {
    TemporaryFolder folder;
    endAWritingRun(SIGKILL, folder);
    EXPECT_THAT(folder.files(), IsEmpty());
}

// Where a killed write left a named temporary file (a file system without unnamed ones),
// the next write into that folder removes it.
TEST(Program, TheNextWriteRemovesWhatAKilledOneLeft) {
    TemporaryFolder folder;
    testing::writeFile(folder / ".forest.txt.quillow-Ab12Cd", std::string(1000, 'x'));
    const auto result = runShell(
        "'" + kProgram + "' field --trees 2 -o '" + (folder / "forest.txt").string() + "'", folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.files(), std::vector<std::string>{"forest.txt"});
    EXPECT_EQ(testing::readFile(folder / "forest.txt"), testing::golden::kFlatDefaultCountOf2);
}

}  // namespace
}  // namespace quillow
