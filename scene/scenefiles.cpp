// SPDX-License-Identifier: MIT
#include "scene/scenefiles.h"

#include "core/failure.h"
#include "core/prefault.h"
#include "scene/an8document.h"
#include "scene/records.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

bool SceneFiles::backedUp(const std::string& path) {
    Backups& b = backups();
    const std::lock_guard lock(b.mutex);
    return b.paths.count(keyOf(path)) > 0;
}

std::string SceneFiles::nextNumberedBackup(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string stem = file.filename().string() + ".~";
    std::uint64_t highest = 0;
    std::error_code error;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < stem.size() + 2 || !name.starts_with(stem) || !name.ends_with('~'))
            continue;
        const std::string_view digits =
            std::string_view(name).substr(stem.size(), name.size() - stem.size() - 1);
        std::uint64_t n = 0;
        const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && last == digits.data() + digits.size() && digits[0] != '0')
            highest = std::max(highest, n);
    }
    return path + ".~" + std::to_string(highest + 1) + "~";
}

void SceneFiles::replace(const std::string& path, std::string_view original,
                         std::string_view bytes) {
    const std::string key = keyOf(path);
    const bool first =
        mBackup == BackupMode::Numbered || (mBackup == BackupMode::Simple && !backedUp(path));
    const std::string backup =
        mBackup == BackupMode::Numbered ? nextNumberedBackup(path) : path + ".bak";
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
    if (first && mBackup == BackupMode::Simple) {
        Backups& b = backups();
        const std::lock_guard lock(b.mutex);
        b.paths.insert(key);
    }
}

SceneEdit insertIntoFile(const std::string& path, std::string records, const InsertRequest& request,
                         FileWriter& writer, BackupMode backup, const InsertCheck& check) {
    const RecordSet set = RecordSet::parse(std::move(records));
    const An8Document file = An8Document::parse(readFile(path));
    if (check) check(file, set);
    SceneEdit edit = insertRecords(file, set, request);
    SceneFiles(writer, backup).replace(path, file.bytes(), edit.bytes);
    return edit;
}

SceneEdit addTerrainToFile(const std::string& path, const TerrainGrid& grid,
                           const TerrainRequest& request, FileWriter& writer, BackupMode backup) {
    const An8Document file = An8Document::parse(readFile(path));
    SceneEdit edit = addTerrain(file, grid, request);
    SceneFiles(writer, backup).replace(path, file.bytes(), edit.bytes);
    return edit;
}

SceneEdit removeFromFile(const std::string& path, std::string_view scene, std::string_view prefix,
                         FileWriter& writer, BackupMode backup) {
    const An8Document file = An8Document::parse(readFile(path));
    SceneEdit edit = removeRecords(file, scene, prefix);
    SceneFiles(writer, backup).replace(path, file.bytes(), edit.bytes);
    return edit;
}

PlantEdit plantIntoFile(const std::string& path, const TerrainGrid& grid,
                        const TerrainRequest& terrain, const RecordSet& records,
                        const InsertRequest& request, FileWriter& writer, BackupMode backup,
                        const InsertCheck& check) {
    const An8Document file = An8Document::parse(readFile(path));
    requireScene(file, request.scene);
    if (check) check(file, records);
    PlantEdit edit;
    edit.terrain = addTerrain(file, grid, terrain);
    const An8Document grounded = An8Document::parse(std::move(edit.terrain.bytes));
    edit.records = insertRecords(grounded, records, request);
    SceneFiles(writer, backup).replace(path, file.bytes(), edit.records.bytes);
    return edit;
}

std::vector<std::string> objectNames(const std::string& path) {
    std::vector<std::string> names;
    for (NamedChunk& object : An8Document::parse(readFile(path)).objects())
        names.push_back(std::move(object.name));
    return names;
}

}  // namespace quillow::scene
