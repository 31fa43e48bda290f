// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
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

    // Takes the bytes a piece at a time, in order.
    using Sink = std::function<void(std::string_view)>;
    // The same for the bytes `source` hands to its sink, so that they need never be held
    // whole. By default they are joined and given to writeFile.
    virtual void writeFileFrom(const std::string& path,
                               const std::function<void(const Sink&)>& source);
};

}  // namespace quillow
