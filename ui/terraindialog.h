// SPDX-License-Identifier: MIT
// "Terrain → Generate…" and "Terrain → Erode…": they only collect values; the caller applies
// them. Generate shows a small picture of the noise that follows every change.
#pragma once

#include "heightmap/erosion.h"
#include "heightmap/noise.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quillow {

class GenerateTerrainDialog : public QDialog {
    Q_OBJECT

  public:
    // The preview covers a map of cells 0..maxX and 0..maxY.
    GenerateTerrainDialog(const NoiseOptions& start, std::int32_t maxX, std::int32_t maxY,
                          QWidget* parent = nullptr);
    NoiseOptions options() const;
    // The preview as now shown.
    QImage preview() const;

  private:
    void updatePreview();

    std::int32_t mMaxX;
    std::int32_t mMaxY;
    QComboBox* mKind = nullptr;
    QDoubleSpinBox* mFeatureSize = nullptr;
    QSpinBox* mOctaves = nullptr;
    QDoubleSpinBox* mPersistence = nullptr;
    QDoubleSpinBox* mLacunarity = nullptr;
    QLineEdit* mSeed = nullptr;
    QDoubleSpinBox* mLow = nullptr;
    QDoubleSpinBox* mHigh = nullptr;
    QLabel* mPreview = nullptr;
};

// Which erosion and its options.
struct ErosionChoice {
    bool hydraulic = false;
    ThermalOptions thermal;
    HydraulicOptions hydraulicOptions;
};

class ErodeTerrainDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ErodeTerrainDialog(const ErosionChoice& start, QWidget* parent = nullptr);
    ErosionChoice choice() const;

  private:
    QComboBox* mKind = nullptr;
    QDoubleSpinBox* mTalus = nullptr;
    QSpinBox* mIterations = nullptr;
    QSpinBox* mDroplets = nullptr;
    QLineEdit* mSeed = nullptr;
};

}  // namespace quillow
