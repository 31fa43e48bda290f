// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// A round clearing on the ground plane: no object within `radius` of its centre.
struct Clearing {
    double x = 0;
    double y = 0;
    double radius = 0;
};

struct GroundPoint {
    double x = 0;
    double y = 0;
};

// A path on the ground plane: a polyline, or a single point.
struct GroundPath {
    std::vector<GroundPoint> points;
};

// The places where nothing may stand: clearings, and paths with half their width on either
// side. The shapes are sorted into square buckets over their extent, so that a look costs the
// few shapes near the point, however many there are.
class Clearings {
  public:
    Clearings() = default;
    // `margin` widens every shape: positions written with fewer digits than they are drawn
    // with still keep their distance.
    Clearings(std::span<const Clearing> clearings, std::span<const GroundPath> paths,
              double pathWidth, double margin = 0);

    bool empty() const { return mShapes.empty(); }
    // Whether (x, y) lies outside every clearing and at least half the width from every path.
    bool isClear(double x, double y) const;

  private:
    struct Shape {  // the points within `reach` of the segment from a to b
        double ax, ay, bx, by, reach;
    };
    void add(double ax, double ay, double bx, double by, double reach);

    std::vector<Shape> mShapes;
    double mMinX = 0, mMinY = 0, mMaxX = 0, mMaxY = 0;
    double mInverseBucket = 0;
    std::int64_t mColumns = 0, mRows = 0;
    std::vector<std::uint32_t> mFirst;     // per bucket, its first entry in mInBucket; one more
    std::vector<std::uint32_t> mInBucket;  // shape indices, bucket after bucket
};

// The paths of a path file's text: a path a line, as x y pairs of numbers between blanks or
// commas; empty lines and lines starting with # are skipped. ConversionError starting with
// `label` for a line with an odd count of numbers or a word that is not a finite number
// (naming the line), or a text with no path.
std::vector<GroundPath> readPathText(std::string_view text, std::string_view label);

}  // namespace quillow
