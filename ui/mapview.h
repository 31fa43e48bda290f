// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QUndoStack;

namespace quillow {

class PictureCanvas;

// The map view's drawing area: the picture's drawing at any zoom, scrolled, drawing only the
// tiles that show. A press gives twips as a press on Picture1 at the same pixel of the
// drawing would: the pixel position times the twips per pixel, in single precision.
class MapViewArea : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // Zooms that +/- step through: powers of two, so that a pixel of the drawing is a whole
    // number of screen pixels or a whole fraction of one.
    static constexpr double kMinZoom = 1.0 / 64;
    static constexpr double kMaxZoom = 32;

    MapViewArea(const PictureCanvas& canvas, double twipsPerPixelX, double twipsPerPixelY,
                QWidget* parent = nullptr);

    double zoom() const { return mZoom; }
    // Keeps the drawing's point under `anchor` (viewport pixels) where it is.
    void setZoom(double zoom, QPointF anchor);
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // The whole drawing in the viewport.
    void fit();
    // Scrolls so that the drawing's pixel `at` shows in the top-left corner, as far as it can.
    void scrollTo(QPointF at);

    // The drawing's pixel position under a viewport position, and back.
    QPointF canvasAt(QPointF viewport) const;
    QPointF viewportAt(QPointF canvas) const;
    // The twips of a press at a viewport position, as Picture1 gives them.
    QPointF twipsAt(QPointF viewport) const;

    // The brush's radius in twips, asked each time the outline is drawn; none draws none.
    // Whether the picture is shown: until the first "Update Map" it is not, and the view shows
    // nothing and takes no press, as Picture1 does.
    void setPictureShown(bool shown);
    bool pictureShown() const { return mPictureShown; }

    // Where the pointer is over the viewport, if it is.
    std::optional<QPointF> pointer() const { return mPointer; }

    void setBrushRadius(std::function<std::optional<float>()> radius) {
        mBrushRadius = std::move(radius);
    }
    // Drawn over the drawing at the view's zoom, in the order added.
    void addOverlay(std::function<void(QPainter&, const QRect&)> overlay);
    // Whether the brush's outline follows the pointer: not while another tool has the press.
    void setBrushOutlineShown(bool shown);
    double twipsPerPixelX() const { return mTwipsPerPixelX; }
    double twipsPerPixelY() const { return mTwipsPerPixelY; }

  signals:
    // A press inside the drawing, at its position in twips.
    void pressed(float xTwips, float yTwips);
    // The zoom or the cell under the pointer changed.
    void statusChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void onCanvasChanged(const QRect& area);
    void updateScrollBars();
    QRect outlineRect(QPointF at) const;
    QPointF scroll() const;

    const PictureCanvas& mCanvas;
    double mTwipsPerPixelX;
    double mTwipsPerPixelY;
    double mZoom = 1;
    int mWheel = 0;
    bool mPictureShown = true;
    std::optional<QPointF> mPointer;
    std::function<std::optional<float>()> mBrushRadius;
    bool mBrushOutlineShown = true;
    std::vector<std::function<void(QPainter&, const QRect&)>> mOverlays;
};

// The "Map" window: the whole map within reach. View has the zooms, Edit the map window's
// undo and redo; the status line shows the zoom and the cell under the pointer.
class MapView : public QMainWindow {
    Q_OBJECT

  public:
    MapView(const PictureCanvas& canvas, double twipsPerPixelX, double twipsPerPixelY,
            QUndoStack& history, QWidget* parent = nullptr);

    MapViewArea& area() { return *mArea; }
    QString statusText() const;
    // The map's last cell (its cells run from 0 to it), none while there is no map: the status
    // line names only cells of the map. Unset, it names every cell under the pointer.
    void setLastCell(std::function<std::optional<QPoint>()> lastCell) {
        mLastCell = std::move(lastCell);
    }

  private:
    void showStatus();

    MapViewArea* mArea = nullptr;
    QLabel* mStatus = nullptr;
    std::function<std::optional<QPoint>()> mLastCell;
};

}  // namespace quillow
