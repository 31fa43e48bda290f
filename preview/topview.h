// SPDX-License-Identifier: MIT
// The preview's top view of a run, without a window: the run's values (core/runvalues.h),
// seen from above (x to the right, the third coordinate of `loc` downwards), each a
// dot in its name's colour sized by its scale, over a grey ground. The window hands in a
// pixel buffer and a view; drawing, hit tests and tooltips are all done here.
#pragma once

#include "core/densitymask.h"
#include "core/groundmarks.h"
#include "core/runvalues.h"
#include "scene/records.h"
#include "heightmap/heightmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillow {

// A rectangle of the ground plane.
struct GroundRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// The ground under the objects: greys from dark (low) to light (high), row by row from the
// top, covering `area`. Made once per run and kept.
struct Ground {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> greys;
    GroundRect area;
    // With a density map: the chance 0 to 255 of each of those cells, shown as a tint.
    std::vector<std::uint8_t> density;

    bool empty() const { return width == 0 || height == 0; }
};

// The painted map: cell (x, y) covers [x, x + 1) × [y, y + 1), where the map run places
// its objects. Maps wider than `largest` cells are sampled down.
Ground groundOfHeightMap(const HeightMap& map, int largest = 2048);
// The objects' own altitudes, averaged over a grid of at most `largest` cells a side: the
// surface a field run follows. Cells no object stands in stay transparent (grey 0 is
// taken by the lowest altitude, so these come out as a middle grey).
Ground groundOfAltitudes(const RunValues& values, GroundRect area, int largest = 256);
// Tints the ground with a run's density map, at each ground cell's middle: one pixel per cell
// of the height map (`field` empty), or stretched over the field `field`.
void tintWithDensity(Ground& ground, const DensityMask& mask, GroundRect field = {});
// The ground's cells as pixels, 0xAARRGGBB premultiplied, row by row: its greys, 0 (clear)
// where it is not known, and with a density the more green the more objects may grow.
std::vector<std::uint32_t> groundColours(const Ground& ground);

// Screen pixel = (world - origin) * pixelsPerUnit.
struct View {
    double pixelsPerUnit = 1;
    double originX = 0;
    double originY = 0;

    double screenX(double x) const { return (x - originX) * pixelsPerUnit; }
    double screenY(double y) const { return (y - originY) * pixelsPerUnit; }
    double worldX(double px) const { return px / pixelsPerUnit + originX; }
    double worldY(double py) const { return py / pixelsPerUnit + originY; }

    // `area` centred in a width × height screen with a margin of `margin` pixels.
    static View fit(GroundRect area, int width, int height, int margin = 12);
    // Zoomed by `factor` with the world point under (px, py) staying there.
    View zoomedAt(double px, double py, double factor) const;
};

// A pixel buffer the view draws into, 0xAARRGGBB premultiplied, as QImage's
// Format_ARGB32_Premultiplied holds it.
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // pixels per row
};

class TopView {
  public:
    TopView() = default;
    // On up to `threads` threads, with the same result on any number. The values are shared
    // with the 3-D view.
    explicit TopView(std::shared_ptr<const RunValues> values, unsigned threads = 1);
    explicit TopView(RunValues values, unsigned threads = 1);
    // The records' values, as runValuesOf gives them.
    explicit TopView(const scene::SceneRecords& records);

    const RunValues& records() const { return *mValues; }
    const std::shared_ptr<const RunValues>& values() const { return mValues; }
    std::size_t size() const { return mValues->objects.size(); }
    // Bytes held per object: the values and the grid of hit tests.
    double bytesPerObject() const;
    // Every object's position, and the ground's when there is one.
    GroundRect bounds() const;
    // The bounds with room for the largest dot on every side: what "Fit" shows, so that a
    // dot at the edge shows whole.
    GroundRect fitArea() const;
    bool showsHeadings() const { return mHeadings; }

    void setGround(Ground ground) { mGround = std::move(ground); }
    const Ground& ground() const { return mGround; }
    // The run's clearings and paths, drawn over the ground; none without them.
    void setMarks(GroundMarks marks) { mMarks = std::move(marks); }
    const GroundMarks& marks() const { return mMarks; }

    // The colour of name `name`, 0xFFRRGGBB; names past the palette take shades of it.
    static std::uint32_t colourOf(std::uint32_t name);
    // How many objects carry each name.
    const std::vector<std::size_t>& nameCounts() const { return mNameCounts; }

    // A dot's radius in world units: half the closest distance between two objects (at
    // most half the mean distance) times its scale over the largest scale, so that dots of
    // objects placed apart never overlap.
    double radiusOf(const RunObject& o) const { return mUnitRadius * o.scale; }
    // The dot's radius on the screen: never under half a pixel, so that every object shows.
    double pixelRadiusOf(const RunObject& o, const View& view) const;

    // Draws every dot onto what the buffer holds (the ground, drawn by the caller), and the
    // heading as a dark stroke from the centre when the run was rotated.
    void draw(const PixelBuffer& buffer, const View& view) const;

    // The object whose dot is under (px, py), or the nearest within `reach` pixels of it.
    std::optional<std::size_t> objectAt(double px, double py, const View& view,
                                        double reach = 3) const;
    // "eobject12  object01\nposition 1.5, -2.25  altitude 0  scale 1.75"
    std::string describe(std::size_t index) const;

  private:
    // Fills the grid of hit tests; gives every object's position in the grid's order, where
    // the objects of neighbouring cells lie close together.
    std::vector<std::array<float, 2>> buildIndex(unsigned threads);

    std::shared_ptr<const RunValues> mValues = std::make_shared<const RunValues>();
    Ground mGround;
    GroundMarks mMarks;
    GroundRect mBounds;
    double mUnitRadius = 0.5;
    double mLargestRadius = 0;
    bool mHeadings = false;
    std::vector<std::size_t> mNameCounts;
    // Objects sorted into a grid of cells for hit tests: mCellStart[c] to mCellStart[c + 1]
    // in mCellObjects.
    double mCell = 1;
    std::int64_t mColumns = 0;
    std::int64_t mRows = 0;
    std::vector<std::uint32_t> mCellStart;
    std::vector<std::uint32_t> mCellObjects;
};

}  // namespace quillow
