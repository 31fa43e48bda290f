// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include "core/failure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quillow::cli {
namespace {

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
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

DescriptorOutput::DescriptorOutput(const std::string& path)
    : mFd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)), mPath(path) {
    if (mFd < 0) throwNotSaved(mPath, reasonOf(errno));
}

DescriptorOutput::~DescriptorOutput() {
    if (!mPath.empty() && mFd >= 0) ::close(mFd);
}

void DescriptorOutput::write(std::string_view bytes) {
    const int error = writeAll(mFd, bytes);
    if (error == EPIPE) throw BrokenPipe();
    if (error == 0) return;
    if (!mPath.empty()) throwNotSaved(mPath, reasonOf(error));
    throw IoError("The standard output could not be written: " + reasonOf(error) + ".");
}

std::unique_ptr<Output> openOutput(const std::string& path, int standardOutput) {
    if (path.empty() || path == "-") return std::make_unique<DescriptorOutput>(standardOutput);
    // A file put in place of /dev/null or a pipe would take its name from it.
    if (namesAStream(path)) return std::make_unique<DescriptorOutput>(path);
    return std::make_unique<AtomicFileOutput>(path);
}

}  // namespace quillow::cli
