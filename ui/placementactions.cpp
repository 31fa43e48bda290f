// SPDX-License-Identifier: MIT
#include "ui/placementactions.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "imageio/densityimage.h"
#include "ui/controlfactory.h"
#include "ui/placementdialog.h"
#include "ui/view3dwindow.h"

#include <QFileInfo>

#include <QAction>
#include <QMenu>

namespace quillow {

// Adds the preview, 3-D view, placement and density map entries to a window's menus and keeps the
// settings behind them. Choices made there end in setSettings, which saves them, refreshes the
// menu through showState and emits settingsChanged. The density map is held twice, as a path in
// mSettings and as the loaded mask in mDensity, and the two must change together. options() joins
// them into what a run needs. The window is the QObject parent and so owns this object.
PlacementActions::PlacementActions(QWidget& window, QMenu& viewMenu, QMenu& optionsMenu,
                                   PlacementScope scope, std::function<Dialogs&()> dialogs,
                                   const HeightMap* map)
    : QObject(&window),
      mWindow(window),
      mScope(scope),
      mDialogs(std::move(dialogs)),
      mMap(map),
      mSettings(PlacementSettings::load(scope)) {
    mPreview = viewMenu.addAction(QStringLiteral("&Preview"));
    mPreview->setObjectName(QStringLiteral("actionPreview"));
    mPreview->setStatusTip(QStringLiteral("A top view of the last run"));
    connect(mPreview, &QAction::triggered, this, &PlacementActions::previewRequested);
    mView3d = viewMenu.addAction(QStringLiteral("&3-D View"));
    mView3d->setObjectName(QStringLiteral("action3DView"));
    mView3d->setStatusTip(QStringLiteral("The last run standing on its ground, in 3-D"));
    // Whether OpenGL can be had is asked when the menu first opens, not at the start: the
    // question loads the graphics driver.
    connect(&viewMenu, &QMenu::aboutToShow, this, &PlacementActions::showView3dState);
    connect(mView3d, &QAction::triggered, this, &PlacementActions::view3dRequested);

    // Made without a text; showState at the end of the constructor supplies it.
    mPlacement = optionsMenu.addAction(QString());
    mPlacement->setObjectName(QStringLiteral("actionPlacement"));
    connect(mPlacement, &QAction::triggered, this, &PlacementActions::editPlacement);
    mDensityAction = optionsMenu.addAction(QString());
    mDensityAction->setObjectName(QStringLiteral("actionDensityMap"));
    connect(mDensityAction, &QAction::triggered, this, &PlacementActions::chooseDensityMap);
    mClearDensity = optionsMenu.addAction(QStringLiteral("No Density Map"));
    mClearDensity->setObjectName(QStringLiteral("actionNoDensityMap"));
    connect(mClearDensity, &QAction::triggered, this, &PlacementActions::clearDensityMap);
    // The image kept from the last start; one that no longer reads is forgotten.
    if (!mSettings.densityPath.empty()) {
        try {
            mDensity =
                std::make_shared<const DensityMask>(importDensityMask(mSettings.densityPath));
        } catch (const Failure&) {
            // Cleared in memory only; the stored settings follow at the next setSettings.
            mSettings.densityPath.clear();
        }
    }
    showState();
}

PlacementOptions PlacementActions::options() const {
    PlacementOptions o = mSettings.options(mScope);
    // The settings carry just the path, so the loaded mask is added here.
    o.density = mDensity;
    return o;
}

// The new image is read and checked before either member changes, so a Failure is shown to the
// user and the former map stays in force. An empty answer changes nothing.
void PlacementActions::chooseDensityMap() {
    Dialogs& dialogs = mDialogs();
    const std::string path = dialogs.promptText(
        "The density map: the complete path of a grey image, white where objects may grow and "
        "black where none may; on the map window one pixel per cell.",
        "Density Map", mSettings.densityPath);
    if (path.empty()) return;
    try {
        auto mask = std::make_shared<const DensityMask>(importDensityMask(path));
        // The mask is tried on a copy of the present options, because it has to suit the other
        // settings too.
        PlacementOptions check = options();
        check.density = mask;
        checkPlacement(check);
        mDensity = std::move(mask);
    } catch (const Failure& failure) {
        dialogs.showFailure(failure.what());
        return;
    }
    mSettings.densityPath = path;
    // Nothing is left to assign; the call is for the saving, the menu refresh and the signal.
    setSettings(mSettings);
}

// The mask goes first, since showState, called from setSettings, reads mDensity for the menu
// texts.
void PlacementActions::clearDensityMap() {
    mDensity.reset();
    mSettings.densityPath.clear();
    setSettings(mSettings);
}

// The signal comes last, so a listener that calls options() gets the new settings. A caller
// changing the density map must have set mDensity before this.
void PlacementActions::setSettings(const PlacementSettings& settings) {
    mSettings = settings;
    mSettings.save(mScope);
    showState();
    emit settingsChanged();
}

void PlacementActions::editPlacement() {
    PlacementDialog dialog(mScope, mSettings, mDialogs(), mMap, &mWindow);
    if (dialog.exec() == QDialog::Accepted) {
        PlacementSettings chosen = dialog.settings();
        // The dialog's settings replace the old ones entirely; without this line its own path
        // would take over while mDensity still held the present mask.
        chosen.densityPath = mSettings.densityPath;  // kept by its own menu entry
        setSettings(chosen);
    } else {
        showState();  // the click toggled the check mark
    }
}

// Runs each time the View menu is about to open. The text is built afresh rather than added to, so
// repeated openings do not pile up reasons.
void PlacementActions::showView3dState() {
    const QString problem = View3DWindow::openGLProblem();
    if (problem.isEmpty()) return;
    // Where OpenGL cannot be had the entry stays, saying why; the rest works as ever.
    mView3d->setText(QStringLiteral("&3-D View (unavailable: %1)").arg(problem));
    mView3d->setToolTip(problem);
    mView3d->setStatusTip(problem);
    mView3d->setEnabled(false);
}

// Derives the entries' texts and states from mSettings and mDensity, so it must run after either
// changes.
void PlacementActions::showState() {
    const PlacementOptions options = this->options();
    // The menu tells at a glance what a run will do beyond the window's own settings.
    mPlacement->setText(QStringLiteral("&Placement… (%1)").arg(describePlacement(options)));
    mPlacement->setCheckable(true);
    mPlacement->setChecked(!options.isOff());
    // Shows the name without its folders: a path ending in maps/woods.png appears as woods.png.
    const QString file = QFileInfo(toQString(mSettings.densityPath)).fileName();
    mDensityAction->setText(mDensity ? QStringLiteral("&Density Map… (%1)").arg(file)
                                     : QStringLiteral("&Density Map… (none)"));
    mClearDensity->setEnabled(mDensity != nullptr);
}

}  // namespace quillow
