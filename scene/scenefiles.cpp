// SPDX-License-Identifier: MIT
#include "scene/scenefiles.h"

#include "core/failure.h"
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
    // Guards `paths`, which is shared by every SceneFiles in the process; both backedUp and
    // replaceWith take it.
    std::mutex mutex;
    std::set<std::string> paths;
};
Backups& backups() {
    // A function-local static is built at the first call, once even when threads race to it, and
    // then lives until the program ends.
    static Backups b;
    return b;
}

std::string keyOf(const std::string& path) {
    std::error_code error;
    // Links and "." or ".." parts are resolved, so two spellings of one file share a key and the
    // file is not backed up twice. When resolving fails, the path as given is the key.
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
    // Both the stamp and the bytes go into the test, and it runs while the caller holds the lock,
    // so the answer still stands against programs that respect that lock when the write follows.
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
    // A negative descriptor means the lock holds no open file to read through, so the file is
    // opened by its path instead.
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

std::string SceneFiles::nextNumberedBackup(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string stem = file.filename().string() + ".~";
    std::uint64_t highest = 0;
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be listed; "." looks in the current
    // directory.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // The iterator is given an error code both when made and when advanced, so a folder that
    // cannot be listed ends the loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Two characters past the stem are the least that can hold a digit and the closing '~'.
        // This turns away "a.an8.~~" and keeps `digits` from being empty, which reading digits[0]
        // below relies on.
        if (name.size() < stem.size() + 2 || !name.starts_with(stem) || !name.ends_with('~'))
            continue;
        const std::string_view digits =
            std::string_view(name).substr(stem.size(), name.size() - stem.size() - 1);
        std::uint64_t n = 0;
        const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The number must fill the whole space between the tildes, fit in 64 bits and not start
        // with a zero: "~12~" counts, "~12x~" and "~07~" do not.
        if (ec == std::errc() && last == digits.data() + digits.size() && digits[0] != '0')
            highest = std::max(highest, n);
    }
    // Gaps are not filled: with ~1~ and ~3~ present the next is ~4~, so a higher number is a later
    // backup.
    return path + ".~" + std::to_string(highest + 1) + "~";
}

void SceneFiles::replace(const std::string& path, std::string_view original,
                         std::string_view bytes) {
    // The bytes go in twice, as a one-piece source and as a whole; replaceWith picks whichever its
    // writer call takes. The lambda holds references, which is enough because replaceWith uses it
    // before returning.
    replaceWith(
        path, original, [&](const FileWriter::Sink& sink) { sink(bytes); }, &bytes);
}

void SceneFiles::replace(const std::string& path, std::string_view original, const EditPlan& plan) {
    replaceWith(
        path, original, [&](const FileWriter::Sink& sink) { plan.stream(sink); }, nullptr);
}

void SceneFiles::replaceWith(const std::string& path, std::string_view original,
                             const FileWriter::Pieces& pieces, const std::string_view* whole) {
    const std::string key = keyOf(path);
    // Numbered mode keeps a backup at every change, Simple only while the path is not yet in the
    // shared set, and None never does.
    const bool first =
        mBackup == BackupMode::Numbered || (mBackup == BackupMode::Simple && !backedUp(path));
    if (!first) {
        if (whole != nullptr)
            mWriter.writeFile(path, *whole);
        else
            mWriter.writeFileInPieces(path, pieces);
        return;
    }
    const std::string backup =
        mBackup == BackupMode::Numbered ? nextNumberedBackup(path) : path + ".bak";
    mWriter.replaceFileKeeping(path, pieces, backup, original);
    // The path is recorded only once the replacement has returned. If the writer throws, the path
    // stays unmarked and the next try makes the backup again.
    if (mBackup == BackupMode::Simple) {
        Backups& b = backups();
        const std::lock_guard lock(b.mutex);
        b.paths.insert(key);
    }
}

namespace {

// The edit's bytes, joined into it when the caller keeps them, else written as planned.
void writeEdit(SceneFiles files, const std::string& path, std::string_view original,
               PlannedEdit& planned, bool keepBytes) {
    if (!keepBytes) {
        files.replace(path, original, planned.plan);
        return;
    }
    // The joined text is stored in the edit first and written from there, so what the caller
    // receives is exactly what went to the file.
    planned.edit.bytes = planned.plan.join();
    files.replace(path, original, planned.edit.bytes);
}

}  // namespace

void SceneFiles::replaceUnchanged(const std::string& path, const FileStamp& read,
                                  std::string_view original, std::string_view bytes) {
    // Held to the end of the function, so the check and the replacement happen under one lock. No
    // wait note is passed, so a lock held elsewhere fails at once.
    const FileLock lock(path, sceneFileNamed(path));
    requireUnchanged(path, lock, read, original);
    replace(path, original, bytes);
}

SceneEdit insertIntoFile(const std::string& path, std::string records, const InsertRequest& request,
                         FileWriter& writer, BackupMode backup, const InsertCheck& check,
                         const FileLock::WaitNote& onWait, bool keepBytes) {
    // Parsed before the lock is taken, so faulty records fail without waiting for another program.
    // The set must outlive the plan, which reads the records again while writing.
    const RecordSet set = RecordSet::parse(std::move(records));
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    // The document takes over the bytes; from here file.bytes() is the original text, and `read`
    // is used only for its stamp.
    An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    if (check) check(file, set);
    PlannedEdit planned = planInsert(file, set, request);
    // What is written now are ranges of the bytes and the records' lines.
    file.forgetChunks();
    // Checked after the planning, right before the write, so that a change made during the slow
    // steps is still noticed.
    requireUnchanged(path, lock, read.stamp, file.bytes());
    writeEdit(SceneFiles(writer, backup), path, file.bytes(), planned, keepBytes);
    return std::move(planned.edit);
}

SceneEdit addTerrainToFile(const std::string& path, const TerrainGrid& grid,
                           const TerrainRequest& request, FileWriter& writer, BackupMode backup,
                           const FileLock::WaitNote& onWait) {
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    const An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    // The plan refers to the bytes of `file` and to `grid`, so both have to stay alive until
    // writeEdit returns.
    PlannedEdit planned = planTerrain(file, grid, request);
    requireUnchanged(path, lock, read.stamp, file.bytes());
    writeEdit(SceneFiles(writer, backup), path, file.bytes(), planned, false);
    return std::move(planned.edit);
}

SceneEdit removeFromFile(const std::string& path, std::string_view scene, std::string_view prefix,
                         FileWriter& writer, BackupMode backup, const FileLock::WaitNote& onWait) {
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    const An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    // When the scene holds no matching element this throws, before any write or backup.
    PlannedEdit planned = planRemove(file, scene, prefix);
    requireUnchanged(path, lock, read.stamp, file.bytes());
    writeEdit(SceneFiles(writer, backup), path, file.bytes(), planned, false);
    return std::move(planned.edit);
}

PlantEdit plantIntoFile(const std::string& path, const TerrainGrid& grid,
                        const TerrainRequest& terrain, const RecordSet& records,
                        const InsertRequest& request, FileWriter& writer, BackupMode backup,
                        const InsertCheck& check, const FileLock::WaitNote& onWait,
                        bool keepBytes) {
    const FileLock lock(path, sceneFileNamed(path), onWait);
    InputFile read = readLocked(path, lock);
    An8Document file = An8Document::parse(std::move(read.bytes), sceneFileNamed(path));
    // An unknown scene is refused here, before the caller's check runs.
    requireScene(file, request.scene);
    if (check) check(file, records);
    PlantEdit edit;
    // The usual way is one plan over the file as read. Without a plan, the two steps below are
    // taken one after the other in memory.
    if (std::optional<PlannedPlant> planned = planPlant(file, grid, terrain, records, request)) {
        file.forgetChunks();
        edit.terrain = std::move(planned->terrain);
        // writeEdit takes a single edit with its plan, so the plan for both changes travels with
        // the records' counts, and joined bytes end up in edit.records.
        PlannedEdit whole{std::move(planned->records), std::move(planned->plan)};
        requireUnchanged(path, lock, read.stamp, file.bytes());
        writeEdit(SceneFiles(writer, backup), path, file.bytes(), whole, keepBytes);
        edit.records = std::move(whole.edit);
        return edit;
    }
    edit.terrain = addTerrain(file, grid, terrain);
    // The insert needs a document whose positions fit the text with the ground in it, so that text
    // is parsed anew. Its bytes are moved out of edit.terrain, which keeps the counts.
    const An8Document grounded =
        An8Document::parse(std::move(edit.terrain.bytes), sceneFileNamed(path));
    edit.records = insertRecords(grounded, records, request);
    // Compared with the text first read, not with `grounded`, which was never on disk. The backup
    // below likewise gets the state before both steps.
    requireUnchanged(path, lock, read.stamp, file.bytes());
    SceneFiles(writer, backup).replace(path, file.bytes(), edit.records.bytes);
    // insertRecords has built the whole text on this way, so it is dropped after the write to
    // match what the planned way returns.
    if (!keepBytes) edit.records.bytes.clear();
    return edit;
}

// Each call reads and parses the whole file again, so the names are those on disk at that moment.
std::vector<std::string> objectNames(const std::string& path) {
    std::vector<std::string> names;
    for (NamedChunk& object : readDocument(path).objects()) names.push_back(std::move(object.name));
    return names;
}

}  // namespace quillow::scene
