// SPDX-License-Identifier: MIT
#include "core/fileinput.h"

#include "core/memorybudget.h"
#include "core/parallel/team.h"
#include "core/prefault.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillow {
namespace {

// Reads a regular file or a stream whole into memory and later tells whether a file still holds
// the same bytes. A file is opened without blocking, checked by fstat, measured against the free
// memory, read in parallel parts when large, and then finished by a sequential loop that also
// serves streams. The stamp comes from the fstat made before reading, so a change during the read
// shows up when fileStillHolds compares it.
FileStamp stampOf(const struct stat& status) {
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSeconds = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = status.st_mtim.tv_nsec;
    return stamp;
}

// Appends the rest of `fd` to `bytes`, never past the budget; 0 or an errno.
int appendAll(int fd, std::string& bytes, const MemoryBudget& budget, std::string_view what) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The total with the new piece is checked before the append, so a stream of unknown length
        // stops at the budget, not when an allocation fails.
        budget.require(static_cast<double>(bytes.size()) + static_cast<double>(n), what);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// A large file is read in parts of this size on a few threads, each straight to its place:
// beyond four the copies from the system's cache go no faster.
constexpr std::size_t kPartBytes = std::size_t{8} << 20;
constexpr unsigned kReadingThreads = 4;
// Negative, so it cannot be taken for an errno, which is positive; readOpenFile tells the two
// apart by that.
constexpr int kEndedSooner = -1;

// Fills `bytes` with the first bytes.size() bytes of `fd`; 0, an errno, or kEndedSooner when
// the file was shorter.
int readInParts(int fd, std::string& bytes) {
    const std::size_t size = bytes.size();
    // Rounded up, so the last part may be short: 20 MiB gives 3 parts, the last of 4 MiB.
    const std::size_t parts = (size + kPartBytes - 1) / kPartBytes;
    // Each part writes only its own slot, so the threads need no lock.
    std::vector<int> errors(parts, 0);
    runParts(threadsFor(parts, 1, kReadingThreads), parts, [&](std::size_t part) {
        std::size_t at = part * kPartBytes;
        const std::size_t end = std::min(size, at + kPartBytes);
        while (at < end) {
            // pread takes its offset as an argument and leaves the descriptor's position alone, so
            // the threads can share one descriptor.
            const ssize_t n = ::pread(fd, bytes.data() + at, end - at, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                errors[part] = n < 0 ? errno : kEndedSooner;
                return;
            }
            at += static_cast<std::size_t>(n);
        }
    });
    // The first failing part in file order decides the result, whichever thread failed first.
    for (const int error : errors)
        if (error != 0) return error;
    return 0;
}

// Owns a descriptor and closes it on every way out, exceptions included. A negative number is
// allowed and closes nothing. Copying is deleted because two owners would close the same number
// twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0) ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }

  private:
    int mFd;
};

}  // namespace

// The base is initialised before the members, so the message is built from the reason before it is
// moved away.
UnreadableFileError::UnreadableFileError(std::string_view what, std::string reason, int error)
    : IoError(std::string(what) + " cannot be read: " + reason + "."),
      mReason(std::move(reason)),
      mError(error) {}

const char* kindOfFile(unsigned int mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

InputFile readInputFile(const std::string& path, std::string_view what) {
    // Not blocking: opening a FIFO would wait for a writer before anything could be checked.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw UnreadableFileError(what, std::strerror(errno), errno);
    return readOpenFile(fd.get(), what);
}

InputFile readOpenFile(int fd, std::string_view what) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw UnreadableFileError(what, std::strerror(errno), errno);
    // A folder carries EISDIR, while the other irregular kinds below carry 0, since no system call
    // failed for them.
    if (S_ISDIR(status.st_mode)) throw UnreadableFileError(what, "it is a folder", EISDIR);
    if (!S_ISREG(status.st_mode))
        throw UnreadableFileError(
            what, std::string("it is ") + kindOfFile(status.st_mode) + ", not a regular file", 0);
    // Taken once, before the buffer is reserved, and handed on to appendAll, which measures the
    // whole size against it and not just the growth.
    const MemoryBudget budget = MemoryBudget::freeNow();
    budget.require(static_cast<double>(status.st_size), what);
    InputFile file;
    file.stamp = stampOf(status);
    try {
        const auto size = static_cast<std::size_t>(status.st_size);
        file.bytes.reserve(size);
        prefaultPages(file.bytes.data(), size);
        // Below two parts, 16 MiB, the string stays empty here and the sequential loop below reads
        // everything.
        if (size >= 2 * kPartBytes) {
            file.bytes.resize(size);
            const int error = readInParts(fd, file.bytes);
            if (error > 0) throw UnreadableFileError(what, std::strerror(error), error);
            // A file cut short meanwhile is read again as it comes.
            if (error == kEndedSooner) file.bytes.clear();
        }
        // On from what was read in parts: a file that grew meanwhile is read to its end.
        if (::lseek(fd, static_cast<off_t>(file.bytes.size()), SEEK_SET) < 0 && errno != ESPIPE)
            throw UnreadableFileError(what, std::strerror(errno), errno);
        // After a complete read in parts this normally just meets the end of the file; for a small
        // file, or one that was cut short, it starts at offset 0.
        if (const int error = appendAll(fd, file.bytes, budget, what); error != 0)
            throw UnreadableFileError(what, std::strerror(error), error);
    } catch (const std::bad_alloc&) {
        throw TooLargeError(std::string(what) + " does not fit in memory.");
    } catch (const std::length_error&) {
        // The string reports a size beyond its max_size this way instead of as bad_alloc.
        throw TooLargeError(std::string(what) + " does not fit in memory.");
    }
    return file;
}

std::string readStream(int fd, std::string_view what) {
    std::string bytes;
    try {
        // A stream has no size to check beforehand, so the budget is applied only as the pieces
        // arrive.
        if (const int error = appendAll(fd, bytes, MemoryBudget::freeNow(), what); error != 0)
            throw IoError(std::string(what) + " could not be read: " + std::strerror(error) + ".");
    } catch (const std::bad_alloc&) {
        throw TooLargeError(std::string(what) + " does not fit in memory.");
    }
    return bytes;
}

bool fileStillHolds(const std::string& path, int fd, const FileStamp& stamp,
                    std::string_view bytes) {
    // Opens the path only when the caller has no descriptor; otherwise this holds -1 and the
    // caller's descriptor stays open.
    const Descriptor own(
        fd >= 0 ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int in = fd >= 0 ? fd : own.get();
    struct stat status {};
    struct stat named {};
    // The stamp alone is not enough: when another file has been renamed over the path, the open
    // descriptor still shows the old file unchanged. The second stat catches that by comparing the
    // inode the path names now.
    if (in < 0 || ::fstat(in, &status) != 0 || !S_ISREG(status.st_mode) ||
        stampOf(status) != stamp || ::stat(path.c_str(), &named) != 0 ||
        named.st_dev != status.st_dev || named.st_ino != status.st_ino)
        return false;
    // The time may not tell a change made within its tick: the bytes do. A large file's
    // parts are compared on a few threads; the end is told by what follows them.
    std::size_t compared = 0;
    if (bytes.size() >= 2 * kPartBytes) {
        // Rounded down, unlike in readInParts: 20 MiB gives 2 full parts, and the loop below
        // compares the last 4 MiB.
        const std::size_t parts = bytes.size() / kPartBytes;
        // Chars and not bools: vector<bool> packs its flags into shared bytes, which threads must
        // not write at the same time.
        std::vector<char> same(parts, 0);
        runParts(threadsFor(parts, 1, kReadingThreads), parts, [&](std::size_t part) {
            char buffer[1 << 16];
            std::size_t at = part * kPartBytes;
            const std::size_t end = at + kPartBytes;
            while (at < end) {
                const ssize_t n =
                    ::pread(in, buffer, std::min(sizeof buffer, end - at), static_cast<off_t>(at));
                if (n < 0 && errno == EINTR) continue;
                // A file that ends inside a part gives n == 0 and leaves the part's flag at 0,
                // which counts as different.
                if (n <= 0 ||
                    std::memcmp(buffer, bytes.data() + at, static_cast<std::size_t>(n)) != 0)
                    return;
                at += static_cast<std::size_t>(n);
            }
            same[part] = 1;
        });
        if (std::find(same.begin(), same.end(), 0) != same.end()) return false;
        compared = parts * kPartBytes;
        // Done only after the parts are compared, since they index `bytes` from its original
        // start.
        bytes.remove_prefix(compared);
    }
    char buffer[1 << 16];
    auto at = static_cast<off_t>(compared);
    for (;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        const auto count = static_cast<std::size_t>(n);
        // At the end of the file the two match only if none of the expected bytes are left over.
        if (count == 0) return bytes.empty();
        // The size test comes first: a file longer than `bytes` is different, and memcmp would
        // read past the view.
        if (count > bytes.size() || std::memcmp(buffer, bytes.data(), count) != 0) return false;
        bytes.remove_prefix(count);
        at += n;
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // A path that cannot be looked up makes the answer false, even when both texts are equal.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace quillow
