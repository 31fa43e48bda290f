// SPDX-License-Identifier: MIT
#pragma once

#include "core/densitymask.h"
#include "core/placement.h"
#include "heightmap/heightmap.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <memory>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPainter;
class QRect;

namespace quillow {

class MapActions;
class MapHistory;
class MapWindow;
class PictureBox;

// The density layer painted beside the heights, as the map window's "Density" menu and
// File → Import/Export Density Map… reach it. "Paint Density" turns the window's presses
// (on Picture1 and in the map view) from raising heights to setting the density of the cells
// under the brush to the "Density Value…"; "Show Density" tints the thinned cells blue over
// the picture and the map view, as painting does. The three options start off (value 0) and
// are kept in QSettings (group "density"). Runs use the layer as soon as a cell is below 255.
class DensityActions : public QObject {
    Q_OBJECT

  public:
    // `map` is the window's own grid (MapWindow gives it read-only), `radius` txtRad.
    DensityActions(QMainWindow& window, MapWindow& form, HeightMap& map, QMenu& fileMenu,
                   MapHistory& history, MapActions& actions, PictureBox& picture,
                   const QLineEdit& radius);
    ~DensityActions() override;

    // Whether presses paint density instead of heights.
    bool painting() const;
    bool showing() const;
    std::uint8_t value() const { return mValue; }
    // A press at (x, y) twips while painting: one undoable step; failures are shown.
    void press(float x, float y);

    // Asks the value the brush paints, 0 to 255, through the window's dialogs.
    void askValue();
    void importDensityMap();
    void exportDensityMap();

    // The run's options with the painted layer multiplied into their density map.
    PlacementOptions runOptions(PlacementOptions options) const;
    // The map's layer, for species rows whose density is "painted".
    const DensityLayer& layer() const { return mMap.density(); }

    QMenu* menu() const { return mMenu; }
    QAction* paintAction() const { return mPaint; }
    QAction* valueAction() const { return mValueAction; }
    QAction* showAction() const { return mShow; }
    QAction* stateAction() const { return mState; }
    QAction* importAction() const { return mImport; }
    QAction* exportAction() const { return mExport; }

  private:
    void onToggled();
    // Makes the tint again from the layer, and repaints where it shows.
    void refresh();
    void showState();
    void paintTint(QPainter& painter, const QRect& area) const;

    MapWindow& mForm;
    HeightMap& mMap;
    MapHistory& mHistory;
    MapActions& mActions;
    PictureBox& mPicture;
    const QLineEdit& mRadius;
    std::uint8_t mValue = 0;
    // One pixel a cell, while shown and painted; else null.
    QImage mTint;
    bool mTintTooLarge = false;
    QMenu* mMenu = nullptr;
    QAction* mPaint = nullptr;
    QAction* mValueAction = nullptr;
    QAction* mShow = nullptr;
    QAction* mState = nullptr;
    QAction* mImport = nullptr;
    QAction* mExport = nullptr;
};

}  // namespace quillow
