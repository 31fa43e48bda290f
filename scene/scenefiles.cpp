// SPDX-License-Identifier: MIT
#include "scene/scenefiles.h"

#include "core/failure.h"
#include "core/prefault.h"
#include "scene/an8document.h"
#include "scene/records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>

namespace quillow::scene {
namespace {

// The files backed up in this program start, by their absolute paths; both windows and
// the command line go through here.
struct Backups {
    std::mutex mutex;
    std::set<std::string> paths;
};
Backups& backups() {
    static Backups b;
    return b;
}

std::string keyOf(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? path : absolute.string();
}

[[noreturn]] void throwIo(const std::string& path, const std::string& reason) {
    throw IoError("Cannot read the scene file " + quoteForMessage(path, kShownPathCharacters) +
                  ": " + reason + ".");
}

}  // namespace

std::string readFile(const std::string& path) {
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    errno = 0;
    std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "rb"));
    if (!file) throwIo(path, std::strerror(errno));
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throwIo(path, "it is a folder");
    std::string bytes;
    try {
        const auto size = std::filesystem::file_size(path, error);
        if (!error) {
            bytes.reserve(static_cast<std::size_t>(size));
            prefaultPages(bytes.data(), static_cast<std::size_t>(size));
        }
        char buffer[1 << 16];
        for (;;) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
            bytes.append(buffer, got);
            if (got < sizeof buffer) break;
        }
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The scene file " + quoteForMessage(path, kShownPathCharacters) +
                            " does not fit in memory.");
    } catch (const std::length_error&) {
        throw TooLargeError("The scene file " + quoteForMessage(path, kShownPathCharacters) +
                            " does not fit in memory.");
    }
    if (std::ferror(file.get())) throwIo(path, std::strerror(errno ? errno : EIO));
    return bytes;
}

An8Document readDocument(const std::string& path) {
    const std::string subject = "The scene file " + quoteForMessage(path, kShownPathCharacters);
    return An8Document::parse(readFile(path), subject);
}

bool SceneFiles::backedUp(const std::string& path) {
    Backups& b = backups();
    const std::lock_guard lock(b.mutex);
    return b.paths.count(keyOf(path)) > 0;
}

void SceneFiles::replace(const std::string& path, std::string_view original,
                         std::string_view bytes) {
    const std::string key = keyOf(path);
    const bool first = !backedUp(path);
    const std::string backup = path + ".bak";
    if (first) mWriter.writeFile(backup, original);
    try {
        mWriter.writeFile(path, bytes);
    } catch (...) {
        if (first) {
            std::error_code ignored;
            std::filesystem::remove(backup, ignored);
        }
        throw;
    }
    if (first) {
        Backups& b = backups();
        const std::lock_guard lock(b.mutex);
        b.paths.insert(key);
    }
}

SceneEdit insertIntoFile(const std::string& path, std::string records, const InsertRequest& request,
                         FileWriter& writer) {
    const RecordSet set = RecordSet::parse(std::move(records));
    const An8Document file = readDocument(path);
    SceneEdit edit = insertRecords(file, set, request);
    SceneFiles(writer).replace(path, file.bytes(), edit.bytes);
    return edit;
}

SceneEdit addTerrainToFile(const std::string& path, const TerrainGrid& grid,
                           const TerrainRequest& request, FileWriter& writer) {
    const An8Document file = readDocument(path);
    SceneEdit edit = addTerrain(file, grid, request);
    SceneFiles(writer).replace(path, file.bytes(), edit.bytes);
    return edit;
}

std::vector<std::string> objectNames(const std::string& path) {
    std::vector<std::string> names;
    for (NamedChunk& object : readDocument(path).objects()) names.push_back(std::move(object.name));
    return names;
}

}  // namespace quillow::scene
