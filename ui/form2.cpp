// SPDX-License-Identifier: MIT
#include "ui/form2.h"

#include "core/failure.h"
#include "core/memorybudget.h"
#include "heightmap/circlebrush.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/pointdump.h"
#include "ui/answerrecorder.h"
#include "ui/controlfactory.h"
#include "ui/densityactions.h"
#include "ui/groundtools.h"
#include "textbox/lineedit.h"
#include "textbox/longlineedit.h"
#include "ui/terrainactions.h"
#include "ui/maphistory.h"
#include "ui/picturebox.h"
#include "ui/placementactions.h"
#include "ui/qtdialogs.h"
#include "ui/speciesactions.h"
#include "textbox/richtextbox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <limits>
#include <new>
#include <utility>

namespace quillow {
namespace {

// Text1 takes over a run's text, RichTextBox1 copies the dump's (which is freed after);
// both add about 0.2 bytes per character for their paragraphs, and a copy of it all, once
// pasted, takes 3 more (UTF-16 here, UTF-8 for the other program).
constexpr double kText1BytesPerCharacter = 4;
constexpr double kDumpBytesPerCharacter = 5;

// Picture1's size in the window's table, which it keeps until the first "Update Map".
constexpr PictureSize kTablePictureSize{3495, 3135};

QFont richTextFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.5);
    return font;
}

}  // namespace

Form2::Form2(const ObjectNameList& names, RandomSource& random, QWidget* parent)
    : QMainWindow(parent),
      mNames(names),
      mRandom(random),
      mQtDialogs(std::make_unique<QtDialogs>(this)),
      mDialogs(mQtDialogs.get()) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    mClient = makeClientArea(*this, 10290, 9570);
    mFileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    mEditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    mViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    mOptionsMenu = menuBar()->addMenu(QStringLiteral("&Options"));
    mPlacement = new PlacementActions(
        *this, *mViewMenu, *mOptionsMenu, PlacementScope::Map,
        [this]() -> Dialogs& { return *mDialogs; }, &mMap);
    mSpecies = new SpeciesActions(*this, *mOptionsMenu, PlacementScope::Map,
                                  [this]() -> Dialogs& { return *mDialogs; });
    // Hidden, the window still belongs to the program; only the main window's closing ends it.
    setAttribute(Qt::WA_QuitOnClose, false);

    buildControls();
    arrangeTabOrder();
    mHistory = std::make_unique<MapHistory>(mMap, mPictureSize, *mPicture1, *mText5, *mText6);
    mActions = std::make_unique<MapActions>(
        *this, *this, MapActions::Places{*mFileMenu, *mEditMenu, *mViewMenu, *mTxtRad}, *mHistory,
        *mPicture1);
    mTerrain = new TerrainActions(*this, *mHistory, *mPicture1);
    mDensity = new DensityActions(*this, *this, mMap, *mFileMenu, *mHistory, *mActions, *mPicture1,
                                  *mTxtRad);
    mGroundTools = new GroundTools(*this, *mActions, *mHistory, *mOptionsMenu,
                                   [this]() -> Dialogs& { return *mDialogs; });
    // A press does one thing: painting density and drawing a clearing or path exclude each other.
    connect(mDensity->paintAction(), &QAction::toggled, this, [this](bool on) {
        if (on && mGroundTools->tool() != GroundTools::Tool::Brush)
            mGroundTools->setTool(GroundTools::Tool::Brush);
    });
    for (QAction* tool : {mGroundTools->clearingAction(), mGroundTools->pathAction()})
        connect(tool, &QAction::toggled, this, [this](bool on) {
            if (on) mDensity->paintAction()->setChecked(false);
        });
    // The load step.
    mPeaksFactor = kStartPeaksFactor;
    mTxtAlt->setFocus();
}

Form2::~Form2() {
    // The history's clearing on its way out would otherwise reach the density actions after
    // the map actions they read from are gone.
    delete mDensity;
}

void Form2::buildControls() {
    mPicture1 = makeControl<PictureBox>(mClient, "Picture1", {4080, 0, 3495, 3135});
    mPictureSize = kTablePictureSize;
    mPicture1->setTwipsSize(mPictureSize);
    mPicture1->hide();
    mLabel1 = makeControl<QLabel>(mClient, "Label1", {480, 1200, 1095, 255},
                                  QStringLiteral("Set to Altitude"));
    mLabel2 =
        makeControl<QLabel>(mClient, "Label2", {480, 960, 1095, 255}, QStringLiteral("Radius"));
    mTxtAlt = makeControl<LineEdit>(mClient, "txtAlt", {1560, 1200, 975, 285});
    mTxtRad = makeControl<LineEdit>(mClient, "txtRad", {1560, 960, 975, 285});
    mCommand1 = makeControl<QPushButton>(mClient, "Command1", {2160, 4560, 1815, 375},
                                         QStringLiteral("Show Heights"));
    mCommand2 = makeControl<QPushButton>(mClient, "Command2", {0, 4200, 2175, 375},
                                         QStringLiteral("Generate Code!"));
    mCheck3 = makeControl<QCheckBox>(mClient, "Check3", {120, 3360, 2655, 375},
                                     QStringLiteral("These Objects Receive Shadows"));
    mCheck2 = makeControl<QCheckBox>(mClient, "Check2", {120, 3120, 2655, 255},
                                     QStringLiteral("These Objects Cast Shadows"));
    mText6 = makeControl<LineEdit>(mClient, "Text6", {120, 480, 1215, 285}, QStringLiteral("500"));
    mText5 = makeControl<LineEdit>(mClient, "Text5", {120, 120, 1215, 285}, QStringLiteral("500"));
    mLabel5 = makeControl<QLabel>(mClient, "Label5", {1440, 480, 1335, 255},
                                  QStringLiteral("Field Y Size"));
    mLabel4 = makeControl<QLabel>(mClient, "Label4", {1440, 120, 1335, 255},
                                  QStringLiteral("Field X Size"));
    mCommand3 = makeControl<QPushButton>(mClient, "Command3", {2160, 4200, 1815, 375},
                                         QStringLiteral("Update Map"));
    mLabel3 = makeControl<QLabel>(mClient, "Label3", {120, 5160, 3135, 255},
                                  QStringLiteral("Scene Mode Code"));
    mCommand4 = makeControl<QPushButton>(mClient, "Command4", {0, 4560, 2175, 375},
                                         QStringLiteral("Back to other Screen"));
    mCheck1 = makeControl<QCheckBox>(mClient, "Check1", {120, 3840, 1935, 255},
                                     QStringLiteral("Use Multiple Objects"));
    mTxtMax = makeControl<LineEdit>(mClient, "txtMax", {0, 2760, 1215, 285});
    mLabel7 = makeControl<QLabel>(mClient, "Label7", {1200, 2760, 1095, 255},
                                  QStringLiteral("# of Objects"));
    mText4 = makeControl<LineEdit>(mClient, "Text4", {0, 2400, 1215, 285}, QStringLiteral("2"));
    mText3 = makeControl<LineEdit>(mClient, "Text3", {0, 2040, 1215, 285}, QStringLiteral("0.5"));
    mLabel8 = makeControl<QLabel>(mClient, "Label8", {1320, 2400, 1335, 255},
                                  QStringLiteral("Tree High Size"));
    mLabel9 = makeControl<QLabel>(mClient, "Label9", {1320, 2040, 1335, 255},
                                  QStringLiteral("Tree Low Size"));
    mLabel6 = makeControl<QLabel>(mClient, "Label6", {480, 1440, 975, 615},
                                  QStringLiteral("Peaks (1=Sharp, 10 = Flat)"));
    mLabel6->setWordWrap(true);
    mLabel6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mTxtSmallinator = makeControl<LineEdit>(mClient, "txtSmallinator", {1560, 1560, 975, 285},
                                            QStringLiteral("1"));
    mCommand5 = makeControl<QPushButton>(mClient, "Command5", {5520, 4320, 615, 375},
                                         QStringLiteral("Command5"));
    mRichTextBox1 = makeControl<RichTextBox>(mClient, "RichTextBox1", {3960, 5520, 3375, 3735});
    mRichTextBox1->setFont(richTextFont());
    mRichTextBox1->setText(QStringLiteral("RichTextBox1"));
    mRichTextBox1->setTabChangesFocus(true);
    // A line edit that lays out only what it shows: a run's records make one line of many
    // megabytes, which a QLineEdit takes seconds to lay out for every change and paint.
    mText1 = makeControl<LongLineEdit>(mClient, "Text1", {120, 5520, 3735, 3735},
                                       QStringLiteral("Text1"));

    // A text box holds whatever the user puts in; QLineEdit would cut a pasted text at 32767
    // characters, and a number cut short reads as a different number.
    for (QLineEdit* box : mClient->findChildren<QLineEdit*>())
        box->setMaxLength(std::numeric_limits<int>::max());

    // Picture1 lies beneath the other controls where a large map reaches them (Command5 sits
    // inside the default 500 x 500 picture), so every button stays within reach.
    mPicture1->lower();
    // "Command5" is wider than its button at any readable size; it alone gets the smallest.
    fitOwnCaption(*mCommand5, mCommand5->text());
    fitCaptionsFont(*mClient);

    connect(mCommand3, &QPushButton::clicked, this, &Form2::onCommand3Click);
    connect(mCommand1, &QPushButton::clicked, this, &Form2::onCommand1Click);
    connect(mPicture1, &PictureBox::pressed, this, &Form2::onPicture1Press);
    // textChanged also comes when code changes the text, and not for the text already held.
    connect(mTxtSmallinator, &QLineEdit::textChanged, this, &Form2::onTxtSmallinatorChange);
    connect(mCommand2, &QPushButton::clicked, this, &Form2::onCommand2Click);
    connect(mCommand5, &QPushButton::clicked, this, &Form2::onCommand5Click);
    connect(mCommand4, &QPushButton::clicked, this, &Form2::onCommand4Click);
}

void Form2::arrangeTabOrder() {
    QWidget* const order[] = {
        mPicture1, mLabel1,   mLabel2, mTxtAlt,         mTxtRad,   mCommand1,     mCommand2,
        mCheck3,   mCheck2,   mText6,  mText5,          mLabel5,   mLabel4,       mCommand3,
        mLabel3,   mCommand4, mCheck1, mTxtMax,         mLabel7,   mText4,        mText3,
        mLabel8,   mLabel9,   mLabel6, mTxtSmallinator, mCommand5, mRichTextBox1, mText1};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form2::setDialogs(Dialogs* dialogs) { mDialogs = dialogs ? dialogs : mQtDialogs.get(); }

Dialogs& Form2::dialogs() const { return *mDialogs; }

MapInputs Form2::mapInputs() const {
    const auto checked = [](const QCheckBox* box) { return box->checkState() == Qt::Checked; };
    MapInputs in;
    in.fieldX = mText5->text().toStdString();
    in.fieldY = mText6->text().toStdString();
    in.objectCount = mTxtMax->text().toStdString();
    in.highSize = mText4->text().toStdString();
    in.lowSize = mText3->text().toStdString();
    in.multipleObjects = checked(mCheck1);
    in.castShadows = checked(mCheck2);
    in.receiveShadows = checked(mCheck3);
    return in;
}

BrushInputs Form2::brushInputs() const {
    return {mTxtAlt->text().toStdString(), mTxtRad->text().toStdString()};
}

MapSizeInputs Form2::mapSizeInputs() const {
    return {mText5->text().toStdString(), mText6->text().toStdString()};
}

PlacementOptions Form2::runPlacement() const {
    PlacementOptions options = mDensity->runOptions(mPlacement->options());
    mGroundTools->marks().addTo(options);
    return options;
}

void Form2::showSceneText(std::string text) { mText1->setText(std::move(text)); }

std::string Form2::sceneText() const { return mText1->text().toStdString(); }

std::shared_ptr<RunValues> Form2::takeRunValues() {
    if (mRunValues && mText1->joinedText().revision() != mRunValuesRevision) mRunValues.reset();
    return std::move(mRunValues);
}

void Form2::showDump(std::string_view text) { mRichTextBox1->setText(text); }

template <class Action>
void Form2::guarded(const char* control, Action&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        mDialogs->showFailure(failure.what());
    } catch (const std::bad_alloc&) {
        mDialogs->showFailure(fieldPrefix(control) +
                              "there is not enough memory for this; nothing was changed.");
    }
}

void Form2::onCommand3Click() {
    guarded("Update Map", [this] {
        // The library checks both texts before it touches the grid, so a failure leaves the
        // picture and the grid as they were.
        HeightMap map;
        const PictureSize size = updateMap(mapSizeInputs(), map, mHistory->budgetForNewMap());
        mHistory->replaceMap(QStringLiteral("Update Map"), std::move(map), size);
    });
}

void Form2::onCommand1Click() {
    guarded("Show Heights", [this] {
        // The whole picture, part by part: the map view shows what Picture1's window cannot.
        mHistory->changeDrawing(QStringLiteral("Show Heights"), [this] {
            mPicture1->canvas().showHeights(mMap, mPicture1->twipsSize(),
                                            mPicture1->twipsPerPixelX(),
                                            mPicture1->twipsPerPixelY());
        });
    });
}

void Form2::onPicture1Press(float x, float y) {
    if (mDensity->painting()) {
        mDensity->press(x, y);
        return;
    }
    guarded("Picture1", [&] {
        const BrushInputs brush = brushInputs();
        mHistory->press(x, y, brush.radius, [&] {
            quillow::pressPicture(brush, x, y, mPictureSize, mPeaksFactor, mMap,
                                  [this](const BrushDisc& disc) { mHistory->drawDisc(disc); });
        });
    });
}

void Form2::onTxtSmallinatorChange() {
    guarded("txtSmallinator", [this] {
        mPeaksFactor = peaksFactorFor(mTxtSmallinator->text().toStdString(), mPeaksFactor);
    });
}

void Form2::requireRoomToShow(const char* box, const char* what, std::size_t characters,
                              double bytesPerCharacter) const {
    // Past the memory free the system ends the program instead of failing an allocation, so
    // a text too large to show is refused before the box copies it.
    const MemoryBudget budget =
        mMemoryLimit != 0 ? MemoryBudget(mMemoryLimit) : MemoryBudget::freeNow();
    if (const auto shortfall = budget.roomToShowShortfall(box, what, characters, bytesPerCharacter))
        throw TooLargeError(*shortfall + ".");
}

void Form2::onCommand2Click() {
    if (mRunCheck && !mRunCheck()) return;
    guarded("Generate Code!", [this] {
        const MapInputs inputs = mapInputs();
        AnswerRecorder dialogs(*mDialogs);
        MapGenerator generator(inputs, dialogs, mMap, mNames, mRandom);
        generator.setPlacement(runPlacement());
        generator.setFollowTerrain(mFollowTerrain && mFollowTerrain());
        if (mTerrainStep) generator.setTerrainStep(mTerrainStep());
        const std::optional<SpeciesTable> species = mSpecies->runTable(&mDensity->layer());
        generator.setSpecies(species ? &*species : nullptr);
        mRunValues.reset();
        RunValuesSink sink;
        sink.addName(kStartObjectName);
        for (const std::string& name : mNames.names()) sink.addName(name);
        if (species)
            for (const Species& row : species->rows) sink.addName(row.name);
        generator.setValuesSink(&sink);
        SceneText run = generator.run(
            [this](std::int64_t reached) { setWindowTitle(QString::number(reached)); });
        if (generator.cancelled()) return;
        requireRoomToShow("Text1", "the scene text", run.text.size(), kText1BytesPerCharacter);
        showSceneText(std::move(run.text));
        mLastRunAnswer = dialogs.lastAnswer();
        mLastRunCandidates = generator.candidates();
        if (auto values = sink.take()) {
            mRunValues = std::make_shared<RunValues>(std::move(*values));
            mRunValuesRevision = mText1->joinedText().revision();
        }
        emit runShown();
    });
}

void Form2::onCommand5Click() {
    guarded("Command5", [this] {
        const auto caption = [this](std::int64_t reached) {
            setWindowTitle(QString::number(reached));
        };
        // The first phase measures the text, so the room to show it is known before the
        // second writes it.
        const DumpLayout cells(mMap, mapSizeInputs(), caption);
        requireRoomToShow("RichTextBox1", "the point dump", cells.size(), kDumpBytesPerCharacter);
        showDump(writeDump(cells, caption).view());
    });
}

void Form2::onCommand4Click() {
    hide();
    emit mainWindowRequested();
}

void Form2::closeEvent(QCloseEvent* event) {
    // Closing keeps the window and all its state, as "Back to other Screen" does.
    event->ignore();
    onCommand4Click();
}

}  // namespace quillow
