// SPDX-License-Identifier: MIT
#pragma once

#include "heightmap/circlebrush.h"
#include "heightmap/heightmap.h"
#include "heightmap/picture.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRect>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;

namespace quillow {

// What a view draws over the canvas: `painter` maps canvas pixels to the device, `area` is the
// part of the canvas (in its pixels) being drawn.
using CanvasOverlay = std::function<void(QPainter& painter, const QRect& area)>;

// A tile's pixels, or one colour that covers it (0 when transparent) and no pixels.
struct CanvasTile {
    QImage image;
    QRgb colour = 0;
};

// What is drawn on the map's picture (the brush's discs, the heights in red), one pixel per
// screen pixel of Picture1, over the whole picture however large. It is kept in square tiles
// made only where something is drawn; a tile that one colour covers holds no pixels. Picture1
// and the map view both show it. Tile (0, 0) holds all of Picture1 that its window shows, so
// Picture1 draws into it exactly as into one image.
class PictureCanvas : public QObject {
    Q_OBJECT

  public:
    // The drawing of a rectangle as it was, to put back later.
    class Patch {
      public:
        bool isEmpty() const { return mPieces.empty(); }
        // The memory the patch may hold.
        std::size_t bytes() const;

      private:
        friend class PictureCanvas;
        struct Piece {
            QPoint tile;
            QRect local;  // within the tile
            bool whole = false;
            QImage image;  // a tile's whole image (null: the tile was `colour`), or the part
            QRgb colour = 0;
        };
        std::vector<Piece> mPieces;
    };

    // The whole drawing and its size.
    class State {
      public:
        std::size_t bytes() const;

      private:
        friend class PictureCanvas;
        QSize mSize;
        QHash<quint64, CanvasTile> mTiles;
    };

    // `tileSize` must hold the part of the picture that Picture1's window shows.
    explicit PictureCanvas(int tileSize = kDefaultTileSize, QObject* parent = nullptr);
    ~PictureCanvas() override;

    static constexpr int kDefaultTileSize = 1024;

    QSize size() const { return mState.mSize; }
    QRect rect() const { return {QPoint(0, 0), mState.mSize}; }
    int tileSize() const { return mTileSize; }

    // Keeps what lies inside both sizes; what comes in is transparent.
    void resize(QSize size);
    // The part from the top-left corner that Picture1 shows: discs there come out exactly
    // as on an image of that size.
    void setPrimary(QSize size);
    // A solid disc with the same colour as outline, scaled from twips by the two pixel sizes;
    // a radius that is negative, zero or not finite draws nothing.
    void drawDisc(const BrushDisc& disc, double twipsPerPixelX, double twipsPerPixelY);
    // The pixels of the disc drawDisc would draw may touch (empty when it draws none).
    QRect discBounds(const BrushDisc& disc, double twipsPerPixelX, double twipsPerPixelY) const;
    // Lays `image` over the drawing from the top-left corner, scaled from its pixel size to
    // the canvas's; pixels of alpha 0 leave what is beneath them.
    void drawHeights(const HeightImage& image, double twipsPerPixelX, double twipsPerPixelY);
    // "Show Heights" over the whole picture, tile by tile, as drawHeights of
    // showHeights(map, picture, twipsPerPixelX) would draw it. TooLargeError before drawing
    // when the tiles would not fit in memory.
    void showHeights(const HeightMap& map, PictureSize picture, double twipsPerPixelX,
                     double twipsPerPixelY);

    // The pixels of `area`, transparent beyond the canvas.
    QImage copy(const QRect& area) const;

    Patch save(const QRect& area) const;
    // Puts the patch's pixels back and keeps in it the ones it replaced, so a second call
    // undoes the first.
    void swap(Patch& patch);
    State state() const { return mState; }
    // As swap, for the whole drawing and its size.
    void swap(State& state);

    // Draws the part `area` of the canvas (in canvas pixels) with `painter`, whose transform
    // maps canvas pixels to the device; transparent parts are left alone.
    void paint(QPainter& painter, const QRect& area) const;

  signals:
    // Pixels in `area` (canvas pixels) may have changed.
    void changed(const QRect& area);

  private:
    quint64 key(int column, int row) const {
        return (static_cast<quint64>(static_cast<quint32>(column)) << 32) |
               static_cast<quint32>(row);
    }
    QRect tileRect(int column, int row) const {
        return {column * mTileSize, row * mTileSize, mTileSize, mTileSize};
    }
    // The tiles that `area` touches, as column and row ranges.
    QRect tilesOf(const QRect& area) const;
    // The tile's image, made (and filled with its colour) if it has none.
    QImage& imageOf(int column, int row);
    void clearOutside(int column, int row, const QRect& keep);
    void drawOnFirstTile(const QRect& primary, const QRect& bounds, double x, double y, double rx,
                         double ry, const QColor& grey);

    int mTileSize;
    QSize mPrimary;
    State mState;
};

}  // namespace quillow
