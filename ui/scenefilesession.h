// SPDX-License-Identifier: MIT
#pragma once

#include "scene/an8document.h"
#include "scene/scenefiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillow {

// The one scene file both windows use: its path, its text as last read or written, the
// scene runs go into, the files opened before (kept between starts) and the option
// "Objects Follow the Terrain" (kept too, off until the user turns it on).
class SceneFileSession : public QObject {
    Q_OBJECT

  public:
    SceneFileSession();

    bool isOpen() const { return mDocument.has_value(); }
    const std::string& path() const { return mPath; }
    const scene::An8Document& document() const { return *mDocument; }
    // The open file's objects a run may place, each once: its ground (`terrain`, set when the
    // file has one) and names a record cannot carry left out, as the name prompts refuse them.
    std::vector<std::string> placeableObjects(bool* terrain = nullptr) const;
    // The scene runs go into; empty when the file has none.
    const std::string& sceneName() const { return mScene; }

    void open(std::string path, scene::An8Document document, std::string sceneName);
    void setScene(std::string sceneName);
    // The file's text after an edit this program wrote.
    void replaceDocument(scene::An8Document document);

    // The most recent first.
    QStringList recentFiles() const { return mRecent; }
    static constexpr int kRecentFiles = 8;

    bool followTerrain() const { return mFollowTerrain; }
    void setFollowTerrain(bool on);
    // How an edit keeps the file as it was (kept between starts; simple .bak at first).
    scene::BackupMode backupMode() const { return mBackupMode; }
    void setBackupMode(scene::BackupMode mode);
    // The map's terrain keeps every step-th cell: what Export Terrain writes and a run that
    // follows the terrain stands on. 1 (every cell) at first.
    std::int32_t terrainStep() const { return mTerrainStep; }
    void setTerrainStep(std::int32_t step);
    // The main window's exported field keeps every step-th point of its squares a side (and
    // the last). 1 (every point) at first.
    std::int32_t fieldTerrainStep() const { return mFieldTerrainStep; }
    void setFieldTerrainStep(std::int32_t step);

    // The prefix the last insert used, offered for the next.
    std::string lastPrefix = "eobject";
    // What the last action did, shown under the file's line in the File menu.
    QString lastResult;

    // "Scene File: forest.an8, scene "scene01"", or that none is open.
    QString statusText() const;

  signals:
    void changed();

  private:
    std::string mPath;
    std::optional<scene::An8Document> mDocument;
    std::string mScene;
    QStringList mRecent;
    bool mFollowTerrain = false;
    scene::BackupMode mBackupMode = scene::BackupMode::Simple;
    std::int32_t mTerrainStep = 1;
    std::int32_t mFieldTerrainStep = 1;
};

}  // namespace quillow
