// SPDX-License-Identifier: MIT
#include "preview/topview.h"

#include "core/objectelement.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillow {
namespace {

// Checks the picture of placed objects seen from above. Records are written as scene text, read
// back by the scene reader and handed to a TopView, so the tests start from what a file would
// hold. A View fitted to an area in world units then serves both the drawing or hit test and the
// expected screen positions, which keeps pixel positions out of the tests. The last two tests
// cover zooming a View and turning a height map into grey ground.
scene::SceneRecords recordsOf(std::initializer_list<FieldElementValues> values) {
    std::string text;
    for (const FieldElementValues& v : values) appendObjectElement(text, v);
    return scene::readSceneRecords(text);
}

FieldElementValues at(std::int64_t k, std::string_view name, double x, double y, double scale = 1) {
    // The middle coordinate of a record is the altitude, 0 here, so the y of the top view goes in
    // third place.
    return {k, name, x, 0.0, y, scale, false, false, std::nullopt};
}

struct Frame {
    int width = 100;
    int height = 100;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(100 * 100, 0);
    // The buffer points into `pixels`, so it is valid only while this Frame lives. The last value
    // is the row length of 100 that operator() also uses; a larger width or height would need a
    // larger vector too.
    PixelBuffer buffer() { return {pixels.data(), width, height, 100}; }
    std::uint32_t operator()(int x, int y) const { return pixels[y * 100 + x]; }
    int count(std::uint32_t colour) const {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
    }
};

TEST(TopView, DrawsEachObjectInItsNamesColourWhereItStands) {
    const TopView view(recordsOf({at(0, "oak", 0, 0), at(1, "pine", 10, 0), at(2, "oak", 0, 10)}));
    ASSERT_EQ(view.size(), 3u);
    // Names are numbered in the order they first appear: oak is 0 with two objects, pine is 1 with
    // one. colourOf() below takes the same numbers.
    EXPECT_EQ(view.nameCounts(), (std::vector<std::size_t>{2, 1}));
    Frame frame;
    const View fitted = View::fit(view.bounds(), frame.width, frame.height);
    view.draw(frame.buffer(), fitted);
    const std::uint32_t oak = TopView::colourOf(0);
    const std::uint32_t pine = TopView::colourOf(1);
    EXPECT_NE(oak, pine);
    // The casts drop the fraction, which gives the pixel that contains the object's centre.
    EXPECT_EQ(frame(static_cast<int>(fitted.screenX(10)), static_cast<int>(fitted.screenY(0))),
              pine);
    EXPECT_EQ(frame(static_cast<int>(fitted.screenX(0)), static_cast<int>(fitted.screenY(10))),
              oak);
    EXPECT_GT(frame.count(oak), frame.count(pine));
}

TEST(TopView, DotsOfObjectsApartDoNotTouch) {
    // A row of objects 3 apart: a dot of the largest scale is at most 3 across, one of half
    // the scale half as large.
    std::string text;
    // The scales alternate 1, 2, 1, 2, so objects[1] below has the largest scale and objects[0]
    // half of it.
    for (int k = 0; k < 100; ++k) appendObjectElement(text, at(k, "a", 3.0 * k, 0, k % 2 + 1));
    const TopView view(scene::readSceneRecords(text));
    const double large = view.radiusOf(view.records().objects[1]);
    EXPECT_LE(2 * large, 3);
    EXPECT_GT(2 * large, 2.5);
    EXPECT_DOUBLE_EQ(view.radiusOf(view.records().objects[0]), large / 2);
}

TEST(TopView, ALongRowOfObjectsStaysSpreadOverItsCells) {
    // A hundred thousand objects in one row, far longer than wide: each still finds its
    // neighbour one unit away, and the dots are a unit across.
    std::string text;
    for (int k = 0; k < 100'000; ++k) appendObjectElement(text, at(k, "a", k * 1.0, 0));
    const TopView view(scene::readSceneRecords(text));
    EXPECT_DOUBLE_EQ(2 * view.radiusOf(view.records().objects[0]), 1);
    // Fitted to 200 pixels, the whole row would put some 500 objects on each pixel. A window of 20
    // units around object 50,000 leaves room to pick out a single one.
    const View fitted = View::fit({49'990, -5, 50'010, 5}, 200, 100);
    const auto hit = view.objectAt(fitted.screenX(50'000), fitted.screenY(0), fitted);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, 50'000u);
}

TEST(TopView, FitShowsEveryDotWhole) {
    // Few objects far apart give large dots; those at the edges must not be cut off.
    const TopView view(recordsOf({at(0, "oak", -250, -250, 2), at(1, "pine", 250, 250, 1.5),
                                  at(2, "oak", 250, -250, 0.5), at(3, "oak", 0, 0, 2)}));
    constexpr int kSide = 200;
    const View fitted = View::fit(view.fitArea(), kSide, kSide, 0);
    for (const RunObject& o : view.records().objects) {
        const double r = view.pixelRadiusOf(o, fitted);
        EXPECT_GT(r, 1);
        EXPECT_GE(fitted.screenX(o.x) - r, -1e-9) << o.x;
        EXPECT_LE(fitted.screenX(o.x) + r, kSide + 1e-9) << o.x;
        EXPECT_GE(fitted.screenY(o.y) - r, -1e-9) << o.y;
        EXPECT_LE(fitted.screenY(o.y) + r, kSide + 1e-9) << o.y;
    }
}

TEST(TopView, FindsTheObjectUnderTheCursorAndDescribesIt) {
    const TopView view(recordsOf({at(0, "oak", 0, 0, 1.5), at(1, "pine", 10, 0)}));
    const View fitted = View::fit(view.bounds(), 200, 200);
    // The point lies 0.2 units beside the pine's centre, so the hit must come from the dot's
    // extent, not from an exact match.
    const auto hit = view.objectAt(fitted.screenX(10), fitted.screenY(0.2), fitted);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, 1u);
    // The point (5, 5) is about 7.07 units from both centres, outside either dot.
    EXPECT_FALSE(view.objectAt(fitted.screenX(5), fitted.screenY(5), fitted));
    EXPECT_EQ(view.describe(0), "eobject0  oak\nposition 0, 0  altitude 0  scale 1.5");
}

TEST(View, ZoomKeepsThePointUnderTheCursor) {
    const View view = View::fit({0, 0, 100, 50}, 400, 300);
    // The cursor is away from the middle of the screen, (200, 150), so a zoom about the middle
    // would fail here.
    const View zoomed = view.zoomedAt(120, 80, 2);
    EXPECT_NEAR(zoomed.worldX(120), view.worldX(120), 1e-9);
    EXPECT_NEAR(zoomed.worldY(80), view.worldY(80), 1e-9);
    EXPECT_DOUBLE_EQ(zoomed.pixelsPerUnit, view.pixelsPerUnit * 2);
}

TEST(Ground, TheHeightMapInGreysLowToHigh) {
    HeightMap map;
    // These are largest indexes: columns 0 and 1, row 0, hence a ground of 2 by 1.
    map.recreate(1, 0);
    map.setHeight(1, 0, 255);
    const Ground ground = groundOfHeightMap(map);
    ASSERT_EQ(ground.width, 2);
    ASSERT_EQ(ground.height, 1);
    EXPECT_LT(ground.greys[0], ground.greys[1]);
    EXPECT_GT(ground.greys[0], 0);  // 0 is left for unknown ground
    // The area ends at the far edge of the last cell, not at its index: cell 1 reaches from 1 to
    // 2.
    EXPECT_DOUBLE_EQ(ground.area.x1, 2);
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

TEST(DensityTint, TheMasksChanceAtEachGroundCellsMiddle) {
    // A map of 4 × 2 cells, a cell a ground cell; the mask one pixel per cell.
    HeightMap map;
    map.recreate(3, 1);
    Ground ground = groundOfHeightMap(map);
    const DensityMask mask(4, 2, {0, 85, 170, 255, 255, 255, 0, 0});
    tintWithDensity(ground, mask);
    EXPECT_EQ(ground.density, (std::vector<std::uint8_t>{0, 85, 170, 255, 255, 255, 0, 0}));

    // Stretched over a field from -2 to 2 and -1 to 1: the ground's cells are the pixels.
    Ground field;
    field.width = 4;
    field.height = 2;
    field.greys.assign(8, 100);
    field.area = {-2, -1, 2, 1};
    tintWithDensity(field, mask, GroundRect{-2, -1, 2, 1});
    EXPECT_EQ(field.density, (std::vector<std::uint8_t>{0, 85, 170, 255, 255, 255, 0, 0}));
}

}  // namespace
}  // namespace quillow
