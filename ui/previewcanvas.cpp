// SPDX-License-Identifier: MIT
#include "ui/previewcanvas.h"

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

constexpr QRgb kBackground = 0xFFF4F4F0;

QImage groundImage(const Ground& ground) {
    if (ground.empty()) return {};
    // Grey 0 marks ground that is not known: transparent, so the background shows.
    QImage image(ground.width, ground.height, QImage::Format_Indexed8);
    QList<QRgb> greys(256);
    greys[0] = 0;
    for (int g = 1; g < 256; ++g) greys[g] = qRgb(g, g, g);
    image.setColorTable(greys);
    for (int y = 0; y < ground.height; ++y)
        std::memcpy(image.scanLine(y),
                    ground.greys.data() + static_cast<std::size_t>(y) * ground.width,
                    static_cast<std::size_t>(ground.width));
    // Converted once, so that every frame only scales it.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!ground.density.empty()) {
        // Density as green over the greys: the more objects may grow, the greener.
        for (int y = 0; y < ground.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < ground.width; ++x) {
                if (qAlpha(row[x]) == 0) continue;
                const double a =
                    0.5 * ground.density[static_cast<std::size_t>(y) * ground.width + x] / 255.0;
                const int grey = qRed(row[x]);
                row[x] = qRgb(static_cast<int>(grey * (1 - a) + 40 * a),
                              static_cast<int>(grey * (1 - a) + 170 * a),
                              static_cast<int>(grey * (1 - a) + 60 * a));
            }
        }
    }
    return image;
}

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewCanvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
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
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (mFrame.size() != pixels) {
        mFrame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mFrame.setDevicePixelRatio(ratio);
    }
    mFrame.fill(kBackground);
    if (mTopView) {
        View view = mView;
        view.pixelsPerUnit *= ratio;
        if (!mGround.isNull()) {
            const GroundRect& area = mTopView->ground().area;
            QPainter ground(&mFrame);
            ground.scale(1 / ratio, 1 / ratio);
            const QRectF target(view.screenX(area.x0), view.screenY(area.y0),
                                area.width() * view.pixelsPerUnit,
                                area.height() * view.pixelsPerUnit);
            ground.drawImage(target, mGround);
        }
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
    if (!mDragging) return;
    const QPointF delta = event->position() - mDragFrom;
    mDragFrom = event->position();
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
