// SPDX-License-Identifier: MIT
// Reading a scene file whole, and replacing it through the program's atomic writer with its
// state before the first change of this program start kept beside it as <name>.bak.
#pragma once

#include "core/fileinput.h"
#include "core/filelock.h"
#include "core/filewriter.h"
#include "scene/sceneedit.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::scene {

// "The scene file "forest.an8"": how messages name it.
std::string sceneFileNamed(const std::string& path);
// The file's bytes; IoError naming the path and the reason, also at once for a FIFO or a
// device; TooLargeError when it would not fit in the memory free.
std::string readFile(const std::string& path);
// The file read and parsed; its SyntaxError names the path.
An8Document readDocument(const std::string& path);

// The file's bytes and which file they came from, to tell a change before it is replaced.
InputFile readForEdit(const std::string& path);

// How the state of a file before a change is kept, as GNU tools' --backup names them.
enum class BackupMode {
    Simple,    // <name>.bak, written at the first change of a program start
    Numbered,  // <name>.~1~, <name>.~2~, ...: one more at every change
    None,
};

class SceneFiles {
  public:
    explicit SceneFiles(FileWriter& writer, BackupMode backup = BackupMode::Simple)
        : mWriter(writer), mBackup(backup) {}

    // Replaces the file at `path`, whose bytes were `original`, with `bytes`, keeping
    // `original` in the backup the mode asks for (simple: the first time a path is replaced
    // in this program, by any SceneFiles), as the writer's replaceFileKeeping does: when the
    // file itself cannot be written, no backup is left. IoError from the writer, the file as
    // it was.
    void replace(const std::string& path, std::string_view original, std::string_view bytes);
    // The same with the bytes as `plan` writes them, handed to the writer as they are made.
    void replace(const std::string& path, std::string_view original, const EditPlan& plan);
    // The same once the file at `path` is still what `read` stamped and holds `original`,
    // under the file's lock: IoError naming the holder when another program writes it now,
    // IoError saying so when it changed since it was read; nothing is written then.
    void replaceUnchanged(const std::string& path, const FileStamp& read, std::string_view original,
                          std::string_view bytes);

    // Whether `path` was backed up in this program start.
    static bool backedUp(const std::string& path);
    // The name of the next numbered backup of `path`: one past the highest `path.~N~` there.
    static std::string nextNumberedBackup(const std::string& path);

  private:
    // `whole`, when given, is all `pieces` gives, for a writer that takes it at once.
    void replaceWith(const std::string& path, std::string_view original,
                     const FileWriter::Pieces& pieces, const std::string_view* whole);

    FileWriter& mWriter;
    BackupMode mBackup;
};

// The whole of an edit as the windows and the command line make it, each reading the file
// when it is called. Every fault of the file or the records (SyntaxError) or of the request
// (Failure) comes before anything is written; IoError when the file cannot be read or
// written. On any failure the file is as it was and no .bak is made. The file's lock is held
// from the read to the write: while another program holds it, `onWait` is told and the edit
// waits (without `onWait` it fails naming the holder). A file changed meanwhile by a program
// that takes no lock is not replaced. Without `keepBytes` the new bytes are handed to the
// writer as they are made, never held whole, and the edit's `bytes` stay empty; the terrain
// and the removal are always written so.
// Runs on the file and the records read, before anything is written; it throws to refuse.
using InsertCheck = std::function<void(const An8Document& file, const RecordSet& records)>;
SceneEdit insertIntoFile(const std::string& path, std::string records, const InsertRequest& request,
                         FileWriter& writer, BackupMode backup = BackupMode::Simple,
                         const InsertCheck& check = {}, const FileLock::WaitNote& onWait = {},
                         bool keepBytes = true);
// The scene's elements named the prefix and digits taken out (removeRecords).
SceneEdit removeFromFile(const std::string& path, std::string_view scene, std::string_view prefix,
                         FileWriter& writer, BackupMode backup = BackupMode::Simple,
                         const FileLock::WaitNote& onWait = {});
// The ground added (addTerrain), then the records inserted (insertRecords), in one write.
struct PlantEdit {
    SceneEdit terrain;
    SceneEdit records;
};
PlantEdit plantIntoFile(const std::string& path, const TerrainGrid& grid,
                        const TerrainRequest& terrain, const RecordSet& records,
                        const InsertRequest& request, FileWriter& writer,
                        BackupMode backup = BackupMode::Simple, const InsertCheck& check = {},
                        const FileLock::WaitNote& onWait = {}, bool keepBytes = true);
SceneEdit addTerrainToFile(const std::string& path, const TerrainGrid& grid,
                           const TerrainRequest& request, FileWriter& writer,
                           BackupMode backup = BackupMode::Simple,
                           const FileLock::WaitNote& onWait = {});
// The names of the file's objects, in the file's order.
std::vector<std::string> objectNames(const std::string& path);

}  // namespace quillow::scene
