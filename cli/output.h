// SPDX-License-Identifier: MIT
#pragma once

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

// Writes to an open file descriptor, standard output as a rule.
class DescriptorOutput : public Output {
  public:
    explicit DescriptorOutput(int fd) : mFd(fd) {}
    void write(std::string_view bytes) override;
    void finish() override {}

  private:
    int mFd;
};

// A file that appears whole or not at all: the bytes go to a temporary file beside it,
// which takes the file's name once all are written and on disk. Until then a file already
// there stays as it was; a failure, an interrupt or a destruction before finish() removes
// the temporary file.
class AtomicFileOutput : public Output {
  public:
    // IoError when the folder takes no new file.
    explicit AtomicFileOutput(std::string path);
    ~AtomicFileOutput() override;

    void write(std::string_view bytes) override;
    void finish() override;

  private:
    [[noreturn]] void fail(const std::string& reason);
    void discard() noexcept;

    std::string mPath;
    std::string mTemporary;
    int mFd = -1;
};

// Standard output for "" or "-", else the file at `path`.
std::unique_ptr<Output> openOutput(const std::string& path, int standardOutput);

}  // namespace quillow::cli
