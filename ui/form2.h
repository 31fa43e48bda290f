// SPDX-License-Identifier: MIT
#pragma once

// Form2 is the map window: the height map's size fields and Picture1, on which the user
// paints the map with the circle brush, the settings and Text1 of "Generate Code!", and
// Command5 with RichTextBox1, which receives the point dump. Every handler reads the
// controls, calls the height map library and shows what it gives back; the window keeps
// only the HeightMap, peaksFactor and the picture's size in twips.

#include "core/dialogs.h"
#include "core/objectnamelist.h"
#include "core/placement.h"
#include "core/randomsource.h"
#include "core/runvalues.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"
#include "ui/mapactions.h"

#include <QMainWindow>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace quillow {

class DensityActions;
class LongLineEdit;
class GroundTools;
class MapActions;
class TerrainActions;
class MapHistory;
class PlacementActions;
class PictureBox;
class RichTextBox;
class SpeciesActions;

class Form2 : public QMainWindow, public MapWindow {
    Q_OBJECT

  public:
    // `names` and `random` are the program's one list and random source; they outlive the
    // window. Constructing the window is its load step.
    Form2(const ObjectNameList& names, RandomSource& random, QWidget* parent = nullptr);
    ~Form2() override;

    // Where prompts and failures go; nullptr returns to the Qt dialogs.
    void setDialogs(Dialogs* dialogs);
    Dialogs& dialogs() const override;
    // The divisor or multiplier the last run was given as typed; none before a run, or for a
    // run that asked none.
    const std::optional<std::string>& lastRunAnswer() const { return mLastRunAnswer; }
    // Bytes the showing of a run's text or a dump may take; 0, the default, is the memory
    // free at each one.
    void setMemoryLimit(std::uint64_t bytes) { mMemoryLimit = bytes; }

    // Asked before each run; a false answer stops it before it reads anything.
    void setRunCheck(std::function<bool()> check) { mRunCheck = std::move(check); }
    // Whether "Generate Code!" puts each object on the terrain between the cells' middles
    // (the scene file's option); unset, it never does.
    void setFollowTerrain(std::function<bool()> on) { mFollowTerrain = std::move(on); }
    // The step of the terrain followed; 1 without.
    void setTerrainStep(std::function<std::int32_t()> step) { mTerrainStep = std::move(step); }

    // The menus above the client area, where features beyond the controls are reached.
    QMenu* fileMenu() const { return mFileMenu; }
    QMenu* editMenu() const { return mEditMenu; }
    QMenu* viewMenu() const { return mViewMenu; }
    QMenu* optionsMenu() const { return mOptionsMenu; }
    // The client area: every control of the window, at its place in twips.
    QWidget* client() const { return mClient; }

    const HeightMap& heightMap() const override { return mMap; }
    std::uint8_t peaksFactor() const { return mPeaksFactor; }
    // Picture1's size in twips as "Update Map" set it (its table size before that).
    PictureSize pictureSize() const override { return mPictureSize; }

    // The undo history of the grid and the picture, and the menu items that reach beyond the
    // controls (the map view, import and export).
    MapHistory& history() const { return *mHistory; }
    MapActions& mapActions() const { return *mActions; }
    TerrainActions& terrainActions() const { return *mTerrain; }
    // The density layer's menu, its painting and its use in runs.
    DensityActions& density() const { return *mDensity; }
    // A press on the picture at (x, y) twips, from Picture1 or the map view.
    void pressPicture(float x, float y) override { onPicture1Press(x, y); }

    // What the controls hold, as "Generate Code!", a press on Picture1, and "Update Map" and
    // Command5 take it.
    MapInputs mapInputs() const;
    BrushInputs brushInputs() const;
    MapSizeInputs mapSizeInputs() const;

    // Replaces Text1's text with a run's records; Text1 takes the string over.
    void showSceneText(std::string text);
    // What Text1 holds, in UTF-8.
    std::string sceneText() const;
    // The places the last run shown or saved drew, kept or drawn again: 0 without the
    // placement options that draw a place again.
    std::int64_t lastRunCandidates() const { return mLastRunCandidates; }
    // The last run's values, as its generator left them, while Text1 holds that run's text
    // untouched; the caller takes them over. None otherwise, or once taken.
    std::shared_ptr<RunValues> takeRunValues();
    // The placement options and the preview's menu entry.
    PlacementActions& placement() const { return *mPlacement; }
    // The clearings and paths drawn in the map view.
    GroundTools& groundTools() const { return *mGroundTools; }
    // What "Generate Code!" places with: the placement options with the painted density, the
    // clearings and paths.
    PlacementOptions runPlacement() const;
    // The species table's menu entry.
    SpeciesActions& species() const { return *mSpecies; }
    // The controls the menus' actions read or fill: "Use Multiple Objects" and "Radius".
    QCheckBox& check1() const { return *mCheck1; }
    QLineEdit& txtRad() const { return *mTxtRad; }
    // Replaces RichTextBox1's text.
    void showDump(std::string_view text);

  signals:
    // "Back to other Screen" was clicked, or the window was closed; it has hidden itself.
    void mainWindowRequested();
    // A run's records went into Text1.
    void runShown();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void arrangeTabOrder();
    // Runs one handler's action; a failure is shown and ends it.
    template <class Action>
    void guarded(const char* control, Action&& action);
    // TooLargeError naming `box` when `characters` would not fit in memory once shown.
    void requireRoomToShow(const char* box, const char* what, std::size_t characters,
                           double bytesPerCharacter) const;

    void onCommand3Click();  // "Update Map"
    void onCommand1Click();  // "Show Heights"
    void onPicture1Press(float x, float y);
    void onTxtSmallinatorChange();
    void onCommand2Click();  // "Generate Code!"
    void onCommand5Click();  // the point dump
    void onCommand4Click();  // "Back to other Screen"

    const ObjectNameList& mNames;
    RandomSource& mRandom;
    std::unique_ptr<Dialogs> mQtDialogs;
    std::function<bool()> mRunCheck;
    std::function<bool()> mFollowTerrain;
    std::function<std::int32_t()> mTerrainStep;
    Dialogs* mDialogs = nullptr;
    std::optional<std::string> mLastRunAnswer;

    HeightMap mMap;
    std::uint8_t mPeaksFactor = 0;
    PictureSize mPictureSize;
    std::uint64_t mMemoryLimit = 0;
    std::unique_ptr<MapHistory> mHistory;
    // Goes before the history it reads from.
    std::unique_ptr<MapActions> mActions;
    TerrainActions* mTerrain = nullptr;   // a child of the window
    DensityActions* mDensity = nullptr;   // a child of the window
    GroundTools* mGroundTools = nullptr;  // a child of the window

    QWidget* mClient = nullptr;
    QMenu* mFileMenu = nullptr;
    QMenu* mEditMenu = nullptr;
    QMenu* mViewMenu = nullptr;
    QMenu* mOptionsMenu = nullptr;
    std::int64_t mLastRunCandidates = 0;
    std::shared_ptr<RunValues> mRunValues;
    std::uint64_t mRunValuesRevision = 0;  // Text1's, when it showed the run
    PlacementActions* mPlacement = nullptr;
    SpeciesActions* mSpecies = nullptr;

    PictureBox* mPicture1 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    QLineEdit* mTxtAlt = nullptr;
    QLineEdit* mTxtRad = nullptr;
    QPushButton* mCommand1 = nullptr;
    QPushButton* mCommand2 = nullptr;
    QCheckBox* mCheck3 = nullptr;
    QCheckBox* mCheck2 = nullptr;
    QLineEdit* mText6 = nullptr;
    QLineEdit* mText5 = nullptr;
    QLabel* mLabel5 = nullptr;
    QLabel* mLabel4 = nullptr;
    QPushButton* mCommand3 = nullptr;
    QLabel* mLabel3 = nullptr;
    QPushButton* mCommand4 = nullptr;
    QCheckBox* mCheck1 = nullptr;
    QLineEdit* mTxtMax = nullptr;
    QLabel* mLabel7 = nullptr;
    QLineEdit* mText4 = nullptr;
    QLineEdit* mText3 = nullptr;
    QLabel* mLabel8 = nullptr;
    QLabel* mLabel9 = nullptr;
    QLabel* mLabel6 = nullptr;
    QLineEdit* mTxtSmallinator = nullptr;
    QPushButton* mCommand5 = nullptr;
    RichTextBox* mRichTextBox1 = nullptr;
    LongLineEdit* mText1 = nullptr;
};

}  // namespace quillow
