// SPDX-License-Identifier: MIT
#pragma once

#include "core/filewriter.h"
#include "core/objectnamelist.h"
#include "scene/terrain.h"
#include "ui/scenedialogs.h"
#include "ui/scenefilesession.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMainWindow;
class QMenu;

namespace quillow {

class Dialogs;
class Form1;
class Form2;

// The scene-file part of one window's menus: File → Open Scene File… (with the files opened
// before), the file and scene in use, Use the File's Objects, Insert into Scene…, Export
// Terrain…, and Options → Objects Follow the Terrain. Both windows' actions share one
// SceneFileSession. The actions read the window's controls, call the scene library, and
// show what came of it; prompts, questions and failures go through the window's Dialogs,
// file and list choices through SceneDialogs, files through a FileWriter.
class SceneFileActions : public QObject {
    Q_OBJECT

  public:
    // For the main window; `names` is the program's one list.
    SceneFileActions(Form1& window, SceneFileSession& session, ObjectNameList& names);
    // For the map window, which fills the main window's List1 when it takes the file's names.
    SceneFileActions(Form2& window, Form1& mainWindow, SceneFileSession& session,
                     ObjectNameList& names);
    ~SceneFileActions() override;

    // nullptr returns to the Qt dialogs and AtomicFileWriter.
    void setSceneDialogs(SceneDialogs* dialogs);
    void setFileWriter(FileWriter* files);

    QAction* openAction() const { return mOpen; }
    QMenu* recentMenu() const { return mRecent; }
    QAction* statusAction() const { return mStatus; }
    QAction* resultAction() const { return mResult; }
    QAction* useObjectsAction() const { return mUseObjects; }
    QAction* insertAction() const { return mInsert; }
    QAction* exportTerrainAction() const { return mExportTerrain; }
    QAction* followTerrainAction() const { return mFollowTerrain; }
    QAction* plantAction() const { return mPlant; }
    QMenu* backupsMenu() const { return mBackups; }
    // Squares a side of the field's ground that Plant into Scene writes.
    static constexpr std::int64_t kPlantResolution = 100;
    // Options → Terrain Step…: the map window's keeps every K-th cell of the map, the main
    // window's every K-th point of the field's squares a side.
    QAction* terrainStepAction() const { return mTerrainStep; }
    void chooseTerrainStep();

    // Whether the names a run is about to use are objects of the open file, or the user
    // wants to run anyway.
    bool checkRunNames();

  private:
    SceneFileActions(QMainWindow& window, Form1* form1, Form2* form2, Form1& mainWindow,
                     SceneFileSession& session, ObjectNameList& names);
    void addActions();
    void refresh();
    Dialogs& dialogs() const;

    void openSceneFile();
    void openPath(const std::string& path);
    void chooseScene();
    void useFilesObjects();
    void insertIntoScene();
    void exportTerrain();
    // The ground Export Terrain writes: the map window's map at a multiplier and step, worked
    // out from the map as it is written, or the main window's field as a grid.
    struct WindowGround {
        std::optional<scene::TerrainGrid> field;
        std::int16_t multiplier = 0;
        std::int32_t step = 1;
    };
    // The ground of this window's field or map, after asking what it needs; none on Cancel.
    std::optional<WindowGround> terrainOfWindow();
    // Whether the ground may be made with `value` when the run used `ranValue` (typed `ran`):
    // asked when they differ.
    bool keepsRunGround(const std::optional<std::string>& ran, double ranValue, double value);
    void plantIntoScene();
    // The ground the last run stands on, without asking; none before a run.
    std::optional<scene::TerrainGrid> groundOfLastRun(std::string& described);
    std::string recordsOfWindow() const;
    // Runs an action; a failure is shown and ends it.
    template <class Action>
    void guarded(const char* action, Action&& run);

    QMainWindow& mWindow;
    Form1* mForm1 = nullptr;
    Form2* mForm2 = nullptr;
    Form1& mMainWindow;
    SceneFileSession& mSession;
    ObjectNameList& mNames;
    std::unique_ptr<SceneDialogs> mQtSceneDialogs;
    std::unique_ptr<FileWriter> mSaveFileWriter;
    SceneDialogs* mSceneDialogs = nullptr;
    FileWriter* mFiles = nullptr;

    QAction* mOpen = nullptr;
    QMenu* mRecent = nullptr;
    QAction* mStatus = nullptr;
    QAction* mResult = nullptr;
    QAction* mUseObjects = nullptr;
    QAction* mInsert = nullptr;
    QAction* mExportTerrain = nullptr;
    QAction* mFollowTerrain = nullptr;
    QAction* mPlant = nullptr;
    QMenu* mBackups = nullptr;
    QAction* mTerrainStep = nullptr;
};

}  // namespace quillow
