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

}  // namespace

QColor menuTextColour() { return QApplication::palette("QMenu").color(QPalette::WindowText); }

// The canvas's first tile holds all of the picture its window can show, so what the widget
// shows is drawn as into one image.
static int tileSizeFor(const QWidget* window) {
    const int room = window ? std::max(window->width(), window->height()) : 0;
    return std::max(PictureCanvas::kDefaultTileSize, (room + 255) / 256 * 256);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), mCanvas(tileSizeFor(parent)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    connect(&mCanvas, &PictureCanvas::changed, this, &PictureBox::onCanvasChanged);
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
    mCanvas.resize(pixelSizeOf(size));
    mCanvas.setPrimary(this->size());
}

QSize PictureBox::pixelSizeOf(PictureSize size) const {
    return {pixelsFor(size.width, twipsPerPixelX(), QWIDGETSIZE_MAX),
            pixelsFor(size.height, twipsPerPixelY(), QWIDGETSIZE_MAX)};
}

void PictureBox::onCanvasChanged(const QRect& area) { update(area); }

QImage PictureBox::drawing() const { return mCanvas.copy(rect()); }

void PictureBox::drawDisc(const BrushDisc& disc) {
    mCanvas.drawDisc(disc, twipsPerPixelX(), twipsPerPixelY());
}

void PictureBox::drawHeights(const HeightImage& image) {
    mCanvas.drawHeights(image, twipsPerPixelX(), twipsPerPixelY());
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), menuTextColour());
    mCanvas.paint(painter, event->rect());
    for (const CanvasOverlay& overlay : mOverlays) overlay(painter, event->rect());
}

void PictureBox::addOverlay(CanvasOverlay overlay) {
    mOverlays.push_back(std::move(overlay));
    update();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit pressed(static_cast<float>(at.x() * twipsPerPixelX()),
                 static_cast<float>(at.y() * twipsPerPixelY()));
    event->accept();
}

}  // namespace quillow
