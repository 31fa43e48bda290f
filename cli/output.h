// SPDX-License-Identifier: MIT
#pragma once

#include "core/atomicfile.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace quillow::cli {

// The reader of standard output went away (`| head`): the command ends without a word.
class BrokenPipe : public std::exception {
  public:
    const char* what() const noexcept override { return "broken pipe"; }
};

// Where a command's bytes go. Nothing is kept back: each write goes out before it returns.
class Output {
  public:
    virtual ~Output() = default;
    // IoError naming the place and the reason; BrokenPipe when the reader has gone.
    virtual void write(std::string_view bytes) = 0;
    // Everything is written: a file now takes its name.
    virtual void finish() = 0;
};

// Writes to an open file descriptor: standard output, or a device or pipe named by a path,
// which has no name to replace.
class DescriptorOutput : public Output {
  public:
    explicit DescriptorOutput(int fd) : mFd(fd) {}
    // Opens `path` for writing and closes it at the end; IoError naming it when it cannot.
    explicit DescriptorOutput(const std::string& path);
    ~DescriptorOutput() override;
    void write(std::string_view bytes) override;
    void finish() override {}

  private:
    int mFd;
    std::string mPath;  // empty: standard output, not ours to close
};

// A file that appears whole or not at all, through the program's one writer (AtomicFile):
// until finish() a file already there stays as it was; a failure, an interrupt or a
// destruction before finish() leaves nothing behind.
class AtomicFileOutput : public Output {
  public:
    // IoError when the path cannot take the file.
    explicit AtomicFileOutput(const std::string& path) : mFile(path) {}

    void write(std::string_view bytes) override { mFile.write(bytes); }
    void finish() override { mFile.commit(); }

  private:
    AtomicFile mFile;
};

// Standard output for "" or "-"; a device or a pipe as it is (a stream: it is written into,
// never replaced); else the file at `path`, or at the end of its symbolic links, whole or
// not at all.
std::unique_ptr<Output> openOutput(const std::string& path, int standardOutput);

}  // namespace quillow::cli
