// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include "core/atomicfile.h"
#include "core/failure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quillow::cli {
namespace {

std::string reasonOf(int error) { return std::strerror(error); }

}  // namespace

// Without O_CREAT a path that no longer exists fails here instead of becoming a plain file.
// O_NOCTTY keeps a terminal named by the path from becoming the program's controlling terminal.
DescriptorOutput::DescriptorOutput(const std::string& path)
    : mFd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)), mPath(path) {
    if (mFd < 0) throw NotSavedError(mPath, reasonOf(errno));
}

DescriptorOutput::~DescriptorOutput() {
    if (!mPath.empty() && mFd >= 0) ::close(mFd);
}

void DescriptorOutput::write(std::string_view bytes) {
    const int error = writeAll(mFd, bytes);
    // EPIPE comes back as an error only because installSignalHandlers ignores SIGPIPE; by default
    // the signal would end the process inside the write.
    if (error == EPIPE) throw BrokenPipe();
    if (error == 0) return;
    if (!mPath.empty()) throw NotSavedError(mPath, reasonOf(error));
    throw IoError("The standard output could not be written: " + reasonOf(error) + ".");
}

std::unique_ptr<Output> openOutput(const std::string& path, int standardOutput) {
    // Only the exact text "-" counts, so "./-" still reaches a file of that name.
    if (path.empty() || path == "-") return std::make_unique<DescriptorOutput>(standardOutput);
    // A file put in place of /dev/null or a pipe would take its name from it.
    if (namesAStream(path)) return std::make_unique<DescriptorOutput>(path);
    return std::make_unique<AtomicFileOutput>(path);
}

}  // namespace quillow::cli
