// SPDX-License-Identifier: MIT
#include "core/filelock.h"

#include "core/failure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillow {
namespace {

// Takes an exclusive record lock on a whole file and keeps it while the descriptor stays open. The
// constructor opens and locks the file, then checks that the path still names it; if not, it
// closes it and starts over, up to 100 times. A busy lock is refused or waited for, depending on
// whether a callback was given. Where it returns without a lock, mFd stays -1 and the destructor
// closes nothing.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 reaches to the end of the file, however far it grows.
    lock.l_len = 0;
    return lock;
}

std::string holderOf(int fd) {
    struct flock probe = wholeFile(F_WRLCK);
    // F_GETLK overwrites the probe with the lock in the way. If its holder let go in the meantime
    // the type is F_UNLCK, and no process can be named.
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0)
        return "process " + std::to_string(probe.l_pid);
    return "another program";
}

}  // namespace

FileLock::FileLock(const std::string& path, std::string_view what, const WaitNote& onWait) {
    bool noted = false;
    // An edit that held the lock replaces the file: the lock it left is on the old one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return;
        }
        struct flock lock = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            if (errno != EACCES && errno != EAGAIN) {
                ::close(fd);
                return;
            }
            const std::string holder = holderOf(fd);
            if (!onWait) {
                ::close(fd);
                throw IoError(std::string(what) + " is being written by " + holder +
                              "; try again once it is done.");
            }
            // Later attempts may wait again, but the callback is told only once.
            if (!noted)
                onWait(std::string(what) + " is being written by " + holder +
                       "; waiting until it is done.");
            noted = true;
            int result = 0;
            while ((result = ::fcntl(fd, F_SETLKW, &lock)) != 0 && errno == EINTR) {
            }
            if (result != 0) {
                const int error = errno;
                ::close(fd);
                throw IoError(std::string(what) + " could not be locked: " + std::strerror(error) +
                              ".");
            }
        }
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == status.st_dev &&
            now.st_ino == status.st_ino) {
            mFd = fd;
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock() {
    if (mFd >= 0) ::close(mFd);
}

}  // namespace quillow
