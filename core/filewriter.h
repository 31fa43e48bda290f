// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace quillow {

// Where a run saves a file. The program writes through AtomicFileWriter (core/atomicfile.h);
// tests keep the bytes.
class FileWriter {
  public:
    // Takes a file's bytes a piece at a time, in their order.
    using Sink = std::function<void(std::string_view)>;
    // Hands a file's bytes to its sink a piece at a time, in their order.
    using Pieces = std::function<void(const Sink& sink)>;

    virtual ~FileWriter() = default;
    // Creates or replaces the file at `path` (UTF-8) with exactly `bytes`, whole or not at all:
    // on failure an IoError naming the path and the reason, and a file already there is left
    // as it was.
    virtual void writeFile(const std::string& path, std::string_view bytes) = 0;
    // As writeFile with the bytes `pieces` gives, also when it throws: then nothing is saved.
    // A writer that streams holds no more than a piece; this one gathers them all first.
    virtual void writeFileInPieces(const std::string& path, const Pieces& pieces) {
        std::string bytes;
        pieces([&](std::string_view piece) { bytes.append(piece); });
        writeFile(path, bytes);
    }
    // As writeFileInPieces, after keeping what the file held, `old`, at `backup`; when the
    // file then cannot be written, that backup is removed again. This one writes the backup
    // first; a writer that can keeps the old file itself under the backup's name instead.
    virtual void replaceFileKeeping(const std::string& path, const Pieces& pieces,
                                    const std::string& backup, std::string_view old) {
        writeFile(backup, old);
        try {
            writeFileInPieces(path, pieces);
        } catch (...) {
            std::remove(backup.c_str());
            throw;
        }
    }
};

}  // namespace quillow
