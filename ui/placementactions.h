// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/placement.h"
#include "heightmap/heightmap.h"
#include "ui/placementsettings.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace quillow {

// A window's placement options in its menus: "Options → Placement…", whose text says which
// options are on, "Options → Density Map…", "View → Preview" and "View → 3-D View". Keeps the
// options (QSettings) and gives them to the window's runs.
class PlacementActions : public QObject {
    Q_OBJECT

  public:
    // `dialogs` gives the window's current Dialogs; `map`, on the map window, lets the
    // dialog count the cells of a band.
    PlacementActions(QWidget& window, QMenu& viewMenu, QMenu& optionsMenu, PlacementScope scope,
                     std::function<Dialogs&()> dialogs, const HeightMap* map = nullptr);

    PlacementOptions options() const;
    const PlacementSettings& settings() const { return mSettings; }
    // Takes `settings` as the dialog's OK would: shown in the menu and kept.
    void setSettings(const PlacementSettings& settings);

    QAction* placementAction() const { return mPlacement; }
    QAction* previewAction() const { return mPreview; }
    QAction* densityAction() const { return mDensityAction; }
    QAction* clearDensityAction() const { return mClearDensity; }
    // Disabled, with the reason in its text, where OpenGL cannot be had (known once the View
    // menu has opened).
    QAction* view3dAction() const { return mView3d; }
    // Asks whether OpenGL can be had and shows the answer on the entry, as the View menu's
    // opening does.
    void showView3dState();

    // Opens the options dialog; OK takes what it holds.
    void editPlacement();
    // Asks for the density map's image and reads it; a file that does not read changes
    // nothing, and an empty answer keeps the one there is.
    void chooseDensityMap();
    void clearDensityMap();

  signals:
    void previewRequested();
    void view3dRequested();
    void settingsChanged();

  private:
    void showState();

    QWidget& mWindow;
    PlacementScope mScope;
    std::function<Dialogs&()> mDialogs;
    const HeightMap* mMap;
    PlacementSettings mSettings;
    QAction* mPlacement = nullptr;
    QAction* mPreview = nullptr;
    QAction* mDensityAction = nullptr;
    QAction* mClearDensity = nullptr;
    std::shared_ptr<const DensityMask> mDensity;
    QAction* mView3d = nullptr;
};

}  // namespace quillow
