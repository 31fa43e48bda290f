// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "heightmap/heightmap.h"
#include "ui/placementsettings.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quillow {

// "Options → Placement…": rotation, tilt, spacing and seed, the slope range, standing on
// the ground and groves, and on the map window the band of heights with the number of cells
// in it. Only collects values: `settings()` after
// accept. A seed that does not read keeps the dialog open with a message through `dialogs`.
class PlacementDialog : public QDialog {
    Q_OBJECT

  public:
    // `map` (the map window's) lets the band tell how many cells it holds.
    PlacementDialog(PlacementScope scope, const PlacementSettings& settings, Dialogs& dialogs,
                    const HeightMap* map, QWidget* parent = nullptr);

    PlacementSettings settings() const;

    void accept() override;

  private:
    void newSeed();
    void allOff();
    void updateBandCount();
    void updateGrowth();

    PlacementScope mScope;
    Dialogs& mDialogs;
    const HeightMap* mMap;
    QDoubleSpinBox* mRotation = nullptr;
    QDoubleSpinBox* mTilt = nullptr;
    QDoubleSpinBox* mSpacing = nullptr;
    QLineEdit* mSeed = nullptr;
    QCheckBox* mBandOn = nullptr;
    QSpinBox* mBandLow = nullptr;
    QSpinBox* mBandHigh = nullptr;
    QLabel* mBandCells = nullptr;
    QCheckBox* mSlopeOn = nullptr;
    QDoubleSpinBox* mSlopeLow = nullptr;
    QDoubleSpinBox* mSlopeHigh = nullptr;
    QDoubleSpinBox* mAlign = nullptr;
    QDoubleSpinBox* mAlignMax = nullptr;
    QLabel* mAlignNote = nullptr;
    QDoubleSpinBox* mClumpSize = nullptr;
    QDoubleSpinBox* mClumpContrast = nullptr;
};

}  // namespace quillow
