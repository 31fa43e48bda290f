// SPDX-License-Identifier: MIT
#pragma once

#include "ui/mapfiledialogs.h"

#include <QObject>

#include <memory>

class QAction;

namespace quillow {

class Form2;
class MapHistory;
class MapView;
class PictureBox;

// The map window's menu items beyond its controls: File → Import Height Map… and Export
// Height Map…, Edit → Undo and Redo, View → Map, which opens the map view.
class MapActions : public QObject {
    Q_OBJECT

  public:
    MapActions(Form2& form, MapHistory& history, PictureBox& picture);
    ~MapActions() override;

    // nullptr returns to the Qt dialogs.
    void setFileDialogs(MapFileDialogs* dialogs);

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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Form2& mForm;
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
