// SPDX-License-Identifier: MIT
#pragma once

#include "scene/terrain.h"
#include "view3d/standins.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace quillow {

class View3DCanvas;

// "View → 3-D View": the last run standing on its ground, with Home (frame everything) and
// Walk (at eye height on the ground). One window for both of the program's windows; the
// camera is kept for the next start.
class View3DWindow : public QWidget {
    Q_OBJECT

  public:
    explicit View3DWindow(QWidget* parent = nullptr);
    ~View3DWindow() override;

    // Why this system cannot show the view ("no OpenGL on this display"); empty when it can.
    // Asked once; the answer is kept.
    static QString openGLProblem();

    // Shows the run's stand-ins on `ground`; `source` says where the run came from.
    void showRun(std::shared_ptr<const RunValues> values, scene::TerrainGrid ground,
                 const QString& source);
    // The ground changed under the same run (a press on the map).
    void showGround(scene::TerrainGrid ground);
    // Shows no run, only why.
    void showProblem(const QString& message);

    View3DCanvas& canvas() const { return *mCanvas; }
    // Writes the camera to the settings, for the next start.
    void saveCamera() const;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    View3DCanvas* mCanvas = nullptr;
    QLabel* mSource = nullptr;
    QLabel* mDetail = nullptr;
    QPushButton* mWalk = nullptr;
};

}  // namespace quillow
