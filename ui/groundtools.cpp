// SPDX-License-Identifier: MIT
#include "ui/groundtools.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "heightmap/picture.h"
#include "preview/markshapes.h"
#include "ui/controlfactory.h"
#include "ui/mapactions.h"
#include "ui/maphistory.h"
#include "ui/mapview.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSettings>
#include <QStatusBar>

#include <cmath>
#include <memory>

namespace quillow {
namespace {

// Loading and saving both go through these names, so renaming one leaves the marks already stored
// under the old name unread.
const QString kGroup = QStringLiteral("placement/map");
const QString kClearingsKey = QStringLiteral("clearings");
const QString kPathsKey = QStringLiteral("paths");
const QString kPathWidthKey = QStringLiteral("pathWidth");

// A drag shorter than this, in pixels, is a click: the radius is asked for.
constexpr double kLeastDrag = 3;

// Both points have to be in the same units; the callers pass map cells, so the result serves
// directly as a clearing's radius.
double distance(GroundPoint a, GroundPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A distance the user typed for `label`, a `what`: a finite number above 0.
double readDistance(std::string_view label, std::string_view what, const std::string& text) {
    const double value = inField(label, [&] { return toDouble(text); });
    // Written as not above 0 rather than as at most 0 because a NaN fails every comparison: "value
    // <= 0" would let it through. Infinity passes the first test and is caught by the second.
    if (!(value > 0) || !std::isfinite(value))
        throw ConversionError(fieldPrefix(label) + describeNumber(value) + " is not a " +
                              std::string(what) + " (more than 0).");
    return value;
}

// fromRgba keeps the alpha byte; building a QColor straight from the number would make the colour
// opaque and hide the map under the fill.
QColor colour(std::uint32_t argb) { return QColor::fromRgba(argb); }

}  // namespace

// Clearings and paths are read in separate try blocks, so text that fails in one does not cost the
// other. Paths also depend on the width: without a usable one they are not read at all, so loaded
// paths come with a width above 0.
GroundMarks loadGroundMarks() {
    QSettings settings;
    settings.beginGroup(kGroup);
    GroundMarks marks;
    // Only a hand-edited file holds a value that does not read: it counts as none.
    try {
        marks.clearings =
            readClearingText(settings.value(kClearingsKey).toString().toStdString(), "Clearings");
    } catch (const Failure&) {
        marks.clearings.clear();
    }
    bool read = false;
    const double width = settings.value(kPathWidthKey).toString().toDouble(&read);
    // A missing key gives an empty string, which leaves `read` false. That, "0", "-2" and "inf"
    // all end as 0, the value the rest of the class takes as no width chosen.
    marks.pathWidth = read && width > 0 && std::isfinite(width) ? width : 0;
    const std::string paths = settings.value(kPathsKey).toString().toStdString();
    if (marks.pathWidth > 0 && !paths.empty()) {
        try {
            marks.paths = readPathText(paths, "Paths");
        } catch (const Failure&) {
            marks.paths.clear();
        }
    }
    return marks;
}

void saveGroundMarks(const GroundMarks& marks) {
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kClearingsKey, toQString(writeClearingText(marks.clearings)));
    settings.setValue(kPathsKey, toQString(writePathText(marks.paths)));
    // 17 significant digits are enough for a double to read back as exactly the same value.
    settings.setValue(kPathWidthKey, QString::number(marks.pathWidth, 'g', 17));
}

// The marks are loaded before any action exists, and showMarks comes last because it writes into
// mPathWidth, mRemove and mMarksEntry, which must have been made by then.
GroundTools::GroundTools(QMainWindow& window, MapActions& actions, MapHistory& history,
                         QMenu& optionsMenu, std::function<Dialogs&()> dialogs)
    : QObject(&window),
      mActions(actions),
      mHistory(history),
      mDialogs(std::move(dialogs)),
      mMarks(loadGroundMarks()) {
    // A QActionGroup is exclusive by default: checking one tool unchecks the others, so setTool
    // has to check only the one in effect.
    mTools = new QActionGroup(this);
    const auto toolAction = [this](const QString& text, const char* name, Tool tool) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        mTools->addAction(action);
        // triggered comes from the user's choice and not from setChecked, so setTool can check an
        // action without calling itself again.
        connect(action, &QAction::triggered, this, [this, tool] { setTool(tool); });
        return action;
    };
    mBrush = toolAction(QStringLiteral("&Brush"), "toolBrush", Tool::Brush);
    mBrush->setChecked(true);
    mClearing = toolAction(QStringLiteral("&Clearing"), "toolClearing", Tool::Clearing);
    mPathTool = toolAction(QStringLiteral("&Path"), "toolPath", Tool::Path);
    mPathWidth = new QAction(this);
    mPathWidth->setObjectName(QStringLiteral("pathWidth"));
    connect(mPathWidth, &QAction::triggered, this, &GroundTools::choosePathWidth);
    mRemove = new QAction(QStringLiteral("&Remove Clearings and Paths"), this);
    mRemove->setObjectName(QStringLiteral("removeGroundMarks"));
    connect(mRemove, &QAction::triggered, this, &GroundTools::removeAll);
    mMarksEntry = optionsMenu.addAction(QString(), this, [this] { mActions.showMapView(); });
    mMarksEntry->setObjectName(QStringLiteral("actionGroundMarks"));
    addToolsMenu(*window.menuBar()->addMenu(QStringLiteral("Too&ls")));

    // The map view may be made later or exist already; the connection covers the first case and
    // the direct call below the second.
    connect(&actions, &MapActions::mapViewMade, this, &GroundTools::attach);
    if (actions.mapView()) attach(*actions.mapView());
    showMarks();
}

GroundTools::~GroundTools() = default;

// Both menu bars receive the same QAction objects, so the checked tool, the width in the text and
// the enabled state agree without being copied.
void GroundTools::addToolsMenu(QMenu& menu) const {
    menu.addActions(mTools->actions());
    menu.addSeparator();
    menu.addAction(mPathWidth);
    menu.addAction(mRemove);
}

void GroundTools::attach(MapView& view) {
    mView = &view;
    mViewAlive = &view;
    MapViewArea& area = view.area();
    mViewport = area.viewport();
    mArea = &area;
    // The filter goes on two objects: mouse events are taken at the viewport, key presses at the
    // area around it.
    area.viewport()->installEventFilter(this);
    area.installEventFilter(this);
    // The view keeps this callback, so it holds a QPointer and draws nothing once the tools are
    // gone.
    area.addOverlay([tools = QPointer<GroundTools>(this)](QPainter& painter, const QRect&) {
        if (tools) tools->paintOverlay(painter);
    });
    // The view can be made while another tool is already chosen, so the outline and the hint are
    // set from mTool here and not only in setTool.
    area.setBrushOutlineShown(mTool == Tool::Brush);
    addToolsMenu(*view.menuBar()->addMenu(QStringLiteral("Too&ls")));
    mHint = new QLabel(&view);
    mHint->setObjectName(QStringLiteral("toolHint"));
    view.statusBar()->addPermanentWidget(mHint);
    showHint();
}

void GroundTools::showHint() const {
    // mHint is a child of the map view, so it may be touched only while the view is alive.
    if (!view()) return;
    switch (mTool) {
        case Tool::Brush:
            mHint->clear();
            break;
        case Tool::Clearing:
            mHint->setText(QStringLiteral("Clearing: drag out the radius, or click to type it"));
            break;
        case Tool::Path:
            mHint->setText(QStringLiteral(
                "Path: a click adds a point; a double click, Enter or the right button ends it"));
            break;
    }
}

// Switching drops whatever is half drawn. The tool that ends up active can differ from the one
// asked for: Path without a width falls back to Brush when the prompt gives none.
void GroundTools::setTool(Tool tool) {
    cancelDrawing();
    if (tool == Tool::Path && !(mMarks.pathWidth > 0)) {
        choosePathWidth();
        if (!(mMarks.pathWidth > 0)) tool = Tool::Brush;
    }
    // Set before showMapView, since that call can make the view, and attach then reads mTool.
    // Checking the action again matters after a fallback, when the user's click has already
    // checked Path.
    mTool = tool;
    (tool == Tool::Brush      ? mBrush
     : tool == Tool::Clearing ? mClearing
                              : mPathTool)
        ->setChecked(true);
    if (tool != Tool::Brush) mActions.showMapView();
    if (MapView* shown = view()) shown->area().setBrushOutlineShown(tool == Tool::Brush);
    showHint();
}

void GroundTools::choosePathWidth() {
    // 4 cells is only the suggestion when no width is set; it takes effect once the answer is
    // accepted.
    const std::string shown = formatNumber(mMarks.pathWidth > 0 ? mMarks.pathWidth : 4.0);
    const std::string text =
        mDialogs().promptText("Path width, in map cells:", "Path Width", shown);
    if (text.empty()) return;
    try {
        GroundMarks next = mMarks;
        next.pathWidth = readDistance(placementlabel::kPathWidth, "width", text);
        // Confirming the present width, such as 4 over 4, adds no step to the history.
        if (next.pathWidth != mMarks.pathWidth) change(QStringLiteral("Path Width"), next);
    } catch (const Failure& failure) {
        mDialogs().showFailure(failure.what());
    }
}

void GroundTools::removeAll() {
    if (mMarks.empty()) return;
    // Starting from a copy keeps the path width, so the Path tool need not ask for it again after
    // a removal.
    GroundMarks next = mMarks;
    next.clearings.clear();
    next.paths.clear();
    change(QStringLiteral("Remove Clearings and Paths"), next);
}

// Changes to the marks after loading go through here, which keeps the stored settings, the menus,
// the view and the history in step. The byte count is an estimate of what the step holds, taken
// before `next` is moved away.
void GroundTools::change(const QString& name, GroundMarks next) {
    std::size_t bytes = next.clearings.size() * sizeof(Clearing);
    for (const GroundPath& path : next.paths)
        bytes += sizeof(GroundPath) + path.points.size() * sizeof(GroundPoint);
    // Shared, so that copies of the function handed to the history still exchange the same single
    // state.
    auto kept = std::make_shared<GroundMarks>(std::move(next));
    // One function serves undo and redo, because each call exchanges the current marks with the
    // kept ones. Going from A to B, the first call leaves B shown and A kept; undo brings A back
    // and keeps B; redo swaps them again. This holds only while the calls alternate.
    const auto swap = [this, kept](bool) {
        std::swap(mMarks, *kept);
        marksChanged();
    };
    swap(false);
    mHistory.pushChange(name, bytes, swap);
}

// Runs on undo and redo too, so the settings follow the history and not just new drawings.
void GroundTools::marksChanged() {
    saveGroundMarks(mMarks);
    showMarks();
}

void GroundTools::showMarks() {
    mPathWidth->setText(mMarks.pathWidth > 0 ? QStringLiteral("Path &Width\u2026 (%1)")
                                                   .arg(toQString(formatNumber(mMarks.pathWidth)))
                                             : QStringLiteral("Path &Width\u2026"));
    mRemove->setEnabled(!mMarks.empty());
    mMarksEntry->setText(QStringLiteral("C&learings and Paths\u2026 (%1)")
                             .arg(toQString(describeGroundMarks(mMarks))));
    repaint();
}

void GroundTools::repaint() const {
    // update only schedules a paint, so calling this on every mouse move is cheap.
    if (MapView* shown = view()) shown->area().viewport()->update();
}

void GroundTools::addClearing(GroundPoint centre, double radius) {
    GroundMarks next = mMarks;
    next.clearings.push_back({centre.x, centre.y, radius});
    // Dragged and typed radii alike become the next prompt's suggestion. This is not part of the
    // history step, so undo leaves it.
    mLastRadius = radius;
    change(QStringLiteral("Clearing"), next);
}

void GroundTools::finishPath() {
    // Ending is asked for by a double click, Enter and the right button alike, so a request with
    // nothing drawn must add no empty path or history step.
    if (mPath.empty()) return;
    GroundMarks next = mMarks;
    next.paths.push_back({std::move(mPath)});
    // A moved-from vector has no guaranteed content, and the emptiness of mPath is what says that
    // no path is in progress.
    mPath.clear();
    change(QStringLiteral("Path"), next);
}

void GroundTools::cancelDrawing() {
    if (!mCentre && mPath.empty()) return;
    mCentre.reset();
    mPath.clear();
    repaint();
}

// Needs a live view, as it uses mView unchecked. The fraction is kept, so marks are not snapped to
// whole cells.
GroundPoint GroundTools::mapAt(QPointF viewport) const {
    // As a press there names its cell: twips over the twips a cell spans.
    const QPointF twips = mView->area().twipsAt(viewport);
    return {twips.x() / kTwipsPerCell, twips.y() / kTwipsPerCell};
}

// With the brush, events pass on untouched and the view handles them itself. The null test keeps
// an unset mViewport or mArea from matching.
bool GroundTools::eventFilter(QObject* watched, QEvent* event) {
    // Compared, not followed: the view may be going, and then only mouse and key events
    // would reach it.
    if (mTool != Tool::Brush && watched != nullptr) {
        if (watched == mViewport) return viewportEvent(event);
        if (watched == mArea) return areaKey(event);
    }
    return QObject::eventFilter(watched, event);
}

// Returning true keeps an event from the view, so drawing a mark does not also press the picture
// with the brush. Moves are passed on.
bool GroundTools::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            // Without a picture the press is still swallowed, but no drawing starts, and the
            // release that follows finds no centre.
            if (!mView->area().pictureShown()) return true;
            const GroundPoint at = mapAt(press->position());
            if (mTool == Tool::Clearing) {
                if (press->button() == Qt::LeftButton) {
                    mCentre = at;
                    mPressedAt = press->position();
                    // The last drag's radius is still here; left in place, it would be painted
                    // around the new centre before the pointer moves.
                    mDragRadius = 0;
                }
            } else if (press->button() == Qt::RightButton) {
                finishPath();
            } else if (press->button() == Qt::LeftButton) {
                // The second press of a double click adds no point of its own.
                if (mPath.empty() || (press->position() - mPressedAt).manhattanLength() >= 2)
                    mPath.push_back(at);
                // Stored even when no point was added. The test above then measures from the last
                // press: one pixel aside counts as the same spot, two pixels add a point.
                mPressedAt = press->position();
                repaint();
            }
            return true;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (mCentre) mDragRadius = distance(*mCentre, mapAt(move->position()));
            // A path needs this too, because its last segment runs to the pointer.
            if (mCentre || !mPath.empty()) repaint();
            return false;  // the status line follows the pointer
        }
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            if (mCentre && release->button() == Qt::LeftButton) {
                const GroundPoint centre = *mCentre;
                // Cleared before the prompt opens, so that pointer moves or paints meanwhile do
                // not find a clearing still being dragged.
                mCentre.reset();
                const QPointF moved = release->position() - mPressedAt;
                // Measured in pixels, not map cells, so a click feels the same at any zoom. A move
                // of (2, 2) is about 2.8 and asks for the radius; (3, 0) is a drag.
                if (std::hypot(moved.x(), moved.y()) >= kLeastDrag) {
                    addClearing(centre, distance(centre, mapAt(release->position())));
                } else {
                    repaint();
                    const std::string text = mDialogs().promptText(
                        "Clearing radius, in map cells:", "Clearing", formatNumber(mLastRadius));
                    // An empty or bad answer drops the clearing; the centre has to be pressed
                    // again.
                    if (text.empty()) return true;
                    try {
                        addClearing(centre,
                                    readDistance(placementlabel::kClearing, "radius", text));
                    } catch (const Failure& failure) {
                        mDialogs().showFailure(failure.what());
                    }
                }
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            if (mTool == Tool::Path) finishPath();
            return true;
        default:
            return false;
    }
}

bool GroundTools::areaKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main key and the keypad's as different keys. Both, like Escape below, are
    // taken only while there is something to end or drop; otherwise the area gets them.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !mPath.empty()) {
        finishPath();
        return true;
    }
    if (key == Qt::Key_Escape && (mCentre || !mPath.empty())) {
        cancelDrawing();
        return true;
    }
    return false;
}

void GroundTools::paintOverlay(QPainter& painter) const {
    const bool dragging = mCentre && mDragRadius > 0;
    if (mMarks.empty() && !dragging && mPath.empty()) return;
    const MapViewArea& area = mView->area();
    // The scale, pens and brush set below must not carry over to whatever is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on in map units, as the runs place objects.
    painter.scale(kTwipsPerCell / area.twipsPerPixelX(), kTwipsPerCell / area.twipsPerPixelY());
    QPen outline(colour(kClearingOutline), 1.5);
    // A cosmetic pen ignores the scale, so the outline stays 1.5 pixels wide at any zoom. The path
    // pen below is left uncosmetic on purpose: its width is in cells and has to grow with the map.
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(colour(kClearingFill));
    for (const Clearing& c : mMarks.clearings)
        painter.drawEllipse(QPointF(c.x, c.y), c.radius, c.radius);
    if (dragging) painter.drawEllipse(QPointF(mCentre->x, mCentre->y), mDragRadius, mDragRadius);

    QPen band(colour(kPathColour), mMarks.pathWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(band);
    painter.setBrush(Qt::NoBrush);
    const auto drawPath = [&](const std::vector<GroundPoint>& points) {
        QPolygonF line;
        for (const GroundPoint& p : points) line << QPointF(p.x, p.y);
        // A polyline of one point draws nothing; drawPoint with the round cap shows a dot as wide
        // as the path.
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    };
    for (const GroundPath& path : mMarks.paths) drawPath(path.points);
    if (!mPath.empty()) {
        // The pointer's position goes into a copy, since mPath may hold only points that were
        // clicked.
        std::vector<GroundPoint> drawing = mPath;
        if (const auto pointer = area.pointer()) drawing.push_back(mapAt(*pointer));
        drawPath(drawing);
    }
    painter.restore();
}

}  // namespace quillow
