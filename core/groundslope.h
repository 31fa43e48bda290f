// SPDX-License-Identifier: MIT
// The ground's shape at an object's point: its slope, for the slope range, and its normal,
// for standing objects on the ground.
#pragma once

#include "core/placement.h"

namespace quillow {

// The rise of the ground per unit along x and along y of the ground plane.
struct GroundGradient {
    double x = 0;
    double y = 0;
};

// The ground's slope from the horizontal, in degrees from 0 to 90.
double slopeDegrees(const GroundGradient& gradient);

// `orientation` stood on the ground: the object's up axis turned from the vertical toward the
// ground's normal by `align` (0 none, 1 all the way) of the angle between them, and by at most
// `alignMax` degrees. The heading and lean of `orientation` stay about the object's own axes,
// so its heading turns about the ground's up. The scene's up axis is y, the middle coordinate.
Orientation alignToGround(const Orientation& orientation, const GroundGradient& gradient,
                          double align, double alignMax);

}  // namespace quillow
