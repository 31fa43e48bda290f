// SPDX-License-Identifier: MIT
#include "ui/mapactions.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "imageio/heightmapimage.h"
#include "ui/maphistory.h"
#include "ui/guardedaction.h"
#include "ui/mapview.h"
#include "ui/picturebox.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>

#include <new>

namespace quillow {
// Adds the import, export, undo, redo and map view items to the given menus and carries them out.
// Import asks for a path, reads the file, replaces the map through the history and then draws the
// heights on the picture; export writes the current map to a chosen path. The map view is made on
// first use and wired to the window: presses go to MapWindow, while the radius text and the
// picture's visibility flow back into the view. The window, history, picture and radius box are
// held by reference, so they must outlive this object.
MapActions::MapActions(QWidget& window, MapWindow& map, Places places, MapHistory& history,
                       PictureBox& picture)
    : mMap(map),
      mRadius(places.radius),
      mHistory(history),
      mPicture(picture),
      mQtFileDialogs(&window) {
    mImport = places.file.addAction(QStringLiteral("Import &Height Map\u2026"), this,
                                    &MapActions::importHeightMap);
    mImport->setObjectName(QStringLiteral("importHeightMap"));
    mExport = places.file.addAction(QStringLiteral("&Export Height Map\u2026"), this,
                                    &MapActions::exportHeightMap);
    mExport->setObjectName(QStringLiteral("exportHeightMap"));

    // Actions made by the undo stack follow its state: they are enabled while there is something
    // to undo or redo, and the given text is the prefix of the label.
    mUndo = history.stack().createUndoAction(this, QStringLiteral("&Undo"));
    mUndo->setObjectName(QStringLiteral("undo"));
    mUndo->setShortcut(QKeySequence::Undo);
    mRedo = history.stack().createRedoAction(this, QStringLiteral("&Redo"));
    mRedo->setObjectName(QStringLiteral("redo"));
    mRedo->setShortcut(QKeySequence::Redo);
    places.edit.addAction(mUndo);
    places.edit.addAction(mRedo);

    QAction* mapView =
        places.view.addAction(QStringLiteral("&Map"), this, [this] { showMapView(); });
    mapView->setObjectName(QStringLiteral("mapView"));
}

MapActions::~MapActions() = default;

// The dialogs passed in are not owned and must stay alive as long as they are set.
void MapActions::setFileDialogs(MapFileDialogs* dialogs) {
    mFileDialogs = dialogs ? dialogs : &mQtFileDialogs;
}

MapView& MapActions::showMapView() {
    if (!mView) {
        mView = std::make_unique<MapView>(mPicture.canvas(), mPicture.twipsPerPixelX(),
                                          mPicture.twipsPerPixelY(), mHistory.stack());
        connect(&mView->area(), &MapViewArea::pressed, this,
                [this](float x, float y) { mMap.pressPicture(x, y); });
        mView->setLastCell([this]() -> std::optional<QPoint> {
            const HeightMap& map = mMap.heightMap();
            // Without a grid there is no last cell to report. Otherwise maxX and maxY are the
            // indices of the last cell, not counts.
            if (!map.hasGrid()) return std::nullopt;
            return QPoint(map.maxX(), map.maxY());
        });
        // The outline has the radius a disc would have, whatever the altitude says.
        mView->area().setBrushRadius([this]() -> std::optional<float> {
            // The text is read anew at each call, so the outline follows what is typed. Text that
            // is not a number, or that parseNumber rejects, gives no radius instead of an error.
            const std::string text = mRadius.text().toStdString();
            if (!isNumeric(text)) return std::nullopt;
            try {
                return static_cast<float>(parseNumber(text));
            } catch (const Failure&) {
                return std::nullopt;
            }
        });
        // The view is the context object, so the connection ends with it and the lambda cannot run
        // on a destroyed view.
        connect(&mRadius, &QLineEdit::textChanged, mView.get(),
                [this] { mView->area().viewport()->update(); });
        // The filter reports later changes only, so the present state has to be set once by hand.
        mView->area().setPictureShown(!mPicture.isHidden());
        mPicture.installEventFilter(this);
        mView->show();
        // The whole map at first, however large.
        mView->area().fit();
        emit mapViewMade(*mView);
    }
    // On later calls this brings back a view that was closed or lies behind other windows.
    mView->show();
    mView->raise();
    mView->activateWindow();
    return *mView;
}

// Show and Hide events also arrive when a parent window appears or disappears, so the state is
// taken from isHidden, which tells whether the picture itself was hidden. The event is passed on,
// not consumed.
bool MapActions::eventFilter(QObject* watched, QEvent* event) {
    // The view shows the picture exactly while Picture1 is not hidden.
    if (watched == &mPicture && mView &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        mView->area().setPictureShown(!mPicture.isHidden());
    return QObject::eventFilter(watched, event);
}

void MapActions::importHeightMap() {
    const auto path = mFileDialogs->openPath("Import Height Map");
    // A cancelled dialog ends the action without a message or an undo step.
    if (!path) return;
    guardedAction(mMap.dialogs(), "Import Height Map", [&] {
        // The qualified name is needed, because the member function of the same name hides the
        // free one.
        ImportedHeightMap imported = quillow::importHeightMap(*path);
        // The message and the sizes are taken now, because imported.map is moved away below.
        std::string message = describeImport(imported, *path);
        const std::int32_t maxX = imported.map.maxX();
        const std::int32_t maxY = imported.map.maxY();
        // The picture "Update Map" gives for these texts: a size s makes cells 0 to s.
        const PictureSize size{static_cast<float>(static_cast<double>(maxX) * kTwipsPerCell),
                               static_cast<float>(static_cast<double>(maxY) * kTwipsPerCell)};
        mHistory.replaceMap(QStringLiteral("Import Height Map"), std::move(imported.map), size,
                            std::pair{QString::number(maxX), QString::number(maxY)}, true);
        // Caught here and not left to guardedAction: the map is already replaced at this point, so
        // heights that cannot be drawn just add a sentence to the message.
        try {
            mPicture.canvas().showHeights(mMap.heightMap(), mMap.pictureSize(),
                                          mPicture.twipsPerPixelX(), mPicture.twipsPerPixelY());
            message += " The heights are shown in red.";
        } catch (const TooLargeError& failure) {
            message += std::string(" The heights are not shown: ") + failure.what();
        }
        mFileDialogs->showMessage(message);
    });
}

// Reads the map without changing it, so nothing goes into the history; a failure while writing is
// shown by guardedAction.
void MapActions::exportHeightMap() {
    const auto path = mFileDialogs->savePath("Export Height Map");
    if (!path) return;
    guardedAction(mMap.dialogs(), "Export Height Map",
                  [&] { quillow::exportHeightMap(mMap.heightMap(), *path); });
}

}  // namespace quillow
