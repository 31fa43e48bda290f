// SPDX-License-Identifier: MIT
// The one way the program writes a file: the windows' saves, the command line's outputs and
// edits, scene inserts and terrain, and the height-map image all go through AtomicFile.
//   path -> the file at the end of its links -> checks (a regular file or none, writable,
//   one name) -> an unnamed temporary file in the same folder -> the bytes -> fsync -> the
//   temporary file takes the target's name in one rename.
#pragma once

#include "core/failure.h"
#include "core/filewriter.h"

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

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
    // The same, and commit() keeps what the file held, `oldBytes` (read at commit()), at `backup`
    // (through its links, checked first as a save of `backup` is) once the new bytes are on disk,
    // just before they take the name. The replaced file itself takes the backup's name by a hard
    // link, so that no byte is copied, where that is sound: the same file system, a file
    // with one name, still the file that was there at the start; else `oldBytes` are saved
    // there. NotSavedError naming `backup` or `path`.
    AtomicFile(const std::string& path, const std::string& backup, std::string_view oldBytes);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // NotSavedError when the bytes cannot be written (a full disk, a size limit).
    void write(std::string_view bytes);
    // Puts the bytes on disk and gives them the target's name.
    void commit();

    // The file at the end of the path's links, which commit() replaces.
    const std::string& target() const { return mTarget; }
    // After commit() with a backup: whether the backup is the replaced file itself.
    bool keptByLink() const { return mKeptByLink; }

  private:
    void open();
    [[noreturn]] void fail(const std::string& reason);
    [[noreturn]] void failWith(int error);
    void discard() noexcept;
    void keepOld(const struct stat* now);
    bool linkOld(const struct stat& now, const AtomicFile& backup);
    void dropBackup() noexcept;

    std::string mPath;    // as given, for messages
    std::string mTarget;  // after the links
    std::string mFolder;
    std::string mName;       // the target's name in mFolder
    std::string mTemporary;  // a named temporary file's path, while one exists
    int mFd = -1;
    int mPendingSlot = -1;  // where a signal finds mTemporary
    bool mUnnamed = false;  // opened with O_TMPFILE
    bool mExisted = false;
    // What the file was when it was checked, to link only that one as its backup.
    dev_t mOldDevice = 0;
    ino_t mOldInode = 0;
    off_t mOldSize = 0;
    struct timespec mOldModified {};
    std::unique_ptr<AtomicFile> mBackup;  // the backup's own save, for a copy
    std::string_view mOldBytes;
    std::string mBackupPath;  // the backup made, until the file has its name
    bool mKeptByLink = false;
};

// Writes through AtomicFile, the pieces as they come.
class AtomicFileWriter : public FileWriter {
  public:
    void writeFile(const std::string& path, std::string_view bytes) override;
    void writeFileInPieces(const std::string& path, const Pieces& pieces) override;
    void replaceFileKeeping(const std::string& path, const Pieces& pieces,
                            const std::string& backup, std::string_view old) override;
};

// Writes every byte to `fd`, across short writes and interrupted ones; 0, or the errno of
// the failure.
int writeAll(int fd, std::string_view bytes);

// Where a save of `path` would replace a file: true unless the path (through its links)
// names something other than a regular file or a folder, such as a FIFO or a device, which a
// stream writes into as it is.
bool namesAStream(const std::string& path);

// Removes the named temporary files of the saves in progress. Safe in a signal handler: the
// command line's handler for Ctrl+C calls it before the program ends.
void removeTemporaryFilesNow() noexcept;

}  // namespace quillow
