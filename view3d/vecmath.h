// SPDX-License-Identifier: MIT
// The little vector and matrix arithmetic the 3-D view needs: points in the records' own
// frame (x, altitude, y), which is also OpenGL's (x right, y up, z towards the viewer).
#pragma once

#include <array>
#include <cmath>

namespace quillow::view3d {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        const double l = length();
        return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A 4 x 4 matrix in column-major order, as OpenGL takes it: m[column * 4 + row].
struct Mat4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double at(int row, int column) const { return m[column * 4 + row]; }
    double& at(int row, int column) { return m[column * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    // The point p (w = 1) transformed, divided by its w.
    Vec3 transformPoint(Vec3 p) const;
    // The direction d (w = 0) transformed.
    Vec3 transformDirection(Vec3 d) const;
    std::array<float, 16> toFloats() const;

    static Mat4 perspective(double fovYDegrees, double aspect, double nearPlane, double farPlane);
    static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up);
};

// An axis-aligned box; empty until a point is added.
struct Box3 {
    Vec3 min{1, 1, 1};
    Vec3 max{0, 0, 0};

    bool empty() const { return min.x > max.x; }
    void add(Vec3 p);
    void addBox(const Box3& b);
    Vec3 centre() const { return (min + max) * 0.5; }
    double radius() const { return empty() ? 0 : (max - min).length() / 2; }
    // The distance from p to the nearest point of the box (0 inside).
    double distanceTo(Vec3 p) const;
};

}  // namespace quillow::view3d
