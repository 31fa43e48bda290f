// SPDX-License-Identifier: MIT
#include "view3d/vecmath.h"

#include <algorithm>
#include <numbers>

namespace quillow::view3d {

// Carries points through 4 x 4 matrices and grows axis-aligned boxes around them. In a product a *
// b, b acts on a point first, so a projection stands to the left of a view matrix. Arithmetic
// stays in double until toFloats narrows it. The box methods test for the inverted, empty state
// before relying on corners.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, column);
            r.at(row, column) = s;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    const double x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const double y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const double z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    const double w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Under a perspective matrix w is 0 in the eye's plane; such a point comes back undivided.
    return w != 0 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
}

Vec3 Mat4::transformDirection(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
            at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

std::array<float, 16> Mat4::toFloats() const {
    std::array<float, 16> f{};
    for (std::size_t i = 0; i < 16; ++i) f[i] = static_cast<float>(m[i]);
    return f;
}

Mat4 Mat4::perspective(double fovYDegrees, double aspect, double nearPlane, double farPlane) {
    // Dividing by 360 halves the angle as well as converting it: 90 degrees gives f = 1.
    const double f = 1 / std::tan(fovYDegrees * std::numbers::pi / 360);
    Mat4 r;
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // Depth maps near to -1 and far to 1: with planes 1 and 3, z = -3 gives (6 - 3) / 3 = 1.
    r.at(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.at(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    r.at(3, 2) = -1;
    return r;
}

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
    const Vec3 f = (target - eye).normalized();
    Vec3 s = cross(f, up).normalized();
    // Looking along `up` leaves no sideways direction; straight down, this gives s = (1, 0, 0).
    if (s.length() == 0) s = cross(f, Vec3{0, 0, -1}).normalized();
    const Vec3 u = cross(s, f);
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(0, 1) = s.y;
    r.at(0, 2) = s.z;
    r.at(1, 0) = u.x;
    r.at(1, 1) = u.y;
    r.at(1, 2) = u.z;
    r.at(2, 0) = -f.x;
    r.at(2, 1) = -f.y;
    r.at(2, 2) = -f.z;
    r.at(0, 3) = -dot(s, eye);
    r.at(1, 3) = -dot(u, eye);
    r.at(2, 3) = dot(f, eye);
    return r;
}

void Box3::add(Vec3 p) {
    if (empty()) {
        min = max = p;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Box3::addBox(const Box3& b) {
    // An empty box's default corners would otherwise add a unit cube.
    if (b.empty()) return;
    add(b.min);
    add(b.max);
}

double Box3::distanceTo(Vec3 p) const {
    if (empty()) return 0;
    // With min 2 and max 5, p at 7 gives max(-5, 0, 2) = 2.
    const double dx = std::max({min.x - p.x, 0.0, p.x - max.x});
    const double dy = std::max({min.y - p.y, 0.0, p.y - max.y});
    const double dz = std::max({min.z - p.z, 0.0, p.z - max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace quillow::view3d
