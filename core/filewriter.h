// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quillow {

// Where a run saves a file. The program writes through AtomicFileWriter (core/atomicfile.h);
// tests keep the bytes.
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    // Creates or replaces the file at `path` (UTF-8) with exactly `bytes`, whole or not at all:
    // on failure an IoError naming the path and the reason, and a file already there is left
    // as it was.
    virtual void writeFile(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace quillow
