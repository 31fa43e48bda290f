// SPDX-License-Identifier: MIT
// Where the preview draws a run's clearings and paths: screen shapes for a view, cut to the
// screen, so that the window only strokes and fills them.
#pragma once

#include "core/groundmarks.h"
#include "preview/topview.h"

#include <cstdint>
#include <vector>

namespace quillow {

// Colours as 0xAARRGGBB, not premultiplied: a clearing's fill and outline, a path's band.
inline constexpr std::uint32_t kClearingFill = 0x60F5E7A0;
inline constexpr std::uint32_t kClearingOutline = 0xFFB8860B;
inline constexpr std::uint32_t kPathColour = 0xA08B5A2B;

struct ScreenCircle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

struct ScreenPoint {
    double x = 0;
    double y = 0;
};

struct MarkShapes {
    bool covered = false;                 // a clearing holds the whole screen
    std::vector<ScreenCircle> clearings;  // the clearings that reach into the screen
    // Path pieces as polylines, cut to the screen and the band's room beyond it.
    std::vector<std::vector<ScreenPoint>> paths;
    std::vector<ScreenCircle> dots;  // paths of a single point: a disc of the band's width
    double pathWidth = 0;            // the band's width in pixels, never under one

    bool empty() const { return !covered && clearings.empty() && paths.empty() && dots.empty(); }
};

// The shapes of `marks` on a width × height screen seen through `view`.
MarkShapes markShapes(const GroundMarks& marks, const View& view, int width, int height);

}  // namespace quillow
