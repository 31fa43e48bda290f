// SPDX-License-Identifier: MIT
#pragma once

// The windows. Form1 is the main window: it holds the field generator's settings and Text1,
// the object name list's buttons, and the button that leads to the map window. Handlers
// read their controls into the core's typed inputs, call the core, and write the result back;
// every prompt, question and failure goes through a Dialogs (QtDialogs unless a test sets
// its own), every save through a FileWriter (AtomicFileWriter likewise).

#include "core/dialogs.h"
#include "field/fieldinputs.h"
#include "core/filewriter.h"
#include "core/objectnamelist.h"
#include "core/randomsource.h"
#include "core/runvalues.h"

#include <QMainWindow>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

class QAction;

namespace quillow {

class PlacementActions;
class SceneTextEdit;
class SpeciesActions;

class Form1 : public QMainWindow {
    Q_OBJECT

  public:
    // `names` and `random` are the program's one list and random source; they outlive the
    // window.
    Form1(ObjectNameList& names, RandomSource& random, QWidget* parent = nullptr);
    ~Form1() override;

    // Where prompts, questions and failures go; nullptr returns to the Qt dialogs.
    void setDialogs(Dialogs* dialogs);
    Dialogs& dialogs() const;
    // The divisor or multiplier the last run was given as typed; none before a run, or for a
    // run that asked none.
    const std::optional<std::string>& lastRunAnswer() const { return mLastRunAnswer; }
    // Where "Generate Field" saves; nullptr returns to AtomicFileWriter.
    void setFileWriter(FileWriter* files);
    // Text1 holds the run's text (a byte a character) and about 0.2 bytes a character for its
    // paragraphs; a copy of it all, once pasted, takes 3 more (UTF-16 here, UTF-8 for the
    // program it goes to). The rest is room to spare.
    static constexpr double kShowingBytesPerCharacter = 5;

    // Bytes a run and the showing of its text may take; 0, the default, is the memory free
    // at each run.
    void setMemoryLimit(std::uint64_t bytes) { mMemoryLimit = bytes; }

    // What the controls hold, as "Generate Field" takes it.
    FieldInputs fieldInputs() const;

    // Asked before each run; a false answer stops it before it reads anything.
    void setRunCheck(std::function<bool()> check) { mRunCheck = std::move(check); }

    // The menus above the client area, where features beyond the controls are reached.
    QMenu* fileMenu() const { return mFileMenu; }
    QMenu* viewMenu() const { return mViewMenu; }
    QMenu* optionsMenu() const { return mOptionsMenu; }
    // Options → Save in the Modeller's Layout: a saved run's records one sub-chunk a line with
    // CR LF, as an insert writes them, instead of quoted lines. Off at first, kept.
    QAction* modellerLayoutAction() const { return mModellerLayout; }
    // The client area: every control of the window, at its place in twips.
    QWidget* client() const { return mClient; }

    // Replaces Text1's text with a run's records, joined (`recordEnds` marks where each ends);
    // Text1 takes the string over.
    void showSceneText(std::string text, std::span<const std::size_t> recordEnds);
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
    // The species table's menu entry.
    SpeciesActions& species() const { return *mSpecies; }
    // The controls the menus' actions fill: the name list and "Use Multiple Objects".
    QListWidget& list1() const { return *mList1; }
    QCheckBox& check1() const { return *mCheck1; }

  signals:
    // "Map it yourself!" was clicked.
    void mapWindowRequested();
    // A run's records went into Text1, or into the file at `path`.
    void runShown();
    void runSaved(const QString& path);

  private:
    void buildControls();
    void arrangeTabOrder();

    void onCommand1Click();  // "Generate Field"
    void onCommand2Click();  // "Add Object to Field"
    void onCommand3Click();  // "Change Object01"
    // Whether a name typed at a prompt can stand in a record; else says why.
    bool acceptName(std::string_view button, std::string_view name);
    void onCheck4Click();
    void onChkAltitudeClick();
    void onOptionClick();
    void onTxtZChange();

    ObjectNameList& mNames;
    RandomSource& mRandom;
    std::unique_ptr<Dialogs> mQtDialogs;
    std::function<bool()> mRunCheck;
    std::unique_ptr<FileWriter> mSaveFileWriter;
    Dialogs* mDialogs = nullptr;
    std::optional<std::string> mLastRunAnswer;
    FileWriter* mFiles = nullptr;
    std::uint64_t mMemoryLimit = 0;

    QWidget* mClient = nullptr;
    QMenu* mFileMenu = nullptr;
    QMenu* mViewMenu = nullptr;
    QMenu* mOptionsMenu = nullptr;
    QAction* mModellerLayout = nullptr;
    std::int64_t mLastRunCandidates = 0;
    std::shared_ptr<RunValues> mRunValues;
    std::uint64_t mRunValuesRevision = 0;  // Text1's, when it showed the run
    PlacementActions* mPlacement = nullptr;
    SpeciesActions* mSpecies = nullptr;

    SceneTextEdit* mText1 = nullptr;
    QPushButton* mCommand1 = nullptr;
    QLineEdit* mText2 = nullptr;
    QLineEdit* mText3 = nullptr;
    QLineEdit* mText4 = nullptr;
    QLineEdit* mText5 = nullptr;
    QLineEdit* mText6 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    QLabel* mLabel3 = nullptr;
    QLabel* mLabel4 = nullptr;
    QLabel* mLabel5 = nullptr;
    QListWidget* mList1 = nullptr;
    QPushButton* mCommand2 = nullptr;
    QCheckBox* mCheck1 = nullptr;
    QCheckBox* mCheck2 = nullptr;
    QCheckBox* mCheck3 = nullptr;
    QLineEdit* mTxtZ = nullptr;
    QLabel* mLabel6 = nullptr;
    QCheckBox* mCheck4 = nullptr;
    QGroupBox* mFrame1 = nullptr;
    QCheckBox* mChkAltitude = nullptr;
    QRadioButton* mOptSine = nullptr;
    QRadioButton* mOptPara = nullptr;
    QRadioButton* mOptx3 = nullptr;
    QRadioButton* mOptParaHill = nullptr;
    QButtonGroup* mSurfaces = nullptr;
    QPushButton* mCommand3 = nullptr;
    QPushButton* mCommand4 = nullptr;
};

}  // namespace quillow
