// SPDX-License-Identifier: MIT
#include "core/groundslope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillow {

double slopeDegrees(const GroundGradient& g) {
    return std::atan(std::hypot(g.x, g.y)) * 180.0 / std::numbers::pi;
}

Orientation alignToGround(const Orientation& q, const GroundGradient& g, double align,
                          double alignMax) {
    // The normal (-gx, 1, -gy) in the record's frame (x, altitude, y); the turn is about the
    // horizontal axis up × normal = (-gy, 0, gx), by the normal's angle from the vertical.
    const double steepness = std::hypot(g.x, g.y);
    if (!(steepness > 0) || !(align > 0)) return q;
    const double full = std::atan(steepness);
    const double angle = std::min(full * std::min(align, 1.0), alignMax * std::numbers::pi / 180.0);
    if (!(angle > 0)) return q;
    const double s = std::sin(angle / 2) / steepness;
    const double ax = -g.y * s;
    const double az = g.x * s;
    const double aw = std::cos(angle / 2);
    // The turn after the heading and lean: a * q.
    const double x = aw * q.x + ax * q.w - az * q.y;
    const double y = aw * q.y - ax * q.z + az * q.x;
    const double z = aw * q.z + ax * q.y + az * q.w;
    const double w = aw * q.w - ax * q.x - az * q.z;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return {static_cast<float>(x / length), static_cast<float>(y / length),
            static_cast<float>(z / length), static_cast<float>(w / length)};
}

}  // namespace quillow
