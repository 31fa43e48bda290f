// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include "cli/signals.h"
#include "core/failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillow::cli {
namespace {

// Sends a command's bytes to standard output, a device or a file, and reads a descriptor to its
// end. openOutput picks the destination, and both kinds of output write through writeAll, which
// hands back an errno value for them to turn into an exception. An atomic file goes through its
// constructor, its writes and then finish(), whose rename gives it its name; before that,
// discard() undoes the work. The temporary file's path is also registered with the signal code, so
// registration and file must appear and go together.
std::string reasonOf(int error) { return std::strerror(error); }

[[noreturn]] void throwNotSaved(const std::string& path, const std::string& reason) {
    throw IoError("The file " + quoteForMessage(path, kShownPathCharacters) +
                  " could not be saved: " + reason + ".");
}

// Every byte, across short writes and interrupted ones. The error number on failure.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before a byte was taken: the same bytes are tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress and no error would loop for ever, so it counts as a full disk.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// "scenes/a.txt" gives "scenes", "a.txt" gives "." and "/a.txt" gives "/", so the result can
// always be followed by a slash and a name.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DescriptorOutput::DescriptorOutput(const std::string& path)
    : mFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), mPath(path) {
    if (mFd < 0) throwNotSaved(mPath, reasonOf(errno));
}

DescriptorOutput::~DescriptorOutput() {
    if (!mPath.empty() && mFd >= 0) ::close(mFd);
}

void DescriptorOutput::write(std::string_view bytes) {
    const int error = writeAll(mFd, bytes);
    // EPIPE gets here as an error because installSignalHandlers ignores SIGPIPE; with the default
    // action the signal would end the process inside write().
    if (error == EPIPE) throw BrokenPipe();
    if (error == 0) return;
    if (!mPath.empty()) throwNotSaved(mPath, reasonOf(error));
    throw IoError("The standard output could not be written: " + reasonOf(error) + ".");
}

AtomicFileOutput::AtomicFileOutput(std::string path) : mPath(std::move(path)) {
    for (const char c : mPath) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f) throwNotSaved(mPath, "the path holds a control character");
    }
    if (!mPath.empty() && mPath.back() == '/') throwNotSaved(mPath, "the path names a folder");
    struct stat existing {};
    // stat() follows links, and a failure of whatever kind is treated as "no file yet"; a real
    // obstacle then shows up when the temporary file is created.
    const bool exists = ::stat(mPath.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throwNotSaved(mPath, "it is a folder");
    // The temporary file sits in the target's own folder because rename() cannot cross file
    // systems. "scenes/a.txt" gives "scenes/.a.txt.XXXXXX", and mkostemp fills in the six X's.
    std::string pattern = folderOf(mPath) + "/." + nameOf(mPath) + ".XXXXXX";
    // mkostemp writes the chosen name into its argument, so it needs a modifiable buffer with a
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Seen by an interrupt from the moment the file exists.
    {
        // Blocked from before the file is created until its name is registered; a signal in
        // between would leave the file behind. setPendingTemporary restores the mask it found, so
        // the signals stay blocked until the last pthread_sigmask here.
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGHUP);
        sigset_t old;
        pthread_sigmask(SIG_BLOCK, &ending, &old);
        mFd = ::mkostemp(name.data(), O_CLOEXEC);
        // Kept at once, since later calls may change errno before the message is made.
        const int error = errno;
        if (mFd >= 0) {
            mTemporary = name.data();
            setPendingTemporary(mTemporary.c_str());
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (mFd < 0) throwNotSaved(mPath, reasonOf(error));
    }
    // The file gets the mode it has, or a new file's.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back right away. A mask of 022
        // gives a new file 0644, where mkostemp alone would leave it at 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(mFd, mode);
}

AtomicFileOutput::~AtomicFileOutput() { discard(); }

// Can be called repeatedly: the descriptor becomes -1 and the name empty, so a second call does
// nothing. After a successful finish() both are already so, and the destructor leaves the finished
// file alone.
void AtomicFileOutput::discard() noexcept {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (!mTemporary.empty()) {
        ::unlink(mTemporary.c_str());
        clearPendingTemporary();
        mTemporary.clear();
    }
}

// The reason is a finished string by now, so the close and unlink in discard() cannot change the
// error it reports.
void AtomicFileOutput::fail(const std::string& reason) {
    discard();
    throwNotSaved(mPath, reason);
}

void AtomicFileOutput::write(std::string_view bytes) {
    if (mFd < 0) throwNotSaved(mPath, "it was closed");
    const int error = writeAll(mFd, bytes);
    if (error != 0) fail(reasonOf(error));
}

// The order matters: sync, close, rename. Renaming before the sync could leave the final name on
// incomplete data after a crash.
void AtomicFileOutput::finish() {
    if (mFd < 0) throwNotSaved(mPath, "it was closed");
    // EINVAL means the descriptor does not support syncing, which is no reason to refuse the save.
    if (::fsync(mFd) != 0 && errno != EINVAL) fail(reasonOf(errno));
    const int fd = mFd;
    // Given up before close(), because a descriptor must not be closed a second time even when
    // close() fails: its number may already belong to another file.
    mFd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        discard();
        throwNotSaved(mPath, reasonOf(error));
    }
    if (::rename(mTemporary.c_str(), mPath.c_str()) != 0) fail(reasonOf(errno));
    // Forgotten only after the rename; an interrupt just before this finds nothing under the
    // temporary name to remove.
    clearPendingTemporary();
    mTemporary.clear();
}

// If write or finish throws, the destructor of `out` has nothing left to undo or removes the
// temporary file.
void AtomicFileWriter::writeFile(const std::string& path, std::string_view bytes) {
    AtomicFileOutput out(path);
    out.write(bytes);
    out.finish();
}

std::string readAll(int fd, const std::string& what) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(what + " could not be read: " + reasonOf(errno) + ".");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// A folder is let through to AtomicFileOutput, whose constructor refuses it with a message.
std::unique_ptr<Output> openOutput(const std::string& path, int standardOutput) {
    if (path.empty() || path == "-") return std::make_unique<DescriptorOutput>(standardOutput);
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        // A file put in place of /dev/null or a pipe would take its name from it.
        if (!S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
            return std::make_unique<DescriptorOutput>(path);
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // The link stays; the file it leads to is replaced.
            std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr),
                                                               &std::free);
            if (target) return std::make_unique<AtomicFileOutput>(target.get());
        }
    }
    return std::make_unique<AtomicFileOutput>(path);
}

}  // namespace quillow::cli
