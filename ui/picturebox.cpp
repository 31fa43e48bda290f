// SPDX-License-Identifier: MIT
#include "ui/picturebox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

// Pixels enough to show every twip from 0 to `twips`, both ends included, since the last
// column's points lie on the far edge; but no more than `room`.
int pixelsFor(float twips, double twipsPerPixel, int room) {
    if (!(twips >= 0)) return 0;
    const double pixels = std::floor(static_cast<double>(twips) / twipsPerPixel) + 1;
    return static_cast<int>(std::min<double>(pixels, std::max(room, 0)));
}

QColor colourOf(std::uint32_t argb) { return QColor::fromRgba(argb); }

}  // namespace

QColor menuTextColour() { return QApplication::palette("QMenu").color(QPalette::WindowText); }

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

double PictureBox::twipsPerPixelX() const { return twipsPerPixel(logicalDpiX()); }
double PictureBox::twipsPerPixelY() const { return twipsPerPixel(logicalDpiY()); }

void PictureBox::setTwipsSize(PictureSize size) {
    mTwips = size;
    // Beyond its window the picture could never be seen or pressed, so the widget and its
    // drawing stop at the window's edge however large the map.
    const QWidget* window = parentWidget();
    const int roomX = window ? window->width() - x() : QWIDGETSIZE_MAX;
    const int roomY = window ? window->height() - y() : QWIDGETSIZE_MAX;
    resize(pixelsFor(size.width, twipsPerPixelX(), roomX),
           pixelsFor(size.height, twipsPerPixelY(), roomY));
    fitDrawing();
}

PictureSize PictureBox::visibleTwips() const {
    return {std::min(mTwips.width, static_cast<float>(width() * twipsPerPixelX())),
            std::min(mTwips.height, static_cast<float>(height() * twipsPerPixelY()))};
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitDrawing();
}

void PictureBox::fitDrawing() {
    if (mDrawing.size() == size()) return;
    // The drawing keeps what it holds where the old and new sizes overlap.
    QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    if (!mDrawing.isNull() && !resized.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, mDrawing);
    }
    mDrawing = std::move(resized);
}

void PictureBox::drawDisc(const BrushDisc& disc) {
    if (!(disc.radius > 0) || !std::isfinite(disc.radius) || mDrawing.isNull()) return;
    const double cx = disc.centreX / twipsPerPixelX();
    const double cy = disc.centreY / twipsPerPixelY();
    const double rx = disc.radius / twipsPerPixelX();
    const double ry = disc.radius / twipsPerPixelY();
    const QColor grey = colourOf(disc.colour());
    QPainter painter(&mDrawing);
    // A disc far larger than the picture covers all of it; the painter is spared its size.
    const double reach =
        std::hypot(mDrawing.width() + std::abs(cx), mDrawing.height() + std::abs(cy));
    if (rx > reach && ry > reach) {
        painter.fillRect(mDrawing.rect(), grey);
    } else {
        painter.setPen(QPen(grey, 0));
        painter.setBrush(grey);
        painter.drawEllipse(QPointF(cx, cy), rx, ry);
    }
    update();
}

void PictureBox::drawHeights(const HeightImage& image) {
    if (image.width <= 0 || image.height <= 0 || mDrawing.isNull()) return;
    const QImage heights(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, 4 * image.width, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&mDrawing);
    // The image's pixels are image.twipsPerPixel twips square; the picture's may differ
    // along y.
    const double scaleX = image.twipsPerPixel / twipsPerPixelX();
    const double scaleY = image.twipsPerPixel / twipsPerPixelY();
    if (scaleX == 1 && scaleY == 1)
        painter.drawImage(0, 0, heights);
    else
        painter.drawImage(QRectF(0, 0, image.width * scaleX, image.height * scaleY), heights);
    update();
}

QImage PictureBox::rendered() const {
    QImage shown(size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(menuTextColour());
    QPainter painter(&shown);
    painter.drawImage(0, 0, mDrawing);
    return shown;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), menuTextColour());
    painter.drawImage(event->rect(), mDrawing, event->rect());
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit pressed(static_cast<float>(at.x() * twipsPerPixelX()),
                 static_cast<float>(at.y() * twipsPerPixelY()));
    event->accept();
}

}  // namespace quillow
