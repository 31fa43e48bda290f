// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/groundmarks.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QPainter;

namespace quillow {

class MapActions;
class MapHistory;
class MapView;

// The map's clearings and paths, drawn in the map view: Tools → Brush, Clearing (press at the
// centre and drag out the radius; a click asks for it) and Path (each click adds a point;
// a double click, Enter or the right button ends it, Escape drops it), Path Width… and
// Remove Clearings and Paths, in the map window's and the map view's menu bars;
// Options → Clearings and Paths… names what is on and opens the map view. Each clearing,
// finished path, width and removal is one step of the map's history. They are kept with the
// map window's placement options (QSettings group "placement/map") and go into its runs.
class GroundTools : public QObject {
    Q_OBJECT

  public:
    enum class Tool { Brush, Clearing, Path };

    // `dialogs` gives the window's current Dialogs.
    GroundTools(QMainWindow& window, MapActions& actions, MapHistory& history, QMenu& optionsMenu,
                std::function<Dialogs&()> dialogs);
    ~GroundTools() override;

    const GroundMarks& marks() const { return mMarks; }
    Tool tool() const { return mTool; }
    // The clearing and path tools show the map view, where they draw; the path tool asks for
    // the width first when none was chosen, and stays off when none is given.
    void setTool(Tool tool);
    // Asks for the paths' width; a bad answer is told and changes nothing.
    void choosePathWidth();
    void removeAll();
    // The path being drawn, in map units; empty while none is.
    const std::vector<GroundPoint>& pathInProgress() const { return mPath; }

    QAction* brushAction() const { return mBrush; }
    QAction* clearingAction() const { return mClearing; }
    QAction* pathAction() const { return mPathTool; }
    QAction* pathWidthAction() const { return mPathWidth; }
    QAction* removeAction() const { return mRemove; }
    // Options → Clearings and Paths… (what is on).
    QAction* marksAction() const { return mMarksEntry; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach(MapView& view);
    void addToolsMenu(QMenu& menu) const;
    // Makes `next` the marks as one step named `name`.
    void change(const QString& name, GroundMarks next);
    // Keeps the marks and shows them; showMarks only shows them, in the menus and the view.
    void marksChanged();
    void showMarks();
    void repaint() const;
    void showHint() const;
    void addClearing(GroundPoint centre, double radius);
    void finishPath();
    void cancelDrawing();
    void paintOverlay(QPainter& painter) const;
    GroundPoint mapAt(QPointF viewport) const;
    bool viewportEvent(QEvent* event);
    bool areaKey(QEvent* event);

    MapActions& mActions;
    MapHistory& mHistory;
    std::function<Dialogs&()> mDialogs;
    // The map view once made; while it goes, watched only through QObject, which stays valid
    // until the end of its destruction.
    MapView* view() const { return mViewAlive ? mView : nullptr; }
    MapView* mView = nullptr;
    QPointer<QObject> mViewAlive;
    QObject* mViewport = nullptr;
    QObject* mArea = nullptr;
    QLabel* mHint = nullptr;  // in the map view's status line: how the tool draws
    GroundMarks mMarks;
    Tool mTool = Tool::Brush;
    // A clearing being dragged out: its centre, where the press was and its radius so far.
    std::optional<GroundPoint> mCentre;
    QPointF mPressedAt;
    double mDragRadius = 0;
    double mLastRadius = 10;
    std::vector<GroundPoint> mPath;

    QActionGroup* mTools = nullptr;
    QAction* mBrush = nullptr;
    QAction* mClearing = nullptr;
    QAction* mPathTool = nullptr;
    QAction* mPathWidth = nullptr;
    QAction* mRemove = nullptr;
    QAction* mMarksEntry = nullptr;
};

// The marks kept in QSettings (group "placement/map"); a value that does not read is none.
GroundMarks loadGroundMarks();
void saveGroundMarks(const GroundMarks& marks);

}  // namespace quillow
