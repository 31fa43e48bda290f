// SPDX-License-Identifier: MIT
#include "core/atomicfile.h"

#include "core/fileinput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillow {
namespace {

// ---- Named temporary files a signal must remove ----

// A fixed table, so that the signal handler reads it without a lock or an allocation.
struct PendingFile {
    std::atomic<int> state{0};  // 0 free, 1 being filled in, 2 a path to remove
    char path[4096];
};
PendingFile gPending[16];

int notePending(const std::string& path) {
    if (path.size() >= sizeof gPending[0].path) return -1;
    for (int i = 0; i < static_cast<int>(std::size(gPending)); ++i) {
        int expected = 0;
        if (!gPending[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(gPending[i].path, path.c_str(), path.size() + 1);
        gPending[i].state.store(2);
        return i;
    }
    return -1;
}

void forgetPending(int slot) {
    if (slot >= 0) gPending[slot].state.store(0);
}

// Keeps Ctrl+C, a hang-up and a terminate out while a named file is made and noted, so that
// the handler sees every such file from the moment it exists.
class EndingSignalsBlocked {
  public:
    EndingSignalsBlocked() {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &ending, &mOld);
    }
    ~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &mOld, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

  private:
    sigset_t mOld;
};

// ---- Paths ----

// A line break in a path is a pasted line's end, not part of a name the user meant, and the
// system would cut a path at a NUL and write to another file.
std::string controlCharacterIn(const std::string& path) {
    for (const char c : path)
        if (c == '\n' || c == '\r') return "the path holds a line break";
    for (const char c : path) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f) return "the path holds a control character";
    }
    return {};
}

constexpr const char* kFolderReason = "Filename refers to a directory";

// A link is followed to the file it names, so that the save replaces that file and the link
// stays; the file need not exist yet. 0 or an errno.
int followLinks(const std::string& path, std::string& result) {
    result = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(result.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        std::string target(static_cast<std::size_t>(status.st_size) + 256, '\0');
        const ssize_t length = ::readlink(result.c_str(), target.data(), target.size());
        if (length < 0) return errno;
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() == '/') {
            result = target;
        } else {
            const std::size_t slash = result.rfind('/');
            result = slash == std::string::npos ? target : result.substr(0, slash + 1) + target;
        }
    }
    return ELOOP;
}

// Only a regular file with one name may be replaced: a renamed file put over a pipe or a
// device node would take its place for every program that uses it, and one put over a
// hard-linked file would leave the other names with the old bytes.
std::string unreplaceable(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return kFolderReason;
    if (!S_ISREG(status.st_mode))
        return std::string("it is ") + kindOfFile(status.st_mode) + ", not a regular file";
    if (status.st_nlink > 1)
        return "it has " + std::to_string(status.st_nlink) +
               " names (hard links), and a new file in its place would part them";
    return {};
}

// ---- Temporary files ----

// A named temporary file is ".<name>.quillow-" and six letters, locked while its save runs;
// one with no lock was left by a save that was killed.
constexpr std::string_view kTemporaryMark = ".quillow-";
constexpr std::size_t kSuffixLength = 6;

bool isTemporary(std::string_view entry) {
    const std::size_t tail = kTemporaryMark.size() + kSuffixLength;
    return entry.size() > 1 + tail && entry.front() == '.' &&
           entry.substr(entry.size() - tail, kTemporaryMark.size()) == kTemporaryMark;
}

std::string temporaryName(const std::string& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string result = "." + name + std::string(kTemporaryMark);
    for (std::size_t i = 0; i < kSuffixLength; ++i) result += kLetters[pick(generator)];
    return result;
}

// Every save's leftovers in the folder, not only those of the file saved now.
void removeLeftovers(const std::string& folderPath) {
    DIR* folder = ::opendir(folderPath.c_str());
    if (folder == nullptr) return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!isTemporary(entry->d_name)) continue;
        const int fd = ::openat(folderFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Gives the open file `fd` the name `to`; 0 or an errno (EEXIST when the name is taken).
int linkOpenFile(int fd, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without /proc; this form needs the right to read any file, which root has.
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

}  // namespace

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kMostPerWrite));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

NotSavedError::NotSavedError(const std::string& path, std::string reason)
    : IoError("The file " + quoteForMessage(path, kShownPathCharacters) +
              " could not be saved: " + reason + "."),
      mReason(std::move(reason)) {}

AtomicFile::AtomicFile(const std::string& path) : mPath(path) { open(); }

AtomicFile::AtomicFile(const std::string& path, const std::string& backup,
                       std::string_view oldBytes)
    : mPath(path), mOldBytes(oldBytes) {
    // The backup's faults first, as when it was saved before the file.
    mBackup = std::make_unique<AtomicFile>(backup);
    open();
}

void AtomicFile::open() {
    const std::string& path = mPath;
    // Cancel at a path prompt gives the empty text.
    if (path.empty()) throw NotSavedError(path, "no path was given");
    if (const std::string reason = controlCharacterIn(path); !reason.empty())
        throw NotSavedError(path, reason);
    if (const int error = followLinks(path, mTarget); error != 0) failWith(error);
    const std::size_t slash = mTarget.rfind('/');
    mFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : mTarget.substr(0, slash);
    mName = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
    if (mName.empty()) fail(kFolderReason);

    struct stat status {};
    mExisted = ::stat(mTarget.c_str(), &status) == 0;
    if (!mExisted && errno != ENOENT) failWith(errno);
    if (mExisted) {
        if (const std::string reason = unreplaceable(status); !reason.empty()) fail(reason);
        mOldDevice = status.st_dev;
        mOldInode = status.st_ino;
        mOldSize = status.st_size;
        mOldModified = status.st_mtim;
        // Root may write any file; one without a write bit was made read-only on purpose.
        if (::access(mTarget.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0)
            fail("Existing file " + mTarget + " is not writable");
    }

    removeLeftovers(mFolder);
    // A new file gets the mode the umask gives; a replacing one no one else may read until
    // it has the old file's owner and mode.
    const mode_t mode = mExisted ? 0600 : 0666;
    {
        const EndingSignalsBlocked blocked;
        mFd = ::open(mFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        mUnnamed = mFd >= 0;
        if (mFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            for (int attempt = 0; attempt < 100 && mFd < 0; ++attempt) {
                const std::string named = inFolder(mFolder, temporaryName(mName));
                mFd = ::open(named.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                             mode);
                if (mFd < 0) {
                    if (errno != EEXIST) break;
                    continue;
                }
                // Another save cleaning the folder may have taken the file before its lock.
                struct stat created {};
                if (::flock(mFd, LOCK_EX | LOCK_NB) != 0 || ::fstat(mFd, &created) != 0 ||
                    created.st_nlink == 0) {
                    ::close(mFd);
                    mFd = -1;
                    errno = EEXIST;
                    continue;
                }
                mTemporary = named;
                mPendingSlot = notePending(named);
            }
        }
        if (mFd < 0) failWith(errno);
    }
    // Before the file has a name, so that no save cleaning the folder sees it unlocked.
    if (mUnnamed) ::flock(mFd, LOCK_EX | LOCK_NB);
    if (mExisted) {
        // The user may give a file away only as root, but may give it any group of theirs.
        if ((status.st_uid != ::geteuid() || status.st_gid != ::getegid()) &&
            ::fchown(mFd, status.st_uid, status.st_gid) != 0)
            static_cast<void>(::fchown(mFd, static_cast<uid_t>(-1), status.st_gid));
        // After the owner: a change of owner clears the set-user-ID bit.
        ::fchmod(mFd, status.st_mode & 07777);
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    mBackup.reset();
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (!mTemporary.empty()) {
        ::unlink(mTemporary.c_str());
        mTemporary.clear();
    }
    forgetPending(mPendingSlot);
    mPendingSlot = -1;
}

void AtomicFile::fail(const std::string& reason) {
    discard();
    throw NotSavedError(mPath, reason);
}

void AtomicFile::failWith(int error) { fail(std::strerror(error)); }

void AtomicFile::write(std::string_view bytes) {
    if (mFd < 0) fail("it was closed");
    if (const int error = writeAll(mFd, bytes); error != 0) failWith(error);
}

void AtomicFile::commit() {
    if (mFd < 0) fail("it was closed");
    // A file system that cannot sync says so with EINVAL; the bytes are written all the same.
    if (::fsync(mFd) != 0 && errno != EINVAL && errno != EROFS) failWith(errno);
    // What is at the name now, which may have changed while the bytes were written.
    struct stat status {};
    const bool exists = ::lstat(mTarget.c_str(), &status) == 0;
    if (exists) {
        if (const std::string reason = unreplaceable(status); !reason.empty()) fail(reason);
    } else if (errno != ENOENT) {
        failWith(errno);
    }
    if (mUnnamed) {
        // A new file gets its name in one step; an old one needs a named file to rename.
        if (!exists) {
            keepOld(nullptr);
            const int error = linkOpenFile(mFd, mTarget);
            if (error == 0) {
                discard();
                return;
            }
            if (error != EEXIST) {
                dropBackup();
                failWith(error);
            }
            if (::lstat(mTarget.c_str(), &status) != 0) failWith(errno);
            if (const std::string reason = unreplaceable(status); !reason.empty()) fail(reason);
        }
        const EndingSignalsBlocked blocked;
        for (int attempt = 0; attempt < 100 && mTemporary.empty(); ++attempt) {
            const std::string named = inFolder(mFolder, temporaryName(mName));
            const int error = linkOpenFile(mFd, named);
            if (error == 0) {
                mTemporary = named;
                mPendingSlot = notePending(named);
            } else if (error != EEXIST) {
                failWith(error);
            }
        }
        if (mTemporary.empty()) failWith(EEXIST);
    }
    if (mBackup) keepOld(exists ? &status : nullptr);
    if (::rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        const int error = errno;
        dropBackup();
        failWith(error);
    }
    mTemporary.clear();
    discard();
}

void AtomicFile::keepOld(const struct stat* now) {
    if (!mBackup) return;
    const std::unique_ptr<AtomicFile> backup = std::move(mBackup);
    mKeptByLink = now != nullptr && linkOld(*now, *backup);
    if (!mKeptByLink) {
        backup->write(mOldBytes);
        backup->commit();
    }
    mBackupPath = backup->mTarget;
}

// A backup made for a file that then did not take its name goes again.
void AtomicFile::dropBackup() noexcept {
    if (!mBackupPath.empty()) ::unlink(mBackupPath.c_str());
    mBackupPath.clear();
}

// The old file under the backup's name: a second hard link, put there in one rename. false
// where that cannot be done or would be wrong, and then nothing is left of the attempt.
bool AtomicFile::linkOld(const struct stat& now, const AtomicFile& backup) {
    // Another name would change the backup with every edit made through it; a file replaced
    // since the start may not hold the bytes read.
    if (now.st_nlink != 1 || now.st_dev != mOldDevice || now.st_ino != mOldInode ||
        now.st_size != mOldSize || now.st_mtim.tv_sec != mOldModified.tv_sec ||
        now.st_mtim.tv_nsec != mOldModified.tv_nsec)
        return false;
    // A backup that is the file itself, through a link, would vanish in the rename.
    struct stat there {};
    if (::stat(backup.mTarget.c_str(), &there) == 0 && there.st_dev == now.st_dev &&
        there.st_ino == now.st_ino)
        return false;
    const EndingSignalsBlocked blocked;
    std::string named;
    for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
        named = inFolder(backup.mFolder, temporaryName(backup.mName));
        if (::link(mTarget.c_str(), named.c_str()) == 0) break;
        // Another file system, one without hard links, a limit on them: a copy instead.
        if (errno != EEXIST) return false;
        named.clear();
    }
    if (named.empty()) return false;
    const int slot = notePending(named);
    struct stat linked {};
    const bool same = ::lstat(named.c_str(), &linked) == 0 && linked.st_dev == now.st_dev &&
                      linked.st_ino == now.st_ino;
    const bool kept = same && ::rename(named.c_str(), backup.mTarget.c_str()) == 0;
    if (!kept) ::unlink(named.c_str());
    forgetPending(slot);
    return kept;
}

void AtomicFileWriter::writeFile(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

void AtomicFileWriter::writeFileInPieces(const std::string& path, const Pieces& pieces) {
    AtomicFile file(path);
    pieces([&](std::string_view piece) { file.write(piece); });
    file.commit();
}

void AtomicFileWriter::replaceFileKeeping(const std::string& path, const Pieces& pieces,
                                          const std::string& backup, std::string_view old) {
    AtomicFile file(path, backup, old);
    pieces([&](std::string_view piece) { file.write(piece); });
    file.commit();
}

bool namesAStream(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

void removeTemporaryFilesNow() noexcept {
    for (PendingFile& file : gPending)
        if (file.state.load() == 2) ::unlink(file.path);
}

}  // namespace quillow
