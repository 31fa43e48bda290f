// SPDX-License-Identifier: MIT
#include "ui/placementactions.h"

#include "ui/placementdialog.h"
#include "ui/view3dwindow.h"

#include <QAction>
#include <QMenu>

namespace quillow {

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

    mPlacement = optionsMenu.addAction(QString());
    mPlacement->setObjectName(QStringLiteral("actionPlacement"));
    connect(mPlacement, &QAction::triggered, this, &PlacementActions::editPlacement);
    showState();
}

void PlacementActions::setSettings(const PlacementSettings& settings) {
    mSettings = settings;
    mSettings.save(mScope);
    showState();
    emit settingsChanged();
}

void PlacementActions::editPlacement() {
    PlacementDialog dialog(mScope, mSettings, mDialogs(), mMap, &mWindow);
    if (dialog.exec() == QDialog::Accepted)
        setSettings(dialog.settings());
    else
        showState();  // the click toggled the check mark
}

void PlacementActions::showView3dState() {
    const QString problem = View3DWindow::openGLProblem();
    if (problem.isEmpty()) return;
    // Where OpenGL cannot be had the entry stays, saying why; the rest works as ever.
    mView3d->setText(QStringLiteral("&3-D View (unavailable: %1)").arg(problem));
    mView3d->setToolTip(problem);
    mView3d->setStatusTip(problem);
    mView3d->setEnabled(false);
}

void PlacementActions::showState() {
    const PlacementOptions options = this->options();
    // The menu tells at a glance what a run will do beyond the window's own settings.
    mPlacement->setText(QStringLiteral("&Placement… (%1)").arg(describePlacement(options)));
    mPlacement->setCheckable(true);
    mPlacement->setChecked(!options.isOff());
}

}  // namespace quillow
