// SPDX-License-Identifier: MIT
#include "ui/previewcanvas.h"

#include "preview/markshapes.h"
#include "ui/controlfactory.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace quillow {
namespace {

// Draws a run from above in layers, ground first, then marks, then dots, into an image at device
// resolution that is copied to the widget. setTopView() caches the ground and fits the view;
// zooming and dragging change mView and clear mFitted, so a resize refits only a view the user has
// not moved. mView is kept in the widget's logical pixels, as mouse positions are, and
// paintEvent() scales a copy of it for the frame.
constexpr QRgb kBackground = 0xFFF4F4F0;

QImage groundImage(const Ground& ground) {
    if (ground.empty()) return {};
    // Converted once, so that every frame only scales it.
    const std::vector<std::uint32_t> colours = groundColours(ground);
    QImage image(ground.width, ground.height, QImage::Format_ARGB32_Premultiplied);
    // Copies row by row because scanLine() knows the image's own stride. In a ground 100 wide, row
    // 3 starts at entry 300. The cast makes the product a size_t, so it cannot overflow an int.
    for (int y = 0; y < ground.height; ++y)
        std::memcpy(image.scanLine(y), colours.data() + static_cast<std::size_t>(y) * ground.width,
                    static_cast<std::size_t>(ground.width) * sizeof(std::uint32_t));
    return image;
}

// The run's clearings and paths over the ground, beneath the dots.
void paintMarks(QImage& frame, const GroundMarks& marks, const View& view) {
    if (marks.empty()) return;
    const MarkShapes shapes = markShapes(marks, view, frame.width(), frame.height());
    if (shapes.empty()) return;
    QPainter painter(&frame);
    // The frame carries a device pixel ratio that QPainter applies by itself, while the shapes are
    // already in the frame's real pixels. Without the inverse scale, a ratio of 2 would put a
    // point meant for 100 at 200.
    painter.scale(1 / frame.devicePixelRatio(), 1 / frame.devicePixelRatio());
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colour = [](std::uint32_t argb) { return QColor::fromRgba(argb); };
    if (shapes.covered) painter.fillRect(QRect(QPoint(0, 0), frame.size()), colour(kClearingFill));
    painter.setPen(QPen(colour(kClearingOutline), 1.5));
    painter.setBrush(colour(kClearingFill));
    for (const ScreenCircle& c : shapes.clearings)
        painter.drawEllipse(QPointF(c.x, c.y), c.radius, c.radius);
    const QPen band(colour(kPathColour), shapes.pathWidth, Qt::SolidLine, Qt::RoundCap,
                    Qt::RoundJoin);
    painter.setPen(band);
    painter.setBrush(Qt::NoBrush);
    for (const std::vector<ScreenPoint>& line : shapes.paths) {
        QPolygonF polyline;
        polyline.reserve(static_cast<qsizetype>(line.size()));
        for (const ScreenPoint& p : line) polyline << QPointF(p.x, p.y);
        painter.drawPolyline(polyline);
    }
    // The path pen must go first: its wide stroke would enlarge the dots beyond their radius.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(kPathColour));
    for (const ScreenCircle& d : shapes.dots)
        painter.drawEllipse(QPointF(d.x, d.y), d.radius, d.radius);
}

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewCanvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent() must cover the whole widget; filling the
    // frame first ensures that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewCanvas::setTopView(std::shared_ptr<const TopView> view) {
    mTopView = std::move(view);
    mGround = mTopView ? groundImage(mTopView->ground()) : QImage();
    fit();
}

void PreviewCanvas::fit() {
    if (mTopView && width() > 0 && height() > 0) {
        mView = View::fit(mTopView->fitArea(), width(), height());
        mFitted = true;
    } else {
        mFitted = false;
    }
    update();
}

void PreviewCanvas::zoomBy(double factor) {
    mView = mView.zoomedAt(width() / 2.0, height() / 2.0, factor);
    mFitted = false;
    update();
}

void PreviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A view the user has not moved stays fitted.
    if (mFitted || !mTopView) fit();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The frame is sized in device pixels: 300 by 200 at a ratio of 1.5 gives 450 by 300. It is
    // allocated anew only when that size changes.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (mFrame.size() != pixels) {
        mFrame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mFrame.setDevicePixelRatio(ratio);
    }
    mFrame.fill(kBackground);
    if (mTopView) {
        View view = mView;
        // Only the scale changes, from 4 to 8 pixels per unit at a ratio of 2. The origin is in
        // ground units and stays.
        view.pixelsPerUnit *= ratio;
        if (!mGround.isNull()) {
            const GroundRect& area = mTopView->ground().area;
            // This painter ends with its block, before paintMarks() opens another on the same
            // image; an image takes one active painter at a time.
            QPainter ground(&mFrame);
            ground.scale(1 / ratio, 1 / ratio);
            const QRectF target(view.screenX(area.x0), view.screenY(area.y0),
                                area.width() * view.pixelsPerUnit,
                                area.height() * view.pixelsPerUnit);
            ground.drawImage(target, mGround);
        }
        paintMarks(mFrame, mTopView->marks(), view);
        // The last value is the row stride in 32-bit pixels, hence the division of the bytes by 4.
        mTopView->draw({reinterpret_cast<std::uint32_t*>(mFrame.bits()), mFrame.width(),
                        mFrame.height(), static_cast<std::size_t>(mFrame.bytesPerLine()) / 4},
                       view);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), mFrame);
    if (!mTopView || mTopView->size() == 0) {
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("No run yet: generate one in either window."));
    }
}

void PreviewCanvas::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and zooms by 1.25; half a notch gives about 1.12, and a notch
    // back gives 0.8. Purely sideways scrolling yields 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF at = event->position();
    mView = mView.zoomedAt(at.x(), at.y(), std::pow(1.25, steps));
    mFitted = false;
    update();
    event->accept();
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mDragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves without a pressed button too, and those must not pan.
    if (!mDragging) return;
    const QPointF delta = event->position() - mDragFrom;
    mDragFrom = event->position();
    // The origin moves against the drag so the ground follows the cursor: 50 pixels to the right
    // at 10 pixels per unit lowers originX by 5. mDragFrom advances each time, so each delta
    // covers just the latest move.
    mView.originX -= delta.x() / mView.pixelsPerUnit;
    mView.originY -= delta.y() / mView.pixelsPerUnit;
    mFitted = false;
    update();
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mDragging = false;
        unsetCursor();
    }
}

// The hit test uses mView unscaled, because the help position is in logical pixels. Returning
// true, even without a hit, keeps QWidget from handling the tooltip itself.
bool PreviewCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto hit =
            mTopView ? mTopView->objectAt(help->pos().x(), help->pos().y(), mView) : std::nullopt;
        if (hit)
            QToolTip::showText(help->globalPos(), toQString(mTopView->describe(*hit)), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quillow
