// SPDX-License-Identifier: MIT
#include "ui/quillowapp.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "core/fileinput.h"
#include "core/parallel/threadcount.h"
#include "preview/runreader.h"
#include "core/numbers.h"
#include "scene/records.h"
#include "preview/nameorder.h"
#include "preview/topview.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/maphistory.h"
#include "ui/placementactions.h"
#include "ui/previewwindow.h"
#include "ui/scenefileactions.h"
#include "ui/view3dwindow.h"
#include "view3d/ground.h"
#include "view3d/standins.h"
#include "ui/speciesactions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quillow {

QuillowApp::QuillowApp(RandomSource::Clock clock)
    : mRandom(std::move(clock)), mForm1(std::make_unique<Form1>(mNames, mRandom)) {
    connect(mForm1.get(), &Form1::mapWindowRequested, this, &QuillowApp::showMapWindow);
    connect(&mForm1->placement(), &PlacementActions::previewRequested, this,
            &QuillowApp::showPreview);
    connect(&mForm1->placement(), &PlacementActions::view3dRequested, this,
            &QuillowApp::showView3d);
    connect(mForm1.get(), &Form1::runShown, this, [this] { noteRun(LastRun::MainText1); });
    connect(mForm1.get(), &Form1::runSaved, this,
            [this](const QString& path) { noteRun(LastRun::SavedFile, path); });
    mForm1->installEventFilter(this);
    mSceneActions1 = new SceneFileActions(*mForm1, mSceneFile, mNames);
    mForm1->species().setSceneFile(&mSceneFile);
}

void QuillowApp::setSceneDialogs(SceneDialogs* dialogs) {
    mSceneDialogs = dialogs;
    mSceneActions1->setSceneDialogs(dialogs);
    if (mSceneActions2) mSceneActions2->setSceneDialogs(dialogs);
}

bool QuillowApp::eventFilter(QObject* watched, QEvent* event) {
    // The main window's closing ends the program: the map window and the preview go out of
    // sight first, so that the main window is the last one and the application quits with it.
    if (watched == mForm1.get() && event->type() == QEvent::Close) {
        if (mForm2) mForm2->hide();
        if (mPreview) mPreview->hide();
        if (mView3d) mView3d->hide();
    }
    return QObject::eventFilter(watched, event);
}

// Members go in reverse order: the preview, the map window, then the main window, then the list and
// random source that both read.
QuillowApp::~QuillowApp() {
    // The map window's history still signals as it goes, after the 3-D view has gone.
    if (mForm2) disconnect(&mForm2->history().stack(), nullptr, this, nullptr);
}

void QuillowApp::start() { mForm1->show(); }

void QuillowApp::setDialogs(Dialogs* dialogs) {
    mDialogs = dialogs;
    mForm1->setDialogs(dialogs);
    if (mForm2) mForm2->setDialogs(dialogs);
}

void QuillowApp::showMapWindow() {
    if (!mForm2) {
        mForm2 = std::make_unique<Form2>(mNames, mRandom);
        mForm2->setDialogs(mDialogs);
        mSceneActions2 = new SceneFileActions(*mForm2, *mForm1, mSceneFile, mNames);
        mSceneActions2->setSceneDialogs(mSceneDialogs);
        mForm2->setFollowTerrain([this] { return mSceneFile.followTerrain(); });
        mForm2->setTerrainStep([this] { return mSceneFile.terrainStep(); });
        mForm2->species().setSceneFile(&mSceneFile);
        connect(mForm2.get(), &Form2::mainWindowRequested, this, &QuillowApp::showMainWindow);
        connect(&mForm2->placement(), &PlacementActions::previewRequested, this,
                &QuillowApp::showPreview);
        // Standing objects on the ground needs them on the ground: the dialog says so.
        connect(&mForm2->placement(), &PlacementActions::settingsChanged, this, [this] {
            if (mForm2->placement().options().aligns())
                mSceneActions2->followTerrainAction()->setChecked(true);
        });
        connect(&mForm2->placement(), &PlacementActions::view3dRequested, this,
                &QuillowApp::showView3d);
        connect(&mForm2->history().stack(), &QUndoStack::indexChanged, this,
                &QuillowApp::mapEdited);
        connect(mForm2.get(), &Form2::runShown, this, [this] { noteRun(LastRun::MapText1); });
        // Beside the main window, where the screen has room; the system places it otherwise.
        const QRect main = mForm1->frameGeometry();
        const QScreen* screen = mForm1->screen();
        const QPoint beside(main.right() + 1, main.top());
        if (screen &&
            screen->availableGeometry().contains(QRect(beside, mForm2->frameGeometry().size())))
            mForm2->move(beside);
    }
    mForm2->show();
    mForm2->raise();
    mForm2->activateWindow();
}

void QuillowApp::showMainWindow() {
    mForm1->show();
    mForm1->raise();
    mForm1->activateWindow();
}

}  // namespace quillow

namespace quillow {

void QuillowApp::showPreview() {
    if (!mPreview) {
        mPreview = std::make_unique<PreviewWindow>();
        // Like the map window, it never keeps the program running on its own.
        mPreview->setAttribute(Qt::WA_QuitOnClose, false);
        mPreviewStale = true;
    }
    mPreview->show();
    if (mPreviewStale) refreshPreview();
    mPreview->raise();
    mPreview->activateWindow();
}

void QuillowApp::noteRun(LastRun run, const QString& path) {
    mLastRun = run;
    mLastSavedPath = path;
    mLastReadDone = false;
    mLastView.reset();
    mLastValues.reset();
    mLastMultiplier.reset();
    // The options the run placed with: the map window's with its painted density layer, its
    // clearings and paths, so that the preview tints and draws what the run kept to.
    const PlacementOptions options = run == LastRun::MapText1 ? mForm2->runPlacement()
                                     : run == LastRun::None   ? PlacementOptions{}
                                                              : mForm1->placement().options();
    mLastDensity = options.density;
    mLastMarks = {options.clearings, options.paths, options.pathWidth};
    mLastField = {};
    if (run != LastRun::MapText1 && run != LastRun::None) {
        // The field the density map was stretched over, as the run read its sizes.
        try {
            const FieldInputs inputs = mForm1->fieldInputs();
            const double x = parseNumber(inputs.fieldX);
            const double y = parseNumber(inputs.fieldY);
            mLastField = {-std::fabs(x) / 2, -std::fabs(y) / 2, std::fabs(x) / 2, std::fabs(y) / 2};
        } catch (const Failure&) {
        }
    }
    mLastCandidates = run == LastRun::MapText1 ? mForm2->lastRunCandidates()
                      : run == LastRun::None   ? 0
                                               : mForm1->lastRunCandidates();
    // A view in sight follows every run; a hidden one reads the run when it is shown.
    mPreviewStale = mView3dStale = true;
    if (mPreview && mPreview->isVisible()) refreshPreview();
    if (mView3d && mView3d->isVisible()) refreshView3d();
}

bool QuillowApp::readLastRun() {
    if (mLastReadDone) return mLastValues != nullptr;
    mLastReadDone = true;
    mLastView.reset();
    mLastValues.reset();
    std::string text;
    std::shared_ptr<RunValues> values;
    switch (mLastRun) {
        case LastRun::None:
            mLastProblem = QStringLiteral("No run yet: generate one in either window.");
            return false;
        case LastRun::MainText1:
            mLastSource = QStringLiteral("the main window's Text1");
            values = mForm1->takeRunValues();
            if (!values) text = mForm1->sceneText();
            break;
        case LastRun::MapText1:
            mLastSource = QStringLiteral("the map window's Text1");
            values = mForm2->takeRunValues();
            if (!values) text = mForm2->sceneText();
            break;
        case LastRun::SavedFile: {
            const std::string path = mLastSavedPath.toStdString();
            try {
                text = readInputFile(path,
                                     "The saved run " + quoteForMessage(path, kShownPathCharacters))
                           .bytes;
            } catch (const UnreadableFileError& error) {
                mLastProblem = QStringLiteral("The saved run \"%1\" cannot be read: %2")
                                   .arg(mLastSavedPath, QString::fromStdString(error.reason()));
                return false;
            } catch (const Failure& failure) {
                mLastProblem = QString::fromUtf8(failure.what());
                return false;
            }
            mLastSource = QStringLiteral("saved in \"%1\"").arg(mLastSavedPath);
            break;
        }
    }
    try {
        // A text edited, pasted or saved is read on all cores.
        if (!values) values = std::make_shared<RunValues>(readRunValues(text, availableThreads()));
        // Each species keeps its row's colour and place in the legend, placed or not, in both
        // views.
        putNamesFirst(
            *values,
            (mLastRun == LastRun::MapText1 ? mForm2->species() : mForm1->species()).names());
        mLastValues = std::move(values);
        return true;
    } catch (const Failure& failure) {
        mLastProblem = QString::fromUtf8(failure.what());
    } catch (const std::bad_alloc&) {
        mLastProblem = QStringLiteral("The run is too large to preview in the memory left.");
    }
    return false;
}

void QuillowApp::refreshPreview() {
    mPreviewStale = false;
    if (!readLastRun()) {
        mPreview->showProblem(mLastProblem);
        return;
    }
    if (!mLastView) {
        try {
            // The top view shares the values with the 3-D view.
            auto view = std::make_shared<TopView>(mLastValues, availableThreads());
            // The map run stands on the painted map; a field run on its own altitudes.
            Ground ground = mLastRun == LastRun::MapText1
                                ? groundOfHeightMap(mForm2->heightMap())
                                : groundOfAltitudes(view->records(), view->bounds());
            if (mLastDensity && (mLastRun == LastRun::MapText1 || !mLastField.empty()))
                tintWithDensity(ground, *mLastDensity,
                                mLastRun == LastRun::MapText1 ? GroundRect{} : mLastField);
            view->setGround(std::move(ground));
            view->setMarks(mLastMarks);
            mLastView = std::move(view);
        } catch (const std::bad_alloc&) {
            mPreview->showProblem(
                QStringLiteral("The run is too large to preview in the memory left."));
            return;
        }
    }
    QString source = mLastSource;
    // Places drawn again, when the options that keep objects off the ground drew any.
    const auto objects = static_cast<std::int64_t>(mLastView->size());
    if (mLastCandidates > objects) {
        const double share = 100.0 * static_cast<double>(mLastCandidates - objects) /
                             static_cast<double>(mLastCandidates);
        source += QStringLiteral("; %1 % of %2 places drawn were drawn again")
                      .arg(QString::number(share, 'f', 1))
                      .arg(mLastCandidates);
    }
    mPreview->showRun(mLastView, source);
}

void QuillowApp::showView3d() {
    if (!View3DWindow::openGLProblem().isEmpty()) {
        // Reached without the menu: the entries say why instead.
        mForm1->placement().showView3dState();
        if (mForm2) mForm2->placement().showView3dState();
        return;
    }
    if (!mView3d) {
        mView3d = std::make_unique<View3DWindow>();
        mView3d->setAttribute(Qt::WA_QuitOnClose, false);
        mView3dStale = true;
    }
    mView3d->show();
    if (mView3dStale) refreshView3d();
    mView3d->raise();
    mView3d->activateWindow();
}

void QuillowApp::refreshView3d() {
    mView3dStale = false;
    if (!readLastRun()) {
        mView3d->showProblem(mLastProblem);
        return;
    }
    try {
        const RunValues& records = *mLastValues;
        scene::TerrainGrid ground;
        // The map run stands on the painted map at the run's multiplier; a field run on the
        // surface its objects follow.
        if (mLastRun == LastRun::MapText1 && mForm2->heightMap().hasGrid()) {
            if (!mLastMultiplier)
                mLastMultiplier = view3d::multiplierOf(records, mForm2->heightMap());
            ground = view3d::mapGround(mForm2->heightMap(), *mLastMultiplier);
        } else {
            ground = view3d::altitudeGround(records);
        }
        mView3d->showRun(mLastValues, std::move(ground), mLastSource);
    } catch (const Failure& failure) {
        mView3d->showProblem(QString::fromUtf8(failure.what()));
    } catch (const std::bad_alloc&) {
        mView3d->showProblem(QStringLiteral("The run is too large to show in the memory left."));
    }
}

void QuillowApp::mapEdited() {
    if (!mView3d || !mView3d->isVisible() || mLastRun != LastRun::MapText1 || !mLastMultiplier ||
        !mForm2->heightMap().hasGrid())
        return;
    try {
        mView3d->showGround(view3d::mapGround(mForm2->heightMap(), *mLastMultiplier));
    } catch (const std::bad_alloc&) {
        mView3d->showProblem(QStringLiteral("The ground is too large to show in the memory left."));
    }
}

}  // namespace quillow
