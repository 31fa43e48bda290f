// SPDX-License-Identifier: MIT
#include "ui/picturecanvas.h"

#include "heightmap/picture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quillow {
namespace {

// What the picture drew before it kept tiles: one image, the disc painted straight on it.
QImage drawnOnOneImage(QSize size, const std::vector<BrushDisc>& discs, double twipsPerPixel) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const BrushDisc& disc : discs) {
        // Written as a negation so that a NaN radius is skipped along with zero and negative ones.
        if (!(disc.radius > 0)) continue;
        const double cx = disc.centreX / twipsPerPixel;
        const double cy = disc.centreY / twipsPerPixel;
        const double r = disc.radius / twipsPerPixel;
        const QColor grey = QColor::fromRgba(disc.colour());
        QPainter painter(&image);
        // No point of the image is farther from the centre than this. For 414 by 638 pixels and a
        // centre at (0, 0) it is about 761, so a larger radius covers the whole image and a plain
        // fill replaces a huge ellipse.
        const double reach =
            std::hypot(image.width() + std::abs(cx), image.height() + std::abs(cy));
        if (r > reach) {
            painter.fillRect(image.rect(), grey);
        } else {
            // The pen adds an outline one pixel wide to the fill. The comparison is exact, so the
            // reference has to include it.
            painter.setPen(QPen(grey, 0));
            painter.setBrush(grey);
            painter.drawEllipse(QPointF(cx, cy), r, r);
        }
    }
    return image;
}

std::vector<BrushDisc> randomDiscs(unsigned seed, int count, double span) {
    std::mt19937 random(seed);
    // Centres may lie up to a tenth of the span outside, so some discs are cut off by the edges.
    std::uniform_real_distribution<double> position(-0.1 * span, 1.1 * span);
    std::uniform_real_distribution<double> radius(0, span / 3);
    std::vector<BrushDisc> discs;
    for (int i = 0; i < count; ++i) {
        BrushDisc disc;
        disc.centreX = static_cast<float>(position(random));
        disc.centreY = static_cast<float>(position(random));
        // Whole twips and fractions, and now and then one far larger than the picture.
        disc.radius = static_cast<float>(i % 7 == 6 ? 1e7 : radius(random));
        if (i % 3 == 0) disc.radius = std::round(disc.radius);
        disc.grey = static_cast<std::uint8_t>(random());
        discs.push_back(disc);
    }
    return discs;
}

TEST(PictureCanvas, DrawsPicture1sPartAsOneImageDid) {
    // Picture1's window shows 414 × 638 pixels at 15 twips a pixel.
    const QSize shown(414, 638);
    // Smaller than the window, exactly its size, and larger. For the last, only the 414 by 638
    // part is compared.
    for (const QSize size : {QSize(334, 334), QSize(414, 638), QSize(2001, 1500)}) {
        SCOPED_TRACE(size.width());
        const auto discs = randomDiscs(static_cast<unsigned>(size.width()), 60, 15.0 * 400);
        PictureCanvas canvas;
        canvas.resize(size);
        canvas.setPrimary(shown.boundedTo(size));
        for (const BrushDisc& disc : discs) canvas.drawDisc(disc, 15, 15);
        const QSize part = shown.boundedTo(size);
        const QImage expected = drawnOnOneImage(part, discs, 15);
        const QImage drawn = canvas.copy(QRect(QPoint(0, 0), part));
        // Counting first gives one failure with a total instead of one for each wrong pixel.
        int differing = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(PictureCanvas, APatchPutsBackWhatItSavedAndSwapsAgain) {
    // Small tiles make the 300 by 200 canvas span several, so the areas below cover one inside a
    // single tile, the whole canvas, and one reaching past the right and bottom edges.
    PictureCanvas canvas(64);
    canvas.resize({300, 200});
    for (const BrushDisc& disc : randomDiscs(3, 10, 15.0 * 300)) canvas.drawDisc(disc, 15, 15);
    const QImage before = canvas.copy(canvas.rect());
    for (const QRect area :
         {QRect(10, 10, 50, 40), QRect(0, 0, 300, 200), QRect(250, 150, 80, 80)}) {
        // Has to be taken before the disc is drawn, since it holds the pixels to put back.
        PictureCanvas::Patch patch = canvas.save(area);
        BrushDisc disc;
        disc.centreX = static_cast<float>(area.center().x() * 15);
        disc.centreY = static_cast<float>(area.center().y() * 15);
        // Five twips for each pixel of width is a third of the width in pixels: 50 gives 250
        // twips, about 17 pixels. The disc thus stays inside the saved area, and the patch can
        // restore all of it.
        disc.radius = static_cast<float>(area.width() * 5);
        disc.grey = 77;
        canvas.drawDisc(disc, 15, 15);
        const QImage after = canvas.copy(canvas.rect());
        ASSERT_NE(after, before);
        // swap exchanges the pixels, so the patch now holds the disc and the second swap brings it
        // back. The third returns the canvas to its first state for the next area.
        canvas.swap(patch);
        EXPECT_EQ(canvas.copy(canvas.rect()), before);
        canvas.swap(patch);
        EXPECT_EQ(canvas.copy(canvas.rect()), after);
        canvas.swap(patch);
    }
}

TEST(PictureCanvas, ShrinkingThenGrowingLeavesTheNewPartClear) {
    PictureCanvas canvas(64);
    canvas.resize({200, 200});
    BrushDisc all;
    all.radius = 1e7;
    all.grey = 200;
    canvas.drawDisc(all, 15, 15);
    // 100 and 70 both fall inside a 64-pixel tile, so some tiles survive only in part and their
    // cut-off pixels must be cleared too. (100, 10) and (10, 70) are in such tiles, while (199,
    // 199) is in one that was dropped entirely.
    canvas.resize({100, 70});
    canvas.resize({200, 200});
    const QImage image = canvas.copy(canvas.rect());
    EXPECT_EQ(image.pixelColor(99, 69), QColor(200, 200, 200));
    EXPECT_EQ(image.pixelColor(100, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 70).alpha(), 0);
    EXPECT_EQ(image.pixelColor(199, 199).alpha(), 0);
}

TEST(PictureCanvas, ShowsTheHeightsTileByTileAsOneImageWould) {
    HeightMap map;
    const PictureSize picture = updateMap({"2100", "1500"}, map);
    // Random heights make neighbouring cells differ, so a shift of one pixel at a tile's edge
    // would show.
    std::mt19937 random(4);
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random());
    for (const double twipsPerPixel : {15.0, 7.5}) {
        SCOPED_TRACE(twipsPerPixel);
        // At 15 twips a pixel, 21000 by 15000 twips give 1401 by 1001 pixels; at 7.5 they give
        // 2801 by 2001.
        const QSize size(static_cast<int>(std::floor(picture.width / twipsPerPixel)) + 1,
                         static_cast<int>(std::floor(picture.height / twipsPerPixel)) + 1);
        PictureCanvas byTiles(256);
        byTiles.resize(size);
        byTiles.showHeights(map, picture, twipsPerPixel, twipsPerPixel);
        // One tile of 4096 holds either size whole, so this canvas has no inner tile edges and
        // serves as the reference.
        PictureCanvas whole(4096);
        whole.resize(size);
        whole.drawHeights(showHeights(map, picture, twipsPerPixel), twipsPerPixel, twipsPerPixel);
        EXPECT_EQ(byTiles.copy(byTiles.rect()), whole.copy(whole.rect()));
    }
}

}  // namespace
}  // namespace quillow
