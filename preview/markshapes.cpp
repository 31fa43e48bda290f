// SPDX-License-Identifier: MIT
#include "preview/markshapes.h"

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

// Turns ground marks in map units into shapes in screen pixels, leaving out what cannot be seen.
// Clearings become circles, or a single flag when one covers the whole screen. Paths become
// polylines clipped to a band slightly larger than the screen, and a path of one point becomes a
// dot. Clipping works segment by segment, and its cut flags decide whether the next segment
// continues the current polyline or starts another.
struct ScreenSegment {
    double x0, y0, x1, y1;
};

struct Box {
    double x0, y0, x1, y1;
};

// The part of the segment inside `box` (Liang–Barsky), or false when none is; `cutStart` and
// `cutEnd` tell whether an end was cut off.
bool clip(ScreenSegment& s, const Box& box, bool& cutStart, bool& cutEnd) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    double t0 = 0;
    double t1 = 1;
    // Each side of the box limits the fraction t of the segment: a negative p is an entry and
    // raises t0, a positive one an exit and lowers t1. From (-10, 5) to (30, 5) in a box from 0 to
    // 20, t runs from 0.25 to 0.75 and both ends are cut.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - box.x0, box.x1 - s.x0, s.y0 - box.y0, box.y1 - s.y0};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this side, so it is either wholly outside it or not limited
        // by it; dividing would be by zero.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    cutStart = t0 > 0;
    cutEnd = t1 < 1;
    const ScreenSegment whole = s;
    s.x0 = whole.x0 + t0 * dx;
    s.y0 = whole.y0 + t0 * dy;
    s.x1 = whole.x0 + t1 * dx;
    s.y1 = whole.y0 + t1 * dy;
    // Positions that overflowed or were not numbers are dropped here instead of reaching the
    // drawing.
    return std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1);
}

// Compares the circle's bounding square, so a circle just off a corner may still be accepted; none
// that touches the box is lost.
bool reaches(const ScreenCircle& c, const Box& box) {
    return c.x + c.radius >= box.x0 && c.x - c.radius <= box.x1 && c.y + c.radius >= box.y0 &&
           c.y - c.radius <= box.y1;
}

}  // namespace

MarkShapes markShapes(const GroundMarks& marks, const View& view, int width, int height) {
    MarkShapes shapes;
    const Box screen{0, 0, static_cast<double>(width), static_cast<double>(height)};
    for (const Clearing& c : marks.clearings) {
        const ScreenCircle circle{view.screenX(c.x), view.screenY(c.y),
                                  c.radius * view.pixelsPerUnit};
        // Written as a negation so that a NaN radius is skipped along with zero and negative ones.
        if (!(circle.radius > 0) || !reaches(circle, screen)) continue;
        // A circle far larger than the screen is no circle to stroke: it only fills it.
        const double far = std::max(std::hypot(circle.x - screen.x0, circle.y - screen.y0),
                                    std::hypot(circle.x - screen.x1, circle.y - screen.y1));
        const double farOther = std::max(std::hypot(circle.x - screen.x1, circle.y - screen.y0),
                                         std::hypot(circle.x - screen.x0, circle.y - screen.y1));
        // If even the farthest corner is nearer than the radius, the whole screen lies inside.
        // Centred on an 800 by 600 screen, the corners are 500 away, so a radius of 501 covers it
        // and 500 does not.
        if (std::max(far, farOther) < circle.radius) {
            shapes.covered = true;
            continue;
        }
        shapes.clearings.push_back(circle);
    }
    if (marks.paths.empty()) return shapes;
    shapes.pathWidth = std::max(marks.pathWidth * view.pixelsPerUnit, 1.0);
    // Half the stroke's width plus a pixel, so that a line running just off screen still shows its
    // edge and cut ends stay out of sight. A width of 6 gives 4 pixels of room.
    const double room = shapes.pathWidth / 2 + 1;
    const Box band{-room, -room, width + room, height + room};
    for (const GroundPath& path : marks.paths) {
        if (path.points.size() == 1) {
            const ScreenCircle dot{view.screenX(path.points[0].x), view.screenY(path.points[0].y),
                                   shapes.pathWidth / 2};
            if (reaches(dot, screen)) shapes.dots.push_back(dot);
            continue;
        }
        // Pieces that meet stay one polyline, so that a translucent band joins without seams.
        bool open = false;
        for (std::size_t k = 1; k < path.points.size(); ++k) {
            ScreenSegment s{view.screenX(path.points[k - 1].x), view.screenY(path.points[k - 1].y),
                            view.screenX(path.points[k].x), view.screenY(path.points[k].y)};
            bool cutStart = false;
            bool cutEnd = false;
            if (!clip(s, band, cutStart, cutEnd)) {
                open = false;
                continue;
            }
            // The polyline continues only if the previous piece ended uncut and this one starts
            // uncut. open is reset for each path and set only after a push, so back() below is
            // always a polyline of this path.
            if (!open || cutStart) shapes.paths.push_back({{s.x0, s.y0}});
            shapes.paths.back().push_back({s.x1, s.y1});
            open = !cutEnd;
        }
    }
    return shapes;
}

}  // namespace quillow
