// SPDX-License-Identifier: MIT
// The one way the program writes a file: the windows' saves, the command line's outputs and
// edits, scene inserts and terrain, and the height-map image all go through AtomicFile.
//   path -> the file at the end of its links -> checks (a regular file or none, writable,
//   one name) -> an unnamed temporary file in the same folder -> the bytes -> fsync -> the
//   temporary file takes the target's name in one rename.
#pragma once

#include "core/failure.h"
#include "core/filewriter.h"

#include <string>
#include <string_view>

namespace quillow {

// "The file "<path>" could not be saved: <reason>.", with the reason kept for callers that
// say it in their own words.
class NotSavedError : public IoError {
  public:
    NotSavedError(const std::string& path, std::string reason);
    const std::string& reason() const { return mReason; }

  private:
    std::string mReason;
};

// A file that appears whole or not at all. A link (or a chain of them) is followed, so that
// the file it leads to is written and the link stays; a dangling link creates its target.
// Only a regular file is replaced: a folder, a FIFO, a device or a socket is refused, as is
// a file that is not writable (also for root: no write bit at all), and a file with several
// hard links, which a new file in its place would part from the others. The new file keeps
// the old one's permissions, and its owner and group where the user may set them. Until
// commit() the old file is untouched; a failure, or destruction before commit(), leaves
// nothing behind.
class AtomicFile {
  public:
    // Checks the target and opens the temporary file; NotSavedError naming `path`.
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // NotSavedError when the bytes cannot be written (a full disk, a size limit).
    void write(std::string_view bytes);
    // Puts the bytes on disk and gives them the target's name.
    void commit();

    // The file at the end of the path's links, which commit() replaces.
    const std::string& target() const { return mTarget; }

  private:
    [[noreturn]] void fail(const std::string& reason);
    [[noreturn]] void failWith(int error);
    void discard() noexcept;

    std::string mPath;    // as given, for messages
    std::string mTarget;  // after the links
    std::string mFolder;
    std::string mName;       // the target's name in mFolder
    std::string mTemporary;  // a named temporary file's path, while one exists
    int mFd = -1;
    int mPendingSlot = -1;  // where a signal finds mTemporary
    bool mUnnamed = false;  // opened with O_TMPFILE
    bool mExisted = false;
};

// Writes through AtomicFile.
class AtomicFileWriter : public FileWriter {
  public:
    void writeFile(const std::string& path, std::string_view bytes) override;
    // Each piece written as it comes: the whole is never held.
    void writeFileFrom(const std::string& path,
                       const std::function<void(const Sink&)>& source) override;
};

// Where a save of `path` would replace a file: true unless the path (through its links)
// names something other than a regular file or a folder, such as a FIFO or a device, which a
// stream writes into as it is.
bool namesAStream(const std::string& path);

// Removes the named temporary files of the saves in progress. Safe in a signal handler: the
// command line's handler for Ctrl+C calls it before the program ends.
void removeTemporaryFilesNow() noexcept;

}  // namespace quillow
