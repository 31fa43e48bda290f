// SPDX-License-Identifier: MIT
#include "ui/savefilewriter.h"

#include "core/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillow {
namespace {

[[noreturn]] void throwNotSaved(const std::string& path, const std::string& reason) {
    throw IoError("The file " + quoteForMessage(path, kShownPathCharacters) +
                  " could not be saved: " + reason + ".");
}

[[noreturn]] void throwSystemError(const std::string& path, int cause) {
    throwNotSaved(path, std::strerror(cause));
}

// A line break in a path is a pasted line's end, not part of a name the user meant, and the
// system would cut a path at a NUL and write to another file.
void requireNoControlCharacters(const std::string& path) {
    for (const char c : path) {
        if (c == '\n' || c == '\r') throwNotSaved(path, "the path holds a line break");
    }
    for (const char c : path) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f) throwNotSaved(path, "the path holds a control character");
    }
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// Only a regular file may be replaced: a renamed file put over a pipe or a device node would
// take its place for every program that uses it.
void requireReplaceable(const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) throwNotSaved(path, "Filename refers to a directory");
    if (!S_ISREG(status.st_mode))
        throwNotSaved(path,
                      std::string("it is ") + kindOf(status.st_mode) + ", not a regular file");
}

struct Place {
    std::string folder;  // where the file and its temporary file go
    std::string name;    // the file's own name in it
};

Place placeOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A link is followed to the file it names, so that the save replaces that file and the link
// stays; the file need not exist yet.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) throwSystemError(path, errno);
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() == '/') {
            current = target;
        } else {
            const std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
        }
    }
    throwSystemError(path, ELOOP);
}

// Saves name their file ".<name>.quillow-" and six letters, and hold a lock on it while they
// run; a file of that name with no lock was left by a save that was killed.
constexpr std::string_view kTemporaryMark = ".quillow-";
constexpr std::size_t kSuffixLength = 6;

bool isTemporaryOf(std::string_view entry, const std::string& name) {
    const std::size_t prefix = 1 + name.size() + kTemporaryMark.size();
    return entry.size() == prefix + kSuffixLength && entry.front() == '.' &&
           entry.substr(1, name.size()) == name &&
           entry.substr(1 + name.size(), kTemporaryMark.size()) == kTemporaryMark;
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

void removeLeftovers(const Place& place) {
    DIR* folder = ::opendir(place.folder.c_str());
    if (folder == nullptr) return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!isTemporaryOf(entry->d_name, place.name)) continue;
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

// The bytes go to a file with no name, so that a save killed while it writes leaves nothing;
// where the file system has no such files, to a named one that the next save removes.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& path, const Place& place, mode_t mode) : mPlace(place) {
        int fd = ::open(place.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                mName = temporaryName(place.name);
                fd = ::open(inFolder(mName).c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
                if (fd < 0 && errno != EEXIST) break;
            }
            if (fd < 0) mName.clear();
        }
        if (fd < 0) throwSystemError(path, errno);
        mFd = fd;
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    ~TemporaryFile() {
        if (!mName.empty()) ::unlink(inFolder(mName).c_str());
        ::close(mFd);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return mFd; }

    // Gives the file the path's name, replacing the regular file there; 0 or an errno.
    // Failures name `shown`, the path as the user gave it.
    int replace(const std::string& path, const std::string& shown) {
        struct stat status {};
        const bool exists = ::lstat(path.c_str(), &status) == 0;
        if (exists) requireReplaceable(shown, status);
        if (mName.empty()) {
            // A new file gets its name in one step; an old one needs a named file to rename.
            if (!exists) {
                if (link(path) == 0) return 0;
                if (errno != EEXIST) return errno;
                if (::lstat(path.c_str(), &status) != 0) return errno;
                requireReplaceable(shown, status);
            }
            for (int attempt = 0; attempt < 100 && mName.empty(); ++attempt) {
                const std::string name = temporaryName(mPlace.name);
                if (link(inFolder(name)) == 0)
                    mName = name;
                else if (errno != EEXIST)
                    return errno;
            }
            if (mName.empty()) return EEXIST;
        }
        if (::rename(inFolder(mName).c_str(), path.c_str()) != 0) return errno;
        mName.clear();
        return 0;
    }

  private:
    std::string inFolder(const std::string& name) const {
        return mPlace.folder == "/" ? "/" + name : mPlace.folder + "/" + name;
    }
    int link(const std::string& to) const {
        const std::string self = "/proc/self/fd/" + std::to_string(fd());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == EEXIST) return -1;
        return ::linkat(fd(), "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
    }

    Place mPlace;
    int mFd = -1;
    std::string mName;  // the named file's, until it replaces the path
};

}  // namespace

void SaveFileWriter::writeFile(const std::string& givenPath, std::string_view bytes) {
    // Cancel at the path prompt gives the empty text.
    if (givenPath.empty()) throwNotSaved(givenPath, "no path was given");
    requireNoControlCharacters(givenPath);
    const std::string& shown = givenPath;
    const std::string path = followLinks(givenPath);
    const Place place = placeOf(path);
    if (place.name.empty()) throwNotSaved(shown, "Filename refers to a directory");

    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) throwSystemError(shown, errno);
    if (exists) {
        requireReplaceable(shown, status);
        if (::access(path.c_str(), W_OK) != 0)
            throwNotSaved(shown, "Existing file " + path + " is not writable");
    }

    removeLeftovers(place);
    // Until it has the old file's permissions, no one else may read the new one.
    TemporaryFile file(shown, place, exists ? 0600 : 0666);
    if (exists) ::fchmod(file.fd(), status.st_mode & 07777);

    std::size_t written = 0;
    while (written < bytes.size()) {
        constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;
        const ssize_t count = ::write(file.fd(), bytes.data() + written,
                                      std::min(bytes.size() - written, kMostPerWrite));
        if (count < 0 && errno == EINTR) continue;
        // A full disk or a size limit ends the write short; the reason is in errno.
        if (count < 0) throwSystemError(shown, errno);
        if (count == 0)
            throwNotSaved(shown, "only " + std::to_string(written) + " of " +
                                     std::to_string(bytes.size()) + " bytes could be written");
        written += static_cast<std::size_t>(count);
    }
    // A file system that cannot sync says so with EINVAL; the bytes are written all the same.
    if (::fsync(file.fd()) != 0 && errno != EINVAL && errno != EROFS)
        throwSystemError(shown, errno);
    if (const int cause = file.replace(path, shown); cause != 0) throwSystemError(shown, cause);
}

}  // namespace quillow
