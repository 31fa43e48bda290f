// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/objectnamelist.h"
#include "core/randomsource.h"
#include "preview/topview.h"
#include "ui/scenefilesession.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillow {

namespace scene {
struct SceneRecords;
}
namespace view3d {
struct StandIns;
}

class Form1;
class Form2;
class PreviewWindow;
class TopView;
class View3DWindow;
class SceneDialogs;
class SceneFileActions;

// The program: its one object name list and random source, the main window, and the map
// window, which the first "Map it yourself!" creates and which then lives until the end.
// Closing the main window ends the program; closing the map window only hides it.
class QuillowApp : public QObject {
    Q_OBJECT

  public:
    explicit QuillowApp(RandomSource::Clock clock = {});
    ~QuillowApp() override;

    // Shows the main window alone.
    void start();

    Form1& mainWindow() { return *mForm1; }
    // nullptr until the first "Map it yourself!".
    Form2* mapWindow() { return mForm2.get(); }
    ObjectNameList& names() { return mNames; }
    RandomSource& random() { return mRandom; }

    // Where both windows' prompts and failures go, the map window's too once it exists;
    // nullptr returns to the Qt dialogs.
    void setDialogs(Dialogs* dialogs);

    // The open scene file both windows use, and each window's scene-file menu actions
    // (the map window's once it exists).
    SceneFileSession& sceneFile() { return mSceneFile; }
    SceneFileActions& mainSceneActions() { return *mSceneActions1; }
    SceneFileActions* mapSceneActions() { return mSceneActions2; }
    // Where both windows' file and list choices go; nullptr returns to the Qt dialogs.
    void setSceneDialogs(SceneDialogs* dialogs);

    // "Map it yourself!": creates the map window on the first call, then shows it beside the
    // main window and activates it.
    void showMapWindow();
    // "Back to other Screen": shows and activates the main window.
    void showMainWindow();
    // "View → Preview" of either window: creates the preview on the first call, shows the
    // last run in it and activates it.
    void showPreview();
    // nullptr until the first "View → Preview".
    PreviewWindow* previewWindow() { return mPreview.get(); }
    // "View → 3-D View" of either window, alike; nullptr until the first.
    void showView3d();
    View3DWindow* view3dWindow() { return mView3d.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Where the last run went, which the preview shows.
    enum class LastRun { None, MainText1, MapText1, SavedFile };
    void noteRun(LastRun run, const QString& path = {});
    // Reads the last run once for both views, kept until the next run; false with
    // mLastProblem saying why when there is none to show.
    bool readLastRun();
    // Shows the last run in the preview, and in the 3-D view.
    void refreshPreview();
    void refreshView3d();
    // A change to the map window's grid: the 3-D view's ground follows it.
    void mapEdited();

    ObjectNameList mNames;
    RandomSource mRandom;
    Dialogs* mDialogs = nullptr;
    SceneDialogs* mSceneDialogs = nullptr;
    SceneFileSession mSceneFile;  // outlives both windows, whose actions use it
    std::unique_ptr<Form1> mForm1;
    std::unique_ptr<Form2> mForm2;
    std::unique_ptr<PreviewWindow> mPreview;
    LastRun mLastRun = LastRun::None;
    QString mLastSavedPath;
    std::int64_t mLastCandidates = 0;
    std::shared_ptr<const DensityMask> mLastDensity;  // the last run's, for the preview's tint
    GroundRect mLastField;                            // the main window's field of that run
    GroundMarks mLastMarks;                           // the last run's clearings and paths
    bool mPreviewStale = false;
    // The last run's values, for both views: the generator's while Text1 holds the run's text
    // untouched, else read back from the text.
    bool mLastReadDone = false;
    std::shared_ptr<const RunValues> mLastValues;
    std::shared_ptr<TopView> mLastView;  // once the preview has asked
    QString mLastSource;
    QString mLastProblem;
    std::optional<double> mLastMultiplier;
    std::unique_ptr<View3DWindow> mView3d;
    bool mView3dStale = false;
    // Owned by their windows.
    SceneFileActions* mSceneActions1 = nullptr;
    SceneFileActions* mSceneActions2 = nullptr;
};

}  // namespace quillow
