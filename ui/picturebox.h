// SPDX-License-Identifier: MIT
#pragma once

#include "heightmap/circlebrush.h"
#include "heightmap/picture.h"
#include "ui/picturecanvas.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace quillow {

// The map window's Picture1: a picture box measured in twips. Its size is the one "Update
// Map" gave it, kept as twips in single precision, so the cells it shows do not depend on
// how many whole pixels the screen gives it. What is drawn on it (the brush's discs, the
// heights in red) is kept in a backing canvas of the whole picture, so it survives covering,
// hiding and repaint, and the map view shows the same drawing.
class PictureBox : public QWidget {
    Q_OBJECT

  public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The overall size in twips; the widget covers every twip of it, far edges included, as
    // far as its window can show.
    void setTwipsSize(PictureSize size);
    PictureSize twipsSize() const { return mTwips; }
    // The size of the drawing of a picture of `size` twips: every twip, far edges included.
    QSize pixelSizeOf(PictureSize size) const;

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    // A solid disc with the same colour as outline; a radius that is negative, zero or not
    // finite draws nothing.
    void drawDisc(const BrushDisc& disc);
    // Lays the image over the drawing from the top-left corner; pixels of alpha 0 leave what
    // is beneath them.
    void drawHeights(const HeightImage& image);

    // The drawing of the part the widget shows, without the background (transparent where
    // nothing is drawn).
    QImage drawing() const;
    // The drawing of the whole picture.
    PictureCanvas& canvas() { return mCanvas; }
    const PictureCanvas& canvas() const { return mCanvas; }
    // Drawn over the drawing, in the order added, each time the widget paints.
    void addOverlay(CanvasOverlay overlay);

  signals:
    // A press of any mouse button, at its position in twips.
    void pressed(float xTwips, float yTwips);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void onCanvasChanged(const QRect& area);

    PictureSize mTwips;
    PictureCanvas mCanvas;
    std::vector<CanvasOverlay> mOverlays;
};

// The system's colour for menu text, the picture's background.
QColor menuTextColour();

}  // namespace quillow
