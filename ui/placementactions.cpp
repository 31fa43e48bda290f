// SPDX-License-Identifier: MIT
#include "ui/placementactions.h"

#include "ui/placementdialog.h"

#include <QAction>
#include <QMenu>

namespace quillow {

// Ties one window's placement settings to two menu entries. The settings are loaded for the scope
// at construction, and setSettings is the path by which they change afterwards: it keeps them,
// saves them, refreshes the menu entry and then emits settingsChanged, so a listener already reads
// the new values. The dialog works on a copy, which reaches setSettings when it is accepted.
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

    // Made without a text: showState supplies text and check mark, so it has to run after this.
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
    // mDialogs is called at each opening, so the dialog gets the Dialogs that is current then.
    PlacementDialog dialog(mScope, mSettings, mDialogs(), mMap, &mWindow);
    if (dialog.exec() == QDialog::Accepted)
        setSettings(dialog.settings());
    else
        showState();  // the click toggled the check mark
}

void PlacementActions::showState() {
    const PlacementOptions options = this->options();
    // The menu tells at a glance what a run will do beyond the window's own settings.
    mPlacement->setText(QStringLiteral("&Placement… (%1)").arg(describePlacement(options)));
    mPlacement->setCheckable(true);
    mPlacement->setChecked(!options.isOff());
}

}  // namespace quillow
