// SPDX-License-Identifier: MIT
#include "scene/scenefiles.h"

#include "core/failure.h"
#include "scene/an8document.h"
#include "scene/records.h"

#include <cerrno>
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

// Stopping is the choice: an edit made again on the other program's text could remove or
// renumber what the user, asked about the text read before, never saw.
void requireUnchanged(const std::string& path, const FileLock& lock, const FileStamp& read,
                      std::string_view original) {
    if (fileStillHolds(path, lock.fd(), read, original)) return;
    throw IoError(sceneFileNamed(path) +
                  " was changed by another program while Quillow worked on it; nothing was "
                  "written, so that change stays. Try again on the file as it is now.");
}

}  // namespace

std::string sceneFileNamed(const std::string& path) {
    return "The scene file " + quoteForMessage(path, kShownPathCharacters);
}

std::string readFile(const std::string& path) { return readForEdit(path).bytes; }

InputFile readForEdit(const std::string& path) {
    try {
        return readInputFile(path, sceneFileNamed(path));
    } catch (const UnreadableFileError& error) {
        throwIo(path, error.reason());
    }
}

namespace {

// Through the locked descriptor: a POSIX lock ends when any descriptor of its file closes.
InputFile readLocked(const std::string& path, const FileLock& lock) {
    if (lock.fd() < 0) return readForEdit(path);
    try {
        return readOpenFile(lock.fd(), sceneFileNamed(path));
    } catch (const UnreadableFileError& error) {
        throwIo(path, error.reason());
    }
}

}  // namespace

An8Document readDocument(const std::string& path) {
    return An8Document::parse(readFile(path), sceneFileNamed(path));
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

void SceneFiles::replaceUnchanged(const std::string& path, const FileStamp& read,
                                  std::string_view original, std::string_view bytes) {
    const FileLock lock(path, sceneFileNamed(path));
    requireUnchanged(path, lock, read, original);
    replace(path, original, bytes);
}

SceneEdit insertIntoFile(const std::string& path, std::string records, const InsertRequest& request,
                         FileWriter& writer, const FileLock::WaitNote& onWait) {
    const RecordSet set = RecordSet::parse(std::move(records));
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    const An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    SceneEdit edit = insertRecords(file, set, request);
    requireUnchanged(path, lock, read.stamp, file.bytes());
    SceneFiles(writer).replace(path, file.bytes(), edit.bytes);
    return edit;
}

SceneEdit addTerrainToFile(const std::string& path, const TerrainGrid& grid,
                           const TerrainRequest& request, FileWriter& writer,
                           const FileLock::WaitNote& onWait) {
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    const An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    SceneEdit edit = addTerrain(file, grid, request);
    requireUnchanged(path, lock, read.stamp, file.bytes());
    SceneFiles(writer).replace(path, file.bytes(), edit.bytes);
    return edit;
}

std::vector<std::string> objectNames(const std::string& path) {
    std::vector<std::string> names;
    for (NamedChunk& object : readDocument(path).objects()) names.push_back(std::move(object.name));
    return names;
}

}  // namespace quillow::scene
