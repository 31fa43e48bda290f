// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "heightmap/heightmap.h"
#include "heightmap/picture.h"
#include "ui/mapfiledialogs.h"

#include <QObject>

#include <memory>

class QAction;
class QLineEdit;
class QMenu;

namespace quillow {

class MapHistory;
class MapView;
class PictureBox;

// What the actions need of the map window (Form2, which holds the actions): where failures
// go, the map and the picture's size as "Update Map" set it, and a press on the picture.
class MapWindow {
  public:
    virtual Dialogs& dialogs() const = 0;
    virtual const HeightMap& heightMap() const = 0;
    virtual PictureSize pictureSize() const = 0;
    // A press on the picture at (x, y) twips.
    virtual void pressPicture(float x, float y) = 0;

  protected:
    ~MapWindow() = default;
};

// The map window's menu items beyond its controls: File → Import Height Map… and Export
// Height Map…, Edit → Undo and Redo, View → Map, which opens the map view.
class MapActions : public QObject {
    Q_OBJECT

  public:
    // Where the items go, and txtRad, whose radius the map view's outline shows.
    struct Places {
        QMenu& file;
        QMenu& edit;
        QMenu& view;
        const QLineEdit& radius;
    };
    // `window` is the map window as a widget, the parent of the file dialogs.
    MapActions(QWidget& window, MapWindow& map, Places places, MapHistory& history,
               PictureBox& picture);
    ~MapActions() override;

    // nullptr returns to the Qt dialogs.
    void setFileDialogs(MapFileDialogs* dialogs);
    // The file dialogs every import and export of the window goes through.
    MapFileDialogs& fileDialogs() const { return *mFileDialogs; }

    // The map view, created and shown on the first call.
    MapView& showMapView();
    // nullptr until first shown.
    MapView* mapView() const { return mView.get(); }

    void importHeightMap();
    void exportHeightMap();

    QAction* importAction() const { return mImport; }
    QAction* exportAction() const { return mExport; }
    QAction* undoAction() const { return mUndo; }
    QAction* redoAction() const { return mRedo; }

  signals:
    // The map view was made, on its first showing.
    void mapViewMade(MapView& view);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MapWindow& mMap;
    const QLineEdit& mRadius;
    MapHistory& mHistory;
    PictureBox& mPicture;
    QtMapFileDialogs mQtFileDialogs;
    MapFileDialogs* mFileDialogs = &mQtFileDialogs;
    std::unique_ptr<MapView> mView;
    QAction* mImport = nullptr;
    QAction* mExport = nullptr;
    QAction* mUndo = nullptr;
    QAction* mRedo = nullptr;
};

}  // namespace quillow
