// SPDX-License-Identifier: MIT
#pragma once

#include "ui/terraindialog.h"

#include <QObject>

#include <functional>
#include <optional>

class QAction;

namespace quillow {

class Form2;
class MapHistory;
class PictureBox;

// The map window's Terrain menu: Generate… fills the map with noise and Erode… erodes it,
// each one step of the undo history; the options last used are kept for the next start.
class TerrainActions : public QObject {
    Q_OBJECT

  public:
    TerrainActions(Form2& form, MapHistory& history, PictureBox& picture);

    // What the dialogs ask, replaceable for tests; none: cancelled.
    using AskNoise = std::function<std::optional<NoiseOptions>(const NoiseOptions& start)>;
    using AskErosion = std::function<std::optional<ErosionChoice>(const ErosionChoice& start)>;
    void setAsk(AskNoise noise, AskErosion erosion);

    void generate();
    void erode();

    QAction* generateAction() const { return mGenerate; }
    QAction* erodeAction() const { return mErode; }

  private:
    // Runs `change` on a copy of the map and makes the copy the map, as one step.
    void replaceWith(const char* name, const std::function<void(HeightMap&)>& change);

    Form2& mForm;
    MapHistory& mHistory;
    PictureBox& mPicture;
    AskNoise mAskNoise;
    AskErosion mAskErosion;
    QAction* mGenerate = nullptr;
    QAction* mErode = nullptr;
};

}  // namespace quillow
