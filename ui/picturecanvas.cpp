// SPDX-License-Identifier: MIT
#include "ui/picturecanvas.h"

#include "core/failure.h"
#include "heightmap/heightview.h"
#include "core/memorybudget.h"
#include "core/parallel/team.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillow {
namespace {

// Keeps a drawing as a sparse hash of square tiles and draws on it, reads it and swaps parts of
// it. The drawing methods turn an area into a range of tiles with tilesOf, get pixels from
// imageOf, which makes a tile's image on first need, and end by emitting changed so that views can
// repaint. paint, copy and save look tiles up without making any. Saved patches and states lean on
// QImage's implicit sharing: pixels are duplicated once one holder draws on them. Drawing is cut
// to rect(), which is empty until resize has given a size.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

std::size_t imageBytes(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

// Rounds down where C++ division rounds towards zero: with `by` 1024, -1 and -1024 both give -1
// and -1025 gives -2. `by` must be positive.
int floorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

}  // namespace

// An image shared with the canvas is counted in full, since it becomes the patch's own as soon as
// the tile is drawn on. A null image adds 0.
std::size_t PictureCanvas::Patch::bytes() const {
    std::size_t total = sizeof(*this);
    for (const Piece& piece : mPieces) total += sizeof(Piece) + imageBytes(piece.image);
    return total;
}

// Counts shared pixels in full, as Patch::bytes does; a tile of one colour adds no more than its
// CanvasTile.
std::size_t PictureCanvas::State::bytes() const {
    std::size_t total = sizeof(*this);
    for (const CanvasTile& tile : mTiles) total += sizeof(CanvasTile) + imageBytes(tile.image);
    return total;
}

// The floor of 16 keeps a zero or negative size out of the divisions in tilesOf.
PictureCanvas::PictureCanvas(int tileSize, QObject* parent)
    : QObject(parent), mTileSize(std::max(tileSize, 16)) {}

PictureCanvas::~PictureCanvas() = default;

// The result's coordinates are columns and rows, with right and bottom included: for tiles of
// 1024, canvas pixels 1000 to 2100 give columns 0 to 2. Where nothing is touched the default QRect
// ends at -1, so loops from left to right run no times.
QRect PictureCanvas::tilesOf(const QRect& area) const {
    const QRect inside = area & rect();
    if (inside.isEmpty()) return {};
    const int c0 = floorDiv(inside.left(), mTileSize);
    const int r0 = floorDiv(inside.top(), mTileSize);
    const int c1 = floorDiv(inside.right(), mTileSize);
    const int r1 = floorDiv(inside.bottom(), mTileSize);
    return QRect(QPoint(c0, r0), QPoint(c1, r1));
}

// Inserts the tile if it is missing, with colour 0. The reference points into the hash, so it must
// not be used after another tile is inserted or removed.
QImage& PictureCanvas::imageOf(int column, int row) {
    CanvasTile& tile = mState.mTiles[key(column, row)];
    if (tile.image.isNull()) {
        tile.image = QImage(mTileSize, mTileSize, kFormat);
        // A null image here means its memory could not be had. The tile's entry keeps its colour,
        // so it still shows as before.
        if (tile.image.isNull())
            throw TooLargeError("The picture's drawing does not fit in memory.");
        tile.image.fill(tile.colour);
        // Beyond the canvas a tile stays transparent, so that growing shows nothing there.
        const QRect outside = tileRect(column, row);
        // The image exists by now, so clearOutside only clears. On a canvas 1500 wide with tiles
        // of 1024, column 1 starts at 1024 and its own pixels from 476 on become transparent.
        if (!rect().contains(outside)) clearOutside(column, row, rect());
    }
    return tile.image;
}

// Copies out the part to keep, clears the image and puts the part back. `keep` is in canvas pixels
// and must meet the tile, because QImage::copy takes a null rectangle to mean the whole image.
void PictureCanvas::clearOutside(int column, int row, const QRect& keep) {
    CanvasTile& tile = mState.mTiles[key(column, row)];
    const QRect whole = tileRect(column, row);
    const QRect kept = (keep & whole).translated(-whole.topLeft());
    if (tile.image.isNull()) {
        // A transparent tile has nothing to clear; a coloured one needs pixels from here on, as
        // one colour no longer covers it.
        if (tile.colour == 0) return;
        tile.image = QImage(mTileSize, mTileSize, kFormat);
        tile.image.fill(tile.colour);
    }
    QImage part = tile.image.copy(kept);
    tile.image.fill(Qt::transparent);
    if (!part.isNull()) {
        QPainter painter(&tile.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(kept.topLeft(), part);
    }
}

void PictureCanvas::resize(QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (size == mState.mSize) return;
    const QRect kept(QPoint(0, 0), size);
    for (auto it = mState.mTiles.begin(); it != mState.mTiles.end();) {
        // Takes key() apart again: the column is in the upper 32 bits, the row in the lower.
        const int column = static_cast<int>(it.key() >> 32);
        const int row = static_cast<int>(it.key() & 0xffffffffu);
        const QRect whole = tileRect(column, row);
        if (!kept.intersects(whole)) {
            it = mState.mTiles.erase(it);
            continue;
        }
        // Without this, pixels cut off by shrinking would come back when the canvas grows again.
        // The tile is already in the hash, so nothing is inserted during the iteration.
        if (!kept.contains(whole)) clearOutside(column, row, kept);
        ++it;
    }
    const QRect old = rect();
    mState.mSize = size;
    // The union covers both the strip lost by shrinking and the strip gained by growing.
    emit changed(old | rect());
}

QRect PictureCanvas::discBounds(const BrushDisc& disc, double twipsPerPixelX,
                                double twipsPerPixelY) const {
    // Written as a negated comparison so that a NaN radius is turned away too.
    if (!(disc.radius > 0) || !std::isfinite(disc.radius)) return {};
    const double cx = disc.centreX / twipsPerPixelX;
    const double cy = disc.centreY / twipsPerPixelY;
    const double rx = disc.radius / twipsPerPixelX;
    const double ry = disc.radius / twipsPerPixelY;
    // Converting a double beyond int's range is undefined, so far-off edges are first held to 2e9,
    // which an int can still hold.
    const auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -2e9, 2e9)); };
    // Two pixels are added on each side as a margin round the outline. With 15 twips per pixel, a
    // centre at 1500 and a radius of 150 give pixels 90 to 110, widened to 88 to 112.
    const QRect bounds(QPoint(clampInt(std::floor(cx - rx) - 2), clampInt(std::floor(cy - ry) - 2)),
                       QPoint(clampInt(std::ceil(cx + rx) + 2), clampInt(std::ceil(cy + ry) + 2)));
    return bounds & rect();
}

namespace {

// Draws the disc on `image` within `area`, as the picture always drew on an image of
// `area`'s size: a disc far larger than the area fills it, sparing the painter its size.
void paintDisc(QImage& image, const QRect& area, double x, double y, double rx, double ry,
               const QColor& grey) {
    // At least the distance from the disc's centre to the farthest point of the area. When both
    // radii exceed it the ellipse covers the area, and a plain fill gives the same result.
    const double reach = std::hypot(area.width() + std::abs(x), area.height() + std::abs(y));
    QPainter painter(&image);
    if (area != image.rect()) painter.setClipRect(area);
    if (rx > reach && ry > reach) {
        painter.fillRect(area, grey);
        return;
    }
    // A pen of width 0 is cosmetic: it draws a line one pixel wide.
    painter.setPen(QPen(grey, 0));
    painter.setBrush(grey);
    painter.drawEllipse(QPointF(x, y), rx, ry);
}

}  // namespace

// Affects discs drawn from now on; what is already drawn stays as it is.
void PictureCanvas::setPrimary(QSize size) { mPrimary = size; }

// Each axis has its own radius in pixels, so a disc becomes an ellipse where pixels are not
// square. Each tile touched is then drawn by drawOnFirstTile, turned into one colour, or painted
// by paintDisc.
void PictureCanvas::drawDisc(const BrushDisc& disc, double twipsPerPixelX, double twipsPerPixelY) {
    const QRect bounds = discBounds(disc, twipsPerPixelX, twipsPerPixelY);
    if (bounds.isEmpty()) return;
    const double cx = disc.centreX / twipsPerPixelX;
    const double cy = disc.centreY / twipsPerPixelY;
    const double rx = disc.radius / twipsPerPixelX;
    const double ry = disc.radius / twipsPerPixelY;
    const QColor grey = QColor::fromRgba(disc.colour());
    // Empty until setPrimary has given a size; tile (0, 0) is then treated like the others.
    const QRect primary = QRect(QPoint(0, 0), mPrimary) & rect() & tileRect(0, 0);
    const QRect tiles = tilesOf(bounds);
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const QRect whole = tileRect(column, row);
            const QRect inside = (whole & rect()).translated(-whole.topLeft());
            // Each tile draws the disc in its own pixels.
            const double x = cx - whole.left();
            const double y = cy - whole.top();
            if (column == 0 && row == 0 && !primary.isEmpty()) {
                drawOnFirstTile(primary, bounds, x, y, rx, ry, grey);
                continue;
            }
            // Only a tile wholly on the canvas may become one colour: on an edge tile the colour
            // would also cover pixels beyond the canvas and show there after growth.
            if (inside.size() == whole.size()) {
                const double reach =
                    std::hypot(whole.width() + std::abs(x), whole.height() + std::abs(y));
                if (rx > reach && ry > reach) {
                    // Replacing the tile lets go of its image, which for a tile of 1024 is 4 MiB
                    // of pixels.
                    mState.mTiles[key(column, row)] = CanvasTile{QImage(), grey.rgba()};
                    continue;
                }
            }
            paintDisc(imageOf(column, row), inside, x, y, rx, ry, grey);
        }
    }
    emit changed(bounds);
}

// Tile (0, 0) starts at the canvas's origin, so `bounds` and `primary` serve as tile pixels
// unchanged. A disc wholly inside `primary` needs just the last step.
void PictureCanvas::drawOnFirstTile(const QRect& primary, const QRect& bounds, double x, double y,
                                    double rx, double ry, const QColor& grey) {
    QImage& image = imageOf(0, 0);
    // Where the primary view's pixels lie a painter's rounding depends on the image's size:
    // they are drawn on an image of just that size over the same pixels, as Picture1 always
    // drew them; the rest of the tile is drawn as any tile is.
    if (!primary.contains(bounds)) {
        // A copy with its own pixels, taken before the disc goes over the whole tile. Putting it
        // back means the primary part receives the disc once, from the view below, and not twice.
        const QImage kept = image.copy(primary);
        paintDisc(image, rect() & tileRect(0, 0), x, y, rx, ry, grey);
        QPainter painter(&image);
        // Source replaces pixels, alpha included; blending would leave the new disc showing
        // through the transparent ones.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, kept);
    }
    // Wraps the tile's own memory, so painting on the view changes the tile. bits() first detaches
    // the image from any patch or state sharing it, and the tile's bytesPerLine keeps the narrower
    // view's rows aligned.
    QImage view(image.bits(), primary.width(), primary.height(), image.bytesPerLine(), kFormat);
    paintDisc(view, view.rect(), x, y, rx, ry, grey);
}

void PictureCanvas::drawHeights(const HeightImage& image, double twipsPerPixelX,
                                double twipsPerPixelY) {
    if (image.width <= 0 || image.height <= 0) return;
    // Uses the pixels in place, without a copy, so `image` must live until the drawing is done.
    const QImage heights(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, 4 * image.width, kFormat);
    // Canvas pixels per pixel of the heights: 15 twips against 7.5 gives 2.
    const double scaleX = image.twipsPerPixel / twipsPerPixelX;
    const double scaleY = image.twipsPerPixel / twipsPerPixelY;
    const QRectF target(0, 0, image.width * scaleX, image.height * scaleY);
    const QRect area = target.toAlignedRect() & rect();
    const QRect tiles = tilesOf(area);
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const QRect whole = tileRect(column, row);
            QPainter painter(&imageOf(column, row));
            painter.setClipRect((whole & rect()).translated(-whole.topLeft()));
            // With the origin moved, each tile draws the same `target` in canvas coordinates and
            // its clip picks out its share, so the scaled parts meet at the seams.
            painter.translate(-whole.left(), -whole.top());
            if (scaleX == 1 && scaleY == 1)
                painter.drawImage(0, 0, heights);
            else
                painter.drawImage(target, heights);
        }
    }
    emit changed(area);
}

void PictureCanvas::showHeights(const HeightMap& map, PictureSize picture, double twipsPerPixelX,
                                double twipsPerPixelY) {
    const PixelExtent extent = heightsExtent(map, picture, twipsPerPixelX);
    if (extent.width <= 0 || extent.height <= 0) return;
    const double scaleX = 1.0;
    // The heights are made at the canvas's horizontal pixel size, so only rows need scaling: 15
    // twips across and 7.5 down give 2.
    const double scaleY = twipsPerPixelX / twipsPerPixelY;
    const QRectF target(0, 0, extent.width * scaleX, extent.height * scaleY);
    const QRect area = target.toAlignedRect() & rect();
    const QRect tiles = tilesOf(area);
    if (tiles.isEmpty()) return;
    // A double, so that the product with the tile's bytes below cannot overflow an int.
    double newTiles = 0;
    for (int row = tiles.top(); row <= tiles.bottom(); ++row)
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const auto it = mState.mTiles.constFind(key(column, row));
            // A tile shared with a kept drawing is copied before it is drawn on.
            if (it == mState.mTiles.cend() || it->image.isNull() || !it->image.isDetached())
                ++newTiles;
        }
    // Comes before the first tile is made, so a refusal here leaves the drawing untouched. The 4
    // is the bytes in a pixel.
    requireMemory(newTiles * mTileSize * mTileSize * 4, "Showing the heights of the whole picture");
    // Every tile's image is made and made its own here, on this thread; then the tiles are
    // drawn side by side, each on its own image.
    for (int row = tiles.top(); row <= tiles.bottom(); ++row)
        for (int column = tiles.left(); column <= tiles.right(); ++column)
            imageOf(column, row).bits();
    std::vector<std::pair<QPoint, QImage*>> jobs;
    // Pointers are taken in a second pass because inserting into a QHash may move its values; by
    // now each tile is in place.
    for (int row = tiles.top(); row <= tiles.bottom(); ++row)
        for (int column = tiles.left(); column <= tiles.right(); ++column)
            jobs.emplace_back(QPoint(column, row), &mState.mTiles.find(key(column, row))->image);
    // Runs on several threads at once, so it must touch no image but its own and leave the hash
    // alone.
    const auto drawTile = [&](QPoint at, QImage& image) {
        const QRect tile = tileRect(at.x(), at.y());
        const QRect whole = tile & area;
        // The part of the heights image that falls on this tile, a pixel more either side
        // where it is scaled.
        const int margin = scaleY == 1 ? 0 : 1;
        const int left = whole.left();
        // With scaleY 2, canvas rows 1024 to 2047 need heights rows 512 to 1023; the margin makes
        // that 511 to 1024, which is 514 rows. The clip cuts off the excess.
        const int top = std::max(static_cast<int>(std::floor(whole.top() / scaleY)) - margin, 0);
        const int bottom = static_cast<int>(std::ceil((whole.bottom() + 1) / scaleY)) + margin;
        const HeightImage part =
            showHeightsPart(map, picture, twipsPerPixelX, left, top, whole.width(), bottom - top);
        const QImage heights(reinterpret_cast<const uchar*>(part.pixels.data()), part.width,
                             part.height, 4 * part.width, kFormat);
        QPainter painter(&image);
        painter.setClipRect(whole.translated(-tile.topLeft()));
        painter.translate(-tile.left(), -tile.top());
        if (scaleY == 1)
            painter.drawImage(left, top, heights);
        else
            painter.drawImage(QRectF(left, top * scaleY, part.width, part.height * scaleY),
                              heights);
    };
    // Each tile on its own image, so tiles are drawn at once.
    runParts(threadsFor(jobs.size(), 1, 8), jobs.size(),
             [&](std::size_t i) { drawTile(jobs[i].first, *jobs[i].second); });
    // Emitted once, on the calling thread, rather than from the parts.
    emit changed(area);
}

// An empty area, or one too large for memory, gives a null image.
QImage PictureCanvas::copy(const QRect& area) const {
    QImage out(area.size(), kFormat);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.translate(-area.left(), -area.top());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paint(painter, area);
    return out;
}

// Leaves the composition mode to the caller: PictureBox blends over its background, while copy
// uses Source to take alpha as it is.
void PictureCanvas::paint(QPainter& painter, const QRect& area) const {
    const QRect tiles = tilesOf(area);
    if (tiles.isEmpty()) return;
    const QRect wanted = area & rect();
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const auto it = mState.mTiles.constFind(key(column, row));
            if (it == mState.mTiles.cend()) continue;
            const QRect whole = tileRect(column, row);
            const QRect part = whole & wanted;
            if (it->image.isNull()) {
                if (it->colour != 0) painter.fillRect(part, QColor::fromRgba(it->colour));
                continue;
            }
            painter.drawImage(part, it->image, part.translated(-whole.topLeft()));
        }
    }
}

PictureCanvas::Patch PictureCanvas::save(const QRect& area) const {
    Patch patch;
    const QRect wanted = area & rect();
    const QRect tiles = tilesOf(wanted);
    if (tiles.isEmpty()) return patch;
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const QRect whole = tileRect(column, row);
            Patch::Piece piece;
            piece.tile = QPoint(column, row);
            piece.local = (whole & wanted).translated(-whole.topLeft());
            // Judged by the tile's part on the canvas, so an edge tile counts as whole when all it
            // can show is wanted. Its image is then shared, not copied.
            piece.whole = wanted.contains(whole & rect());
            const auto it = mState.mTiles.constFind(key(column, row));
            if (it != mState.mTiles.cend()) {
                piece.colour = it->colour;
                if (!it->image.isNull())
                    piece.image = piece.whole ? it->image : it->image.copy(piece.local);
            }
            // A tile missing from the hash still gets a piece, with a null image and colour 0, so
            // that swap can make it transparent again.
            patch.mPieces.push_back(std::move(piece));
        }
    }
    return patch;
}

void PictureCanvas::swap(Patch& patch) {
    QRect area;
    for (Patch::Piece& piece : patch.mPieces) {
        const int column = piece.tile.x();
        const int row = piece.tile.y();
        const quint64 at = key(column, row);
        area |= piece.local.translated(tileRect(column, row).topLeft());
        if (piece.whole) {
            // value() gives an empty CanvasTile for a missing tile, which the next swap turns back
            // into a removal.
            CanvasTile now = mState.mTiles.value(at);
            if (piece.image.isNull() && piece.colour == 0)
                mState.mTiles.remove(at);
            else
                mState.mTiles[at] = CanvasTile{piece.image, piece.colour};
            piece.image = now.image;
            piece.colour = now.colour;
            continue;
        }
        // A part of a tile: its pixels go back as they were, colour or image.
        const auto it = mState.mTiles.constFind(at);
        QImage now;
        // The present pixels are read before imageOf, which may insert a tile and make `it`
        // invalid.
        if (it != mState.mTiles.cend() && !it->image.isNull()) {
            now = it->image.copy(piece.local);
        } else {
            now = QImage(piece.local.size(), kFormat);
            now.fill(it != mState.mTiles.cend() ? it->colour : 0);
        }
        QImage& image = imageOf(column, row);
        QPainter painter(&image);
        // Saved transparent pixels must erase what was drawn since, which blending would not do.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (piece.image.isNull())
            painter.fillRect(piece.local, QColor::fromRgba(piece.colour));
        else
            painter.drawImage(piece.local.topLeft(), piece.image);
        piece.image = std::move(now);
        piece.colour = 0;
    }
    if (!area.isEmpty()) emit changed(area);
}

void PictureCanvas::swap(State& state) {
    // Exchanges the hashes without copying pixels. `state` then holds the former size, so the
    // union below covers both canvases.
    std::swap(mState, state);
    emit changed(rect() | QRect(QPoint(0, 0), state.mSize));
}

}  // namespace quillow
