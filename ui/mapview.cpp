// SPDX-License-Identifier: MIT
#include "ui/mapview.h"

#include "core/numbers.h"
#include "heightmap/picture.h"
#include "ui/picturebox.h"
#include "ui/picturecanvas.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace quillow {

// Draws a canvas under a zoom and a scroll offset, and turns mouse positions back into canvas
// pixels and twips. The scroll bars' values are the scroll position itself and mZoom is the scale,
// so every conversion reads those two. A new zoom, canvas change or viewport resize goes through
// updateScrollBars, which must run before new scroll values are set, since a scroll bar clamps
// them to its range. Input handlers change this state or emit signals, and paintEvent rebuilds the
// picture from it. The window around the area supplies menus, shares the caller's undo stack and
// rewrites its status line on statusChanged.
MapViewArea::MapViewArea(const PictureCanvas& canvas, double twipsPerPixelX, double twipsPerPixelY,
                         QWidget* parent)
    : QAbstractScrollArea(parent),
      mCanvas(canvas),
      mTwipsPerPixelX(twipsPerPixelX),
      mTwipsPerPixelY(twipsPerPixelY) {
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover the whole dirty
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the brush outline and the
    // status line's cell would not follow the pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The canvas is held by reference, so it has to outlive this area.
    connect(&mCanvas, &PictureCanvas::changed, this, &MapViewArea::onCanvasChanged);
    updateScrollBars();
}

QPointF MapViewArea::scroll() const {
    return {static_cast<double>(horizontalScrollBar()->value()),
            static_cast<double>(verticalScrollBar()->value())};
}

// With zoom 2 and scroll 100, viewport position 50 is canvas pixel (50 + 100) / 2 = 75, and
// viewportAt takes it back: 75 * 2 - 100 = 50.
QPointF MapViewArea::canvasAt(QPointF viewport) const { return (viewport + scroll()) / mZoom; }

QPointF MapViewArea::viewportAt(QPointF canvas) const { return canvas * mZoom - scroll(); }

QPointF MapViewArea::twipsAt(QPointF viewport) const {
    const QPointF at = canvasAt(viewport);
    // As Picture1 turns its pixel position into twips.
    return {static_cast<float>(at.x() * mTwipsPerPixelX),
            static_cast<float>(at.y() * mTwipsPerPixelY)};
}

// A drawing 1000 pixels wide at zoom 2 in an 800 pixel viewport scrolls from 0 to 1200. One that
// fits gets the range 0 to 0 and so stays at the top-left corner.
void MapViewArea::updateScrollBars() {
    const QSize size = mCanvas.size();
    const QSize room = viewport()->size();
    const auto range = [](double content, int room) {
        // Rounding up keeps a partly covered last screen pixel within reach, and the upper bound
        // keeps the cast inside int.
        return static_cast<int>(std::clamp(std::ceil(content) - room, 0.0, 2e9));
    };
    horizontalScrollBar()->setRange(0, range(size.width() * mZoom, room.width()));
    verticalScrollBar()->setRange(0, range(size.height() * mZoom, room.height()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setPageStep(room.height());
    horizontalScrollBar()->setSingleStep(std::max(1, room.width() / 20));
    verticalScrollBar()->setSingleStep(std::max(1, room.height() / 20));
}

void MapViewArea::setZoom(double zoom, QPointF anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Read before mZoom changes, because canvasAt uses the old zoom and scroll. At zoom 1 and
    // scroll 0, anchor 100 is canvas pixel 100; at zoom 2 the scroll becomes 100 * 2 - 100 = 100.
    // Near an edge the scroll bars clamp the value and the point moves after all.
    const QPointF fixed = canvasAt(anchor);
    mZoom = zoom;
    updateScrollBars();
    const QPointF at = fixed * mZoom - anchor;
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(at.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at.y())));
    // The scroll values may come out unchanged, and then scrollContentsBy does not run, so the
    // repaint is asked for here.
    viewport()->update();
    emit statusChanged();
}

void MapViewArea::setZoom(double zoom) {
    setZoom(zoom, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// Goes to the next power of two above, also from the odd zooms fit leaves: 3 gives 4, and 2 gives
// 4. The small tolerance makes a zoom a rounding error below a power count as that power.
void MapViewArea::zoomIn() { setZoom(std::exp2(std::floor(std::log2(mZoom) + 1e-9) + 1)); }

// The mirror of zoomIn: 3 gives 2, and 2 gives 1.
void MapViewArea::zoomOut() { setZoom(std::exp2(std::ceil(std::log2(mZoom) - 1e-9) - 1)); }

void MapViewArea::fit() {
    const QSize size = mCanvas.size();
    if (size.isEmpty()) return;
    // The smaller ratio lets both sides fit: a 1600 by 600 drawing in an 800 by 600 viewport gets
    // 0.5. The result need not be a power of two, and setZoom still clamps it, so a huge drawing
    // can stay larger than the viewport.
    const double zoom = std::min(viewport()->width() / static_cast<double>(size.width()),
                                 viewport()->height() / static_cast<double>(size.height()));
    setZoom(zoom, QPointF(0, 0));
    scrollTo(QPointF(0, 0));
}

void MapViewArea::scrollTo(QPointF at) {
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(at.x() * mZoom)));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at.y() * mZoom)));
}

// The overlay runs in each paint that shows some of the drawing, with the painter in canvas pixels
// and the visible canvas rectangle as its argument. Whatever it captures must live as long as this
// area.
void MapViewArea::addOverlay(std::function<void(QPainter&, const QRect&)> overlay) {
    mOverlays.push_back(std::move(overlay));
    viewport()->update();
}

void MapViewArea::setPictureShown(bool shown) {
    if (shown == mPictureShown) return;
    mPictureShown = shown;
    viewport()->update();
}

void MapViewArea::setBrushOutlineShown(bool shown) {
    if (shown == mBrushOutlineShown) return;
    mBrushOutlineShown = shown;
    viewport()->update();
}

void MapViewArea::onCanvasChanged(const QRect& area) {
    // Comes first because a new range can move the scroll values that viewportAt reads below.
    updateScrollBars();
    // QRect's bottomRight is the last pixel inside, so one is added to reach the outer edge. The
    // extra screen pixel on each side covers rounding at fractional zooms.
    const QRectF shown(viewportAt(area.topLeft()), viewportAt(area.bottomRight() + QPoint(1, 1)));
    viewport()->update(shown.toAlignedRect().adjusted(-1, -1, 1, 1) & viewport()->rect());
}

void MapViewArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Dark));
    const QPointF from = canvasAt(dirty.topLeft());
    const QPointF to = canvasAt(dirty.bottomRight() + QPoint(1, 1));
    // Rounded outwards so that canvas pixels only partly inside the dirty rectangle are painted
    // too, then cut to the canvas.
    const QRect area =
        QRect(
            QPoint(static_cast<int>(std::floor(from.x())), static_cast<int>(std::floor(from.y()))),
            QPoint(static_cast<int>(std::ceil(to.x())), static_cast<int>(std::ceil(to.y())))) &
        mCanvas.rect();
    if (!mPictureShown) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter,
                         QStringLiteral("Press \"Update Map\" or import a height map first."));
        return;
    }
    if (!area.isEmpty()) {
        painter.save();
        painter.setClipRect(dirty);
        // Translation comes before scaling because the scroll offset is in screen pixels; the
        // other way round it would be multiplied by the zoom.
        painter.translate(-scroll());
        painter.scale(mZoom, mZoom);
        painter.fillRect(area, menuTextColour());
        mCanvas.paint(painter, area);
        for (const auto& overlay : mOverlays) overlay(painter, area);
        // Back to viewport coordinates, in which the pointer and the outline below are measured.
        painter.restore();
    }
    if (mPointer && mBrushOutlineShown) {
        const QRect outline = outlineRect(*mPointer);
        if (!outline.isEmpty()) {
            painter.setPen(QPen(Qt::white, 0));
            painter.setBrush(Qt::NoBrush);
            // Takes off the one pixel margin outlineRect adds on each side: a 10 pixel radius
            // gives a 22 pixel rectangle, and 22 / 2 - 1 is 10 again.
            const QPointF half(outline.width() / 2.0 - 1, outline.height() / 2.0 - 1);
            painter.drawEllipse(*mPointer, half.x(), half.y());
        }
    }
}

QRect MapViewArea::outlineRect(QPointF at) const {
    const std::optional<float> radius = mBrushRadius ? mBrushRadius() : std::nullopt;
    // The negated comparison also turns away NaN. An empty rectangle means no outline.
    if (!radius || !(*radius > 0) || !std::isfinite(*radius)) return {};
    // A radius of 150 twips at 15 twips per pixel and zoom 2 is 20 screen pixels. The cap keeps
    // the rectangle's corners within int.
    const double rx = std::min(*radius / mTwipsPerPixelX * mZoom, 1e6);
    const double ry = std::min(*radius / mTwipsPerPixelY * mZoom, 1e6);
    return QRectF(at.x() - rx - 1, at.y() - ry - 1, 2 * rx + 2, 2 * ry + 2).toAlignedRect();
}

void MapViewArea::mousePressEvent(QMouseEvent* event) {
    const QPointF at = canvasAt(event->position());
    event->accept();
    if (!mPictureShown || at.x() < 0 || at.y() < 0 || at.x() >= mCanvas.size().width() ||
        at.y() >= mCanvas.size().height())
        return;
    const QPointF twips = twipsAt(event->position());
    emit pressed(static_cast<float>(twips.x()), static_cast<float>(twips.y()));
}

void MapViewArea::mouseMoveEvent(QMouseEvent* event) {
    const auto repaintOutline = [this](std::optional<QPointF> at) {
        if (!at) return;
        const QRect outline = outlineRect(*at);
        // A circle beyond the viewport costs a whole repaint anyway.
        viewport()->update(outline.adjusted(-2, -2, 2, 2) & viewport()->rect());
    };
    // The old outline's place is repainted before mPointer moves on, or the old circle would stay
    // on screen.
    repaintOutline(mPointer);
    mPointer = event->position();
    repaintOutline(mPointer);
    emit statusChanged();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void MapViewArea::leaveEvent(QEvent* event) {
    if (mPointer) viewport()->update();
    mPointer.reset();
    emit statusChanged();
    QAbstractScrollArea::leaveEvent(event);
}

// The arrows and the page keys scroll as in any scroll area; Home and End go to the drawing's
// top-left and bottom-right corners, as in a picture viewer.
void MapViewArea::keyPressEvent(QKeyEvent* event) {
    const bool home = event->key() == Qt::Key_Home;
    if (!home && event->key() != Qt::Key_End) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setValue(home ? bar->minimum() : bar->maximum());
    event->accept();
}

void MapViewArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A fine wheel or a touchpad sends parts of a step; they add up.
    mWheel += event->angleDelta().y();
    // One wheel notch is 120 units. Division truncates towards zero, so the remainder keeps its
    // sign: -200 gives one step out and leaves -80 for the next event.
    const int steps = mWheel / 120;
    mWheel -= steps * 120;
    if (steps != 0) {
        const double zoom = mZoom * std::exp2(steps);
        // Snaps to the nearest power of two, so a zoom left by fit rejoins the series: 0.3 and one
        // step in gives 0.6, which becomes 0.5.
        setZoom(std::exp2(std::round(std::log2(zoom))), event->position());
    }
    event->accept();
}

void MapViewArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Repaints everything instead of shifting pixels, since the brush outline stays at the pointer
// while the drawing moves beneath it.
void MapViewArea::scrollContentsBy(int, int) { viewport()->update(); }

MapView::MapView(const PictureCanvas& canvas, double twipsPerPixelX, double twipsPerPixelY,
                 QUndoStack& history, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("MapView"));
    setWindowTitle(QStringLiteral("Map"));
    // Like the map window, it never keeps the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    mArea = new MapViewArea(canvas, twipsPerPixelX, twipsPerPixelY, this);
    mArea->setObjectName(QStringLiteral("mapArea"));
    setCentralWidget(mArea);
    resize(800, 600);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The stack keeps the action's enabled state and text up to date, adding the next command's
    // name to the prefix, so a step named "Press" reads "Undo Press".
    QAction* undo = history.createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = history.createRedoAction(this, QStringLiteral("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* zoomIn = view->addAction(QStringLiteral("Zoom &In"), mArea, &MapViewArea::zoomIn);
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    // Key_Equal lets the key that carries both signs on many keyboards zoom in without Shift.
    zoomIn->setShortcuts(
        {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    QAction* zoomOut = view->addAction(QStringLiteral("Zoom &Out"), mArea, &MapViewArea::zoomOut);
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    QAction* fit = view->addAction(QStringLiteral("&Fit"), mArea, &MapViewArea::fit);
    fit->setObjectName(QStringLiteral("fit"));
    fit->setShortcut(QKeySequence(Qt::Key_F));
    QAction* actual =
        view->addAction(QStringLiteral("&Actual Size"), mArea, [this] { mArea->setZoom(1); });
    actual->setShortcut(QKeySequence(Qt::Key_1));

    mStatus = new QLabel(this);
    statusBar()->addWidget(mStatus);
    connect(mArea, &MapViewArea::statusChanged, this, &MapView::showStatus);
    // Fills the label before any signal has arrived.
    showStatus();
}

QString MapView::statusText() const {
    QString text = QStringLiteral("Zoom %1%").arg(mArea->zoom() * 100, 0, 'g', 4);
    if (const auto pointer = mArea->pointer()) {
        const QPointF twips = mArea->twipsAt(*pointer);
        // The cell a press there stamps around.
        const auto cell = [](double t) -> std::optional<std::int32_t> {
            // Keeps the rounding within 32 bits, and the negated form rejects NaN as well.
            if (!(std::abs(t) < 2e9)) return std::nullopt;
            // The result is cut towards zero, so a spot just left of or above the drawing also
            // comes out as cell 0. That is why the bounded case below tests the sign of the twips
            // and not of the cell.
            return roundToInt32(t) / kTwipsPerCell;
        };
        const auto x = cell(twips.x());
        const auto y = cell(twips.y());
        if (!mLastCell) {
            const auto shown = [](std::optional<std::int32_t> c) {
                return c ? QString::number(*c) : QStringLiteral("?");
            };
            text += QStringLiteral("   cell (%1, %2)").arg(shown(x), shown(y));
        } else if (const auto last = mLastCell(); last && x && y && twips.x() >= 0 &&
                                                  twips.y() >= 0 && *x <= last->x() &&
                                                  *y <= last->y()) {
            text += QStringLiteral("   cell (%1, %2)").arg(*x).arg(*y);
        }
    }
    return text;
}

void MapView::showStatus() { mStatus->setText(statusText()); }

}  // namespace quillow
