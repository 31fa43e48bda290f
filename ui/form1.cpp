// SPDX-License-Identifier: MIT
#include "ui/form1.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "field/fieldgenerator.h"
#include "field/surfacename.h"
#include "core/memorybudget.h"
#include "core/numbers.h"
#include "scene/records.h"
#include "ui/answerrecorder.h"
#include "ui/controlfactory.h"
#include "textbox/lineedit.h"
#include "ui/placementactions.h"
#include "ui/qtdialogs.h"
#include "ui/speciesactions.h"
#include "textbox/scenetextedit.h"
#include "ui/twips.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace quillow {
namespace {

// Courier at 9.75 pt where the system has a fixed-pitch match for it, else the system's
// fixed font at that size.
QFont sceneTextFont() {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Normal);
    // QFontInfo describes the font the system really matched; the QFont itself would merely repeat
    // the request made above.
    if (QFontInfo(font).fixedPitch()) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(9.75);
    fixed.setWeight(QFont::Normal);
    return fixed;
}

// Text1 holds any length, but the clipboard and input methods count a text's characters in
// an int.
constexpr std::uint64_t kMostShownCharacters = std::numeric_limits<int>::max() - 1;

}  // namespace

namespace {

// Shared by the constructor, which reads the setting, and the toggle, which writes it.
constexpr const char* kModellerLayoutKey = "save/modellerLayout";

// Saves a run's quoted lines in the modeller's own layout instead.
class ModellerLayoutWriter : public FileWriter {
  public:
    explicit ModellerLayoutWriter(FileWriter& files) : mFiles(files) {}
    void writeFile(const std::string& path, std::string_view bytes) override {
        // The text is parsed and laid out in full before the inner writer is called, so a failure
        // in either step leaves the target file unwritten.
        mFiles.writeFile(path, scene::modellerLayout(scene::RecordSet::parse(std::string(bytes))));
    }

  private:
    FileWriter& mFiles;
};

}  // namespace

// The window owns the default dialogs and file writer, while mDialogs and mFiles merely point at
// the ones in use. The setters change those pointers alone, so a replacement stays the caller's
// property.
Form1::Form1(ObjectNameList& names, RandomSource& random, QWidget* parent)
    : QMainWindow(parent),
      mNames(names),
      mRandom(random),
      mQtDialogs(std::make_unique<QtDialogs>(this)),
      mSaveFileWriter(std::make_unique<AtomicFileWriter>()),
      mDialogs(mQtDialogs.get()),
      mFiles(mSaveFileWriter.get()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillow"));
    mClient = makeClientArea(*this, 8385, 7365);
    QPalette white = mClient->palette();
    white.setColor(QPalette::Window, Qt::white);
    mClient->setPalette(white);
    // A plain child widget does not fill its own background, so without this the white palette
    // would not show.
    mClient->setAutoFillBackground(true);
    mFileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    mViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    mOptionsMenu = menuBar()->addMenu(QStringLiteral("&Options"));
    // The callback looks mDialogs up at each call, so dialogs set later through setDialogs reach
    // these actions too.
    mPlacement = new PlacementActions(*this, *mViewMenu, *mOptionsMenu, PlacementScope::Field,
                                      [this]() -> Dialogs& { return *mDialogs; });
    mModellerLayout = mOptionsMenu->addAction(QStringLiteral("Save in the &Modeller's Layout"));
    mModellerLayout->setCheckable(true);
    // Restored before the signal is connected, so loading the setting does not write it back.
    mModellerLayout->setChecked(
        QSettings().value(QLatin1String(kModellerLayoutKey), false).toBool());
    connect(mModellerLayout, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(kModellerLayoutKey), on); });
    mSpecies = new SpeciesActions(*this, *mOptionsMenu, PlacementScope::Field,
                                  [this]() -> Dialogs& { return *mDialogs; });

    // The tab order needs the controls to exist, so they are built first.
    buildControls();
    arrangeTabOrder();
    // The load step: the list arrives seeded with "object01" and List1 stays empty.
    mText1->setFocus();
}

Form1::~Form1() = default;

// Rectangles are left, top, width and height in twips, relative to the parent. The four surface
// options have Frame1 as parent, so their positions count from its corner and they hide with it.
void Form1::buildControls() {
    mText1 =
        makeControl<SceneTextEdit>(mClient, "Text1", {0, 0, 5655, 2055}, QStringLiteral("Text1"));
    mText1->setFont(sceneTextFont());
    mText1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mText1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves on to the next control instead of typing a tab character into the scene text.
    mText1->setTabChangesFocus(true);

    mCommand1 = makeControl<QPushButton>(mClient, "Command1", {120, 4320, 2655, 375},
                                         QStringLiteral("Generate Field"));
    mText2 = makeControl<LineEdit>(mClient, "Text2", {120, 2160, 1215, 285}, QStringLiteral("5"));
    mText3 = makeControl<LineEdit>(mClient, "Text3", {120, 2520, 1215, 285}, QStringLiteral("0.5"));
    mText4 = makeControl<LineEdit>(mClient, "Text4", {120, 2880, 1215, 285}, QStringLiteral("2"));
    mText5 = makeControl<LineEdit>(mClient, "Text5", {120, 3600, 1215, 285}, QStringLiteral("500"));
    mText6 = makeControl<LineEdit>(mClient, "Text6", {120, 3960, 1215, 285}, QStringLiteral("500"));
    mLabel1 = makeControl<QLabel>(mClient, "Label1", {1440, 2160, 1335, 255},
                                  QStringLiteral("# of Trees"));
    mLabel2 = makeControl<QLabel>(mClient, "Label2", {1440, 2520, 1335, 255},
                                  QStringLiteral("Tree Low Size"));
    mLabel3 = makeControl<QLabel>(mClient, "Label3", {1440, 2880, 1335, 255},
                                  QStringLiteral("Tree High Size"));
    mLabel4 = makeControl<QLabel>(mClient, "Label4", {1440, 3600, 1335, 255},
                                  QStringLiteral("Field X Size"));
    mLabel5 = makeControl<QLabel>(mClient, "Label5", {1440, 3960, 1335, 255},
                                  QStringLiteral("Field Y Size"));
    mList1 = makeControl<QListWidget>(mClient, "List1", {2880, 4680, 2655, 1815});
    // Rows keep the order of the name list.
    mList1->setSortingEnabled(false);
    mCommand2 = makeControl<QPushButton>(mClient, "Command2", {2880, 6600, 1575, 375},
                                         QStringLiteral("Add Object to Field"));
    mCheck1 = makeControl<QCheckBox>(mClient, "Check1", {2880, 7080, 1935, 255},
                                     QStringLiteral("Use Multiple Objects"));
    mCheck2 = makeControl<QCheckBox>(mClient, "Check2", {2880, 2520, 2655, 255},
                                     QStringLiteral("These Objects Cast Shadows"));
    mCheck3 = makeControl<QCheckBox>(mClient, "Check3", {2880, 2880, 2655, 375},
                                     QStringLiteral("These Objects Receive Shadows"));
    mTxtZ = makeControl<LineEdit>(mClient, "txtZ", {120, 3240, 1215, 285}, QStringLiteral("Text7"));
    // onCheck4Click enables this box and its neighbours' visibility follows from there: ticking
    // Check4 shows chkAltitude, and ticking chkAltitude shows Frame1.
    mTxtZ->setEnabled(false);
    mLabel6 = makeControl<QLabel>(mClient, "Label6", {1440, 3240, 1335, 255},
                                  QStringLiteral("Field Z Size"));
    mLabel6->setEnabled(false);
    mCheck4 = makeControl<QCheckBox>(mClient, "Check4", {2880, 3600, 1335, 255},
                                     QStringLiteral("Use Z Plane"));
    mFrame1 = makeControl<QGroupBox>(mClient, "Frame1", {120, 4800, 2535, 1935},
                                     QStringLiteral("Altitudes"));
    mFrame1->hide();
    mChkAltitude = makeControl<QCheckBox>(mClient, "chkAltitude", {2880, 3240, 2535, 255},
                                          QStringLiteral("Altitude Creation"));
    mChkAltitude->hide();
    // The pairing of option and AltitudeSurface is written out three times: for the captions here,
    // in fieldInputs and in onTxtZChange. A new surface has to be added to all three.
    mOptSine = makeControl<QRadioButton>(mFrame1, "optSine", {120, 240, 2295, 255},
                                         toQString(surfaceName(AltitudeSurface::Sine).caption));
    mOptPara =
        makeControl<QRadioButton>(mFrame1, "OptPara", {120, 600, 2175, 255},
                                  toQString(surfaceName(AltitudeSurface::ParabolicPit).caption));
    mOptx3 = makeControl<QRadioButton>(mFrame1, "optx3", {120, 1320, 2055, 255},
                                       toQString(surfaceName(AltitudeSurface::Cubic).caption));
    mOptParaHill =
        makeControl<QRadioButton>(mFrame1, "optParaHill", {120, 960, 2055, 255},
                                  toQString(surfaceName(AltitudeSurface::ParabolicHill).caption));
    // One exclusive group: once one is selected, the user cannot clear all four.
    mSurfaces = new QButtonGroup(this);
    mSurfaces->setExclusive(true);
    for (QRadioButton* option : {mOptSine, mOptPara, mOptx3, mOptParaHill}) {
        mSurfaces->addButton(option);
        // `clicked` comes from the user's click and not from setChecked, and it comes also when
        // the option was already selected, so clicking it again puts the Z size back to one.
        connect(option, &QRadioButton::clicked, this, &Form1::onOptionClick);
    }
    mCommand3 = makeControl<QPushButton>(mClient, "Command3", {4440, 6600, 1095, 495},
                                         QStringLiteral("Change Object01"));
    mCommand4 = makeControl<QPushButton>(mClient, "Command4", {2880, 3960, 2655, 375},
                                         QStringLiteral("Map it yourself!"));
    // A text box holds whatever the user puts in; QLineEdit would cut a pasted text at 32767
    // characters, and a number cut short reads as a different number.
    for (QLineEdit* box : mClient->findChildren<QLineEdit*>())
        box->setMaxLength(std::numeric_limits<int>::max());
    // Text1 keeps its own font; every caption fits the rest of the window.
    fitCaptionsFont(*mClient);

    // Connected last, so that no starting text or state set above runs a handler while the
    // controls are still being made.
    connect(mCommand1, &QPushButton::clicked, this, &Form1::onCommand1Click);
    connect(mCommand2, &QPushButton::clicked, this, &Form1::onCommand2Click);
    connect(mCommand3, &QPushButton::clicked, this, &Form1::onCommand3Click);
    // A signal passed on as it is: whoever listens to mapWindowRequested opens the map window.
    connect(mCommand4, &QPushButton::clicked, this, &Form1::mapWindowRequested);
    // stateChanged and textChanged also come when code changes the state or the text, and
    // QLineEdit raises no change for the text it already holds.
    connect(mCheck4, &QCheckBox::stateChanged, this, &Form1::onCheck4Click);
    connect(mChkAltitude, &QCheckBox::stateChanged, this, &Form1::onChkAltitudeClick);
    connect(mTxtZ, &QLineEdit::textChanged, this, &Form1::onTxtZChange);
}

// The order is not the one on screen: Command1 comes straight after Text1, ahead of the number
// boxes. Labels stand in the chain, but a QLabel takes no focus by Tab unless told to.
void Form1::arrangeTabOrder() {
    QWidget* const order[] = {mText1,  mCommand1,    mText2,    mText3,       mText4,   mText5,
                              mText6,  mLabel1,      mLabel2,   mLabel3,      mLabel4,  mLabel5,
                              mList1,  mCommand2,    mCheck1,   mCheck2,      mCheck3,  mTxtZ,
                              mLabel6, mCheck4,      mFrame1,   mChkAltitude, mOptSine, mOptPara,
                              mOptx3,  mOptParaHill, mCommand3, mCommand4};
    // Each call puts one control right after its predecessor, so the chain has to be built from
    // front to back.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Null brings back the window's own dialogs. The object passed is not owned and must outlive its
// use here.
void Form1::setDialogs(Dialogs* dialogs) { mDialogs = dialogs ? dialogs : mQtDialogs.get(); }

Dialogs& Form1::dialogs() const { return *mDialogs; }

// Null brings back the window's own writer. A run picks its writer when it starts, so a change
// counts from the next run.
void Form1::setFileWriter(FileWriter* files) { mFiles = files ? files : mSaveFileWriter.get(); }

void Form1::showSceneText(std::string text, std::span<const std::size_t> recordEnds) {
    mText1->setSceneText(std::move(text), recordEnds);
}

std::string Form1::sceneText() const { return mText1->sceneText().toStdString(); }

// Hands the last shown run's values out once: the move leaves the member null, so a second call
// returns null until another run is shown. If Text1 has been edited since, its revision differs
// from the one noted and the values are dropped, because they no longer describe the text.
std::shared_ptr<RunValues> Form1::takeRunValues() {
    if (mRunValues && mText1->joinedText().revision() != mRunValuesRevision) mRunValues.reset();
    return std::move(mRunValues);
}

// Takes a snapshot of the controls. Numbers go along as the text typed; nothing is parsed or
// rejected here.
FieldInputs Form1::fieldInputs() const {
    const auto checked = [](const QCheckBox* box) { return box->checkState() == Qt::Checked; };
    FieldInputs in;
    in.count = mText2->text().toStdString();
    in.lowSize = mText3->text().toStdString();
    in.highSize = mText4->text().toStdString();
    in.fieldX = mText5->text().toStdString();
    in.fieldY = mText6->text().toStdString();
    // Passed on even while the box is disabled; useZPlane tells the run whether the Z plane was
    // asked for.
    in.zSize = mTxtZ->text().toStdString();
    in.multipleObjects = checked(mCheck1);
    in.castShadows = checked(mCheck2);
    in.receiveShadows = checked(mCheck3);
    in.useZPlane = checked(mCheck4);
    // Anything but unticked counts here, while the boxes above must be fully ticked.
    in.altitudeCreation = mChkAltitude->checkState() != Qt::Unchecked;
    // With no option selected the surface keeps the default that FieldInputs gives it.
    if (mOptSine->isChecked())
        in.surface = AltitudeSurface::Sine;
    else if (mOptPara->isChecked())
        in.surface = AltitudeSurface::ParabolicPit;
    else if (mOptx3->isChecked())
        in.surface = AltitudeSurface::Cubic;
    else if (mOptParaHill->isChecked())
        in.surface = AltitudeSurface::ParabolicHill;
    return in;
}

// Runs the generator on a snapshot of the controls and deals with its three outcomes: nothing, a
// file, or text for Text1. Text is shown only after two checks, its length against what the box
// can count and its memory against the budget. Results are stored before the signals go out, so a
// slot already finds those of the new run. Failures end in the dialogs and leave the text shown
// before.
void Form1::onCommand1Click() {
    // The check is optional; if one is set and it returns false, the press does nothing.
    if (mRunCheck && !mRunCheck()) return;
    const FieldInputs inputs = fieldInputs();
    // The recorder and the layout writer wrap the objects in use for this one run. They are
    // declared before the generator, which is given references to them, and so are destroyed after
    // it.
    AnswerRecorder dialogs(*mDialogs);
    ModellerLayoutWriter layout(*mFiles);
    FieldGenerator generator(inputs, dialogs, mNames, mRandom,
                             mModellerLayout->isChecked() ? layout : *mFiles);
    generator.setProgress(
        [this](std::int64_t recordNumber) { setWindowTitle(QString::number(recordNumber)); });
    // Zero stands for no fixed limit; the budgets below then go by the memory free at that moment.
    if (mMemoryLimit != 0) generator.setMemoryLimit(mMemoryLimit);
    // Past the memory free the system ends the program instead of failing an allocation, so
    // the room to show and copy the text is checked first: before the run where even its
    // shortest text could not be shown, else once the text is known.
    generator.setTextBoxRoom(
        {kShowingBytesPerCharacter,
         mMemoryLimit != 0 ? MemoryBudget(mMemoryLimit) : MemoryBudget::freeNow(),
         kMostShownCharacters});
    generator.setPlacement(mPlacement->options());
    // The old values go before the new run starts, so takeRunValues returns null after a run that
    // fails or ends in a file, even though the earlier text may still be in the box.
    mRunValues.reset();
    RunValuesSink sink;
    try {
        // A run too long for Text1 goes to a file, which the views read: it keeps no values.
        if (leastTextCharacters(countFieldRecords(inputs.count).records, 0) <= kMostShownCharacters)
            generator.setValuesSink(&sink);
    } catch (const Failure&) {
        // The run names the count's fault itself.
    }
    try {
        // Read inside the try, so a fault in the species table is shown like one from the run. The
        // table must live until run() returns, because the generator gets a pointer to it; null
        // means no species.
        const std::optional<SpeciesTable> species = mSpecies->runTable();
        generator.setSpecies(species ? &*species : nullptr);
        // The sink is given the names before the run: the start object, then the list, then the
        // species rows.
        sink.addName(kStartObjectName);
        for (const std::string& name : mNames.names()) sink.addName(name);
        if (species)
            for (const Species& row : species->rows) sink.addName(row.name);
        FieldOutput output = generator.run();
        // A run that delivered nothing keeps the answer of the one before.
        if (output.destination != FieldOutput::Destination::None)
            mLastRunAnswer = dialogs.lastAnswer();
        if (output.destination == FieldOutput::Destination::File) {
            mLastRunCandidates = output.candidates;
            emit runSaved(toQString(output.path));
        }
        // Both a saved run and one without output end here.
        if (output.destination != FieldOutput::Destination::TextBox) return;
        const std::size_t characters = output.scene.text.size();
        // Each record end counts as one character more. With 2,147,483,000 characters and 1,000
        // records the sum is 2,147,484,000, which is over the limit of 2,147,483,646 although the
        // text alone is under it.
        if (characters + output.scene.recordEnds.size() > kMostShownCharacters) {
            mDialogs->showFailure(fieldPrefix("Text1") + "the scene text of " +
                                  std::to_string(characters) +
                                  " characters is longer than the box can hold; answer Yes to "
                                  "save it to a file instead.");
            return;
        }
        // Without a fixed limit the free memory is measured again, because the finished text
        // itself now takes up part of what was free before the run.
        const MemoryBudget budget =
            mMemoryLimit != 0 ? MemoryBudget(mMemoryLimit) : MemoryBudget::freeNow();
        if (const auto shortfall = budget.roomToShowShortfall(
                "Text1", "the scene text", output.scene.text.size(), kShowingBytesPerCharacter)) {
            mDialogs->showFailure(*shortfall + "; answer Yes to save it to a file instead.");
            return;
        }
        showSceneText(std::move(output.scene.text), output.scene.recordEnds);
        mLastRunCandidates = output.candidates;
        if (auto values = sink.take()) {
            mRunValues = std::make_shared<RunValues>(std::move(*values));
            // Noted after the text is set. Taken earlier it would be the old text's revision, and
            // takeRunValues would drop the values at once.
            mRunValuesRevision = mText1->joinedText().revision();
        }
        emit runShown();
    } catch (const Failure& failure) {
        mDialogs->showFailure(failure.what());
    } catch (const std::bad_alloc&) {
        // The budget is an estimate, so an allocation can still fail after it has passed.
        mDialogs->showFailure(
            fieldPrefix("Text1") +
            "the scene text is too long to show here; save it to a file instead.");
    }
}

// Shows the reason itself under the button's caption, so callers just return on false and leave
// the name list as it is.
bool Form1::acceptName(std::string_view button, std::string_view name) {
    try {
        inField(button, [&] { checkObjectName(name); });
        return true;
    } catch (const Failure& failure) {
        mDialogs->showFailure(failure.what());
        return false;
    }
}

void Form1::onCommand2Click() {
    // The free slot is tested before the prompt, so a full list never asks for a name.
    if (mNames.isFull()) {
        mDialogs->showFailure(listFullMessage("Add Object to Field"));
        return;
    }
    std::string name = mDialogs->promptText("What is the EXACT name of the object?");
    if (!acceptName("Add Object to Field", name)) return;
    mNames.addName(std::move(name));
    // Filled again from the whole name list rather than appended to, which also brings in a first
    // name changed by Command3 since the last add.
    mList1->clear();
    for (const std::string& listed : mNames.names()) mList1->addItem(toQString(listed));
    // Adding a name also turns on the use of multiple objects, which the user can untick again.
    mCheck1->setChecked(true);
}

void Form1::onCommand3Click() {
    // List1 is left as it is: it shows the new first name only after the next add.
    std::string name = mDialogs->promptText("What is the new object?");
    // There is no test for a full list here, as replacing a name takes no new slot.
    if (!acceptName("Change Object01", name)) return;
    mNames.replaceFirstName(std::move(name));
}

void Form1::onCheck4Click() {
    if (mCheck4->isChecked()) {
        // If chkAltitude is already unticked, the reset below raises no signal, and none is
        // needed: Frame1 is hidden from the start and again by the other branch.
        mTxtZ->setEnabled(true);
        mChkAltitude->show();
        mChkAltitude->setCheckState(Qt::Unchecked);  // a change hides Frame1 through its click
    } else {
        mTxtZ->setEnabled(false);
        // The hidden chkAltitude keeps its tick, and fieldInputs goes on reporting it; ticking
        // Check4 again clears it.
        mChkAltitude->hide();
        mFrame1->hide();
    }
}

// Runs for changes made by code as well, which is how the reset in onCheck4Click hides the frame.
void Form1::onChkAltitudeClick() { mFrame1->setVisible(mChkAltitude->checkState() == Qt::Checked); }

// Choosing any surface starts the Z size at one; whether it can then be edited is decided in
// onTxtZChange.
void Form1::onOptionClick() { mTxtZ->setText(toQString(formatNumber(std::int16_t{1}))); }

void Form1::onTxtZChange() {
    // The frame's own visibility property: it counts also while the window is not shown.
    const bool frameVisible = !mFrame1->isHidden();
    for (const auto& [option, surface] :
         {std::pair{mOptSine, AltitudeSurface::Sine},
          std::pair{mOptPara, AltitudeSurface::ParabolicPit},
          std::pair{mOptx3, AltitudeSurface::Cubic},
          std::pair{mOptParaHill, AltitudeSurface::ParabolicHill}}) {
        if (option->isChecked() && holdsZSizeAtOne(surface, frameVisible)) {
            // This setText raises textChanged and enters the handler again, but the second pass
            // sets the text already there, which raises nothing. Typing a 2 after "1" gives "12",
            // is put back to "1", and stops there.
            mTxtZ->setText(toQString(formatNumber(std::int16_t{1})));
            return;
        }
    }
}

}  // namespace quillow
