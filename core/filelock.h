// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillow {

// The lock Quillow's edits of a file hold from reading it to replacing it, so that two edits
// of one file run one after the other and neither is lost. A POSIX record lock on the file
// (fcntl), as editors and version-control tools take: it names the process that holds it,
// and the system ends it with that process. Locks of one process do not exclude each other.
class FileLock {
  public:
    // Called once, with "<what> is being written by process N; waiting until it is done.",
    // before a lock another holds is waited for.
    using WaitNote = std::function<void(const std::string& message)>;

    // Locks the file at `path` (through links). Without `onWait`, IoError "<what> is being
    // written by process N; try again once it is done." when another holds it; with it,
    // waits. A file that cannot be opened for writing, or is no regular file, is not locked
    // (fd() is -1): reading or writing it then fails with its own message.
    FileLock(const std::string& path, std::string_view what, const WaitNote& onWait = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The locked file, open for reading and writing; -1 when none is locked.
    int fd() const { return mFd; }

  private:
    int mFd = -1;
};

}  // namespace quillow
