// SPDX-License-Identifier: MIT
// The one way the program reads a file it is given (a scene, a records file, a height map,
// a recent file): only a regular file is read, so that a FIFO or a device is answered at
// once instead of blocking or reading without end, and only what fits in the memory free.
#pragma once

#include "core/failure.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillow {

// "<what> cannot be read: <reason>.", with the reason kept for callers that say it in their
// own words; `error` is the system's error number, 0 for none.
class UnreadableFileError : public IoError {
  public:
    UnreadableFileError(std::string_view what, std::string reason, int error);
    const std::string& reason() const { return mReason; }
    int error() const { return mError; }

  private:
    std::string mReason;
    int mError;
};

// "a named pipe (FIFO)", "a character device", ... for a file's st_mode.
const char* kindOfFile(unsigned int mode);

// Which file was read, and its size and time then: what tells a later change.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

struct InputFile {
    std::string bytes;
    FileStamp stamp;
};

// The regular file at `path` (through links), whole. UnreadableFileError when it cannot be
// opened or is no regular file (a folder: "it is a folder"); TooLargeError when it would not
// fit in the memory free. `what` names it in messages: `The scene file "a.an8"`.
InputFile readInputFile(const std::string& path, std::string_view what);
// The same from a descriptor open on it, read from its start.
InputFile readOpenFile(int fd, std::string_view what);

// A stream (standard input) to its end: IoError "<what> could not be read: <reason>.", or
// TooLargeError when it would not fit in the memory free.
std::string readStream(int fd, std::string_view what);

// Whether the file at `path` is still the one stamped, and holds exactly `bytes`. Read through
// `fd` when it is open on that file (closing another descriptor would end a lock on it).
bool fileStillHolds(const std::string& path, int fd, const FileStamp& stamp,
                    std::string_view bytes);

// Whether both paths name one existing file (the same device and inode, through links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace quillow
