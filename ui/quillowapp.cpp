// SPDX-License-Identifier: MIT
#include "ui/quillowapp.h"

#include "core/failure.h"
#include "core/fileinput.h"
#include "scene/records.h"
#include "preview/nameorder.h"
#include "preview/topview.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/placementactions.h"
#include "ui/previewwindow.h"
#include "ui/scenefileactions.h"
#include "ui/speciesactions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace quillow {

QuillowApp::QuillowApp(RandomSource::Clock clock)
    : mRandom(std::move(clock)), mForm1(std::make_unique<Form1>(mNames, mRandom)) {
    connect(mForm1.get(), &Form1::mapWindowRequested, this, &QuillowApp::showMapWindow);
    connect(&mForm1->placement(), &PlacementActions::previewRequested, this,
            &QuillowApp::showPreview);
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

void QuillowApp::setSceneFileWriter(FileWriter* files) {
    mSceneFiles = files;
    mSceneActions1->setFileWriter(files);
    if (mSceneActions2) mSceneActions2->setFileWriter(files);
}

bool QuillowApp::eventFilter(QObject* watched, QEvent* event) {
    // The main window's closing ends the program: the map window and the preview go out of
    // sight first, so that the main window is the last one and the application quits with it.
    if (watched == mForm1.get() && event->type() == QEvent::Close) {
        if (mForm2) mForm2->hide();
        if (mPreview) mPreview->hide();
    }
    return QObject::eventFilter(watched, event);
}

// Members go in reverse order: the preview, the map window, then the main window, then the list and
// random source that both read.
QuillowApp::~QuillowApp() = default;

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
        mSceneActions2->setFileWriter(mSceneFiles);
        mForm2->setFollowTerrain([this] { return mSceneFile.followTerrain(); });
        mForm2->species().setSceneFile(&mSceneFile);
        connect(mForm2.get(), &Form2::mainWindowRequested, this, &QuillowApp::showMainWindow);
        connect(&mForm2->placement(), &PlacementActions::previewRequested, this,
                &QuillowApp::showPreview);
        // Standing objects on the ground needs them on the ground: the dialog says so.
        connect(&mForm2->placement(), &PlacementActions::settingsChanged, this, [this] {
            if (mForm2->placement().options().aligns())
                mSceneActions2->followTerrainAction()->setChecked(true);
        });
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
    // A preview in sight follows every run; a hidden one reads the run when it is shown.
    mPreviewStale = true;
    if (mPreview && mPreview->isVisible()) refreshPreview();
}

void QuillowApp::refreshPreview() {
    mPreviewStale = false;
    std::string text;
    QString source;
    switch (mLastRun) {
        case LastRun::None:
            mPreview->showProblem(QStringLiteral("No run yet: generate one in either window."));
            return;
        case LastRun::MainText1:
            text = mForm1->sceneText();
            source = QStringLiteral("the main window's Text1");
            break;
        case LastRun::MapText1:
            text = mForm2->sceneText();
            source = QStringLiteral("the map window's Text1");
            break;
        case LastRun::SavedFile: {
            const std::string path = mLastSavedPath.toStdString();
            try {
                text = readInputFile(path,
                                     "The saved run " + quoteForMessage(path, kShownPathCharacters))
                           .bytes;
            } catch (const UnreadableFileError& error) {
                mPreview->showProblem(
                    QStringLiteral("The saved run \"%1\" cannot be read: %2")
                        .arg(mLastSavedPath, QString::fromStdString(error.reason())));
                return;
            } catch (const Failure& failure) {
                mPreview->showProblem(QString::fromUtf8(failure.what()));
                return;
            }
            source = QStringLiteral("saved in \"%1\"").arg(mLastSavedPath);
            break;
        }
    }
    try {
        scene::SceneRecords records = scene::readSceneRecords(text);
        // Each species keeps its row's colour and place in the legend, placed or not.
        putNamesFirst(
            records,
            (mLastRun == LastRun::MapText1 ? mForm2->species() : mForm1->species()).names());
        auto view = std::make_shared<TopView>(std::move(records));
        // The map run stands on the painted map; a field run on its own altitudes.
        if (mLastRun == LastRun::MapText1)
            view->setGround(groundOfHeightMap(mForm2->heightMap()));
        else
            view->setGround(groundOfAltitudes(view->records(), view->bounds()));
        mPreview->showRun(std::move(view), source);
    } catch (const Failure& failure) {
        mPreview->showProblem(QString::fromUtf8(failure.what()));
    } catch (const std::bad_alloc&) {
        mPreview->showProblem(
            QStringLiteral("The run is too large to preview in the memory left."));
    }
}

}  // namespace quillow
