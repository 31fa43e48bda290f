// SPDX-License-Identifier: MIT
#include "view3d/camera.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numbers>

namespace quillow::view3d {
namespace {

// Turns drags, zooms and steps into an eye position and a viewing direction, and those into view
// and projection matrices. Two modes share yaw, pitch and distance: orbiting stores the target and
// derives the eye from it, while walking stores the eye itself. Directions are worked out on
// demand, so the moving methods change just these few stored values. startWalking and stopWalking
// convert between target and eye; save and restore carry whichever of the two the mode uses.
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Straight up or down the heading would be lost.
constexpr double kPitchLimit = 89;

}  // namespace

void Camera::setDistance(double distance) {
    // A NaN, infinite or tiny distance is ignored and the old one stays, as eye() would otherwise
    // fall on the target or nowhere.
    if (std::isfinite(distance) && distance > 1e-6) mDistance = distance;
}

void Camera::setAngles(double yawDegrees, double pitchDegrees) {
    // fmod keeps the sign, so -370 becomes -10 and yaw stays between -360 and 360, both excluded.
    mYaw = std::fmod(yawDegrees, 360);
    mPitch = std::clamp(pitchDegrees, -kPitchLimit, kPitchLimit);
}

Vec3 Camera::forward() const {
    const double p = radians(mPitch);
    const double y = radians(mYaw);
    // Yaw 0 and pitch 0 look along -z; yaw 90 looks along -x, and a positive pitch looks down.
    return Vec3{-std::cos(p) * std::sin(y), -std::sin(p), -std::cos(p) * std::cos(y)};
}

// The pitch limit keeps forward() off the vertical, where this cross product would be zero and
// have no direction.
Vec3 Camera::right() const { return cross(forward(), Vec3{0, 1, 0}).normalized(); }

Vec3 Camera::up() const { return cross(right(), forward()); }

Vec3 Camera::eye() const { return mWalking ? mEye : mTarget - forward() * mDistance; }

Mat4 Camera::view() const {
    const Vec3 e = eye();
    return Mat4::lookAt(e, e + forward(), Vec3{0, 1, 0});
}

Mat4 Camera::projection(double aspect, double sceneRadius) const {
    const double reach = mWalking ? 0 : mDistance;
    // From a target inside the scene's sphere, the far side is at most the distance plus two radii
    // away. Distance 10 and radius 5 give (10 + 10) * 1.5 = 30.
    const double farPlane = (std::max(reach, 1.0) + 2 * sceneRadius) * 1.5;
    // The depth buffer keeps its precision for a near plane a small part of the far one.
    const double nearPlane =
        mWalking ? std::max(farPlane * 1e-5, 0.01) : std::max(mDistance * 0.01, farPlane * 1e-5);
    return Mat4::perspective(kFovYDegrees, aspect > 0 ? aspect : 1, nearPlane, farPlane);
}

Vec3 Camera::rayThrough(double px, double py, int width, int height) const {
    const double h = std::max(height, 1);
    const double w = std::max(width, 1);
    const double t = std::tan(radians(kFovYDegrees) / 2);
    // Maps pixels to -1..1 across the view: in a width of 800, px 400 gives 0 and px 0 the left
    // edge. The next line flips the sign, as pixel rows count downwards.
    const double sx = (2 * px / w - 1) * t * (w / h);
    const double sy = (1 - 2 * py / h) * t;
    return (forward() + right() * sx + up() * sy).normalized();
}

void Camera::orbit(double dx, double dy) {
    if (mWalking) {
        // Looking around: the view follows the pointer as a head turns.
        setAngles(mYaw + dx * kDegreesPerPixel * 0.5, mPitch + dy * kDegreesPerPixel * 0.5);
        return;
    }
    // Dragging to the right turns the scene to the right, as in the modellers.
    setAngles(mYaw - dx * kDegreesPerPixel, mPitch + dy * kDegreesPerPixel);
}

void Camera::pan(double dx, double dy, int height) {
    // The height seen at the target's depth divided by the pixels, so a point at that depth keeps
    // up with the pointer. Walking has no target, so a depth of 1 stands in.
    const double perPixel = 2 * (mWalking ? 1.0 : mDistance) * std::tan(radians(kFovYDegrees) / 2) /
                            std::max(height, 1);
    const Vec3 move = right() * (-dx * perPixel) + up() * (dy * perPixel);
    if (mWalking)
        mEye = mEye + move;
    else
        mTarget = mTarget + move;
}

void Camera::zoomToward(double px, double py, int width, int height, double factor) {
    // Written as a negation so that NaN is turned away too.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const Vec3 ray = rayThrough(px, py, width, height);
    if (mWalking) {
        // A step towards the pointer, a tenth of the orbit's distance.
        mEye = mEye + ray * (mDistance * 0.1 * (factor > 1 ? 1 : -1));
        return;
    }
    const Vec3 e = eye();
    // The point under the pointer on the plane through the target facing the camera.
    const Vec3 under = e + ray * (mDistance / dot(ray, forward()));
    // Keeps the point under the pointer in place: factor 2 halves the distance and moves the
    // target halfway to that point.
    mTarget = mTarget + (under - mTarget) * (1 - 1 / factor);
    mDistance /= factor;
}

void Camera::frame(const Box3& box, double aspect) {
    if (box.empty()) return;
    // While walking, eye() ignores the target, so the new framing would not show.
    if (mWalking) stopWalking();
    mTarget = box.centre();
    // A box of a single point has radius 0, which would put the eye on the target.
    const double radius = std::max(box.radius(), 1e-3);
    const double halfFov = radians(kFovYDegrees) / 2;
    // The narrower of the two fields of view must hold the box's sphere.
    const double half = aspect < 1 ? std::atan(std::tan(halfFov) * aspect) : halfFov;
    // Sine, not tangent, because the view's edges must touch the sphere rather than cut through
    // it; 1.05 leaves a small margin.
    mDistance = radius / std::sin(half) * 1.05;
}

void Camera::startWalking(const GroundHeight& ground, double eyeHeight) {
    // A second call must not throw the walker back to the old target.
    if (mWalking) return;
    mEye = {mTarget.x, ground(mTarget.x, mTarget.z) + eyeHeight, mTarget.z};
    mPitch = 0;
    mWalking = true;
}

void Camera::stopWalking() {
    if (!mWalking) return;
    mWalking = false;
    // Puts the target ahead of the walker, so that eye() gives the same place as before and the
    // picture does not jump.
    mTarget = mEye + forward() * mDistance;
}

void Camera::walk(double ahead, double aside, const GroundHeight& ground, double eyeHeight) {
    if (!mWalking) return;
    const double y = radians(mYaw);
    // Leaves the pitch out, so looking down does not shorten the step.
    const Vec3 level{-std::sin(y), 0, -std::cos(y)};
    const Vec3 side{std::cos(y), 0, -std::sin(y)};
    mEye = mEye + level * ahead + side * aside;
    // Read after the move, so the eye follows the ground at its new place and loses any height
    // gained by panning or zooming.
    mEye.y = ground(mEye.x, mEye.z) + eyeHeight;
}

std::string Camera::save() const {
    const Vec3 t = mWalking ? mEye : mTarget;
    char text[256];
    // Seventeen significant digits bring a double back exactly.
    std::snprintf(text, sizeof text,
                  "target %.17g %.17g %.17g distance %.17g yaw %.17g pitch %.17g walking %d", t.x,
                  t.y, t.z, mDistance, mYaw, mPitch, mWalking ? 1 : 0);
    return text;
}

std::optional<Camera> Camera::restore(std::string_view text) {
    // Read without the locale: the text is the program's own, with a point for decimals.
    double values[7] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    const auto skipSpaces = [&] {
        while (p < end && *p == ' ') ++p;
    };
    const auto word = [&](std::string_view expected) {
        skipSpaces();
        // The length is checked first, so the comparison stays inside the text.
        if (static_cast<std::size_t>(end - p) < expected.size() ||
            std::string_view(p, expected.size()) != expected)
            return false;
        p += expected.size();
        return true;
    };
    const auto number = [&](double& value) {
        skipSpaces();
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc() || !std::isfinite(value)) return false;
        p = next;
        return true;
    };
    if (!word("target") || !number(values[0]) || !number(values[1]) || !number(values[2]) ||
        !word("distance") || !number(values[3]) || !word("yaw") || !number(values[4]) ||
        !word("pitch") || !number(values[5]) || !word("walking") || !number(values[6]))
        return std::nullopt;
    skipSpaces();
    // Trailing text, a distance of zero or less, or a walking flag other than 0 or 1 rejects the
    // whole text, so no half-read camera gets out.
    if (p != end || !(values[3] > 0) || (values[6] != 0 && values[6] != 1)) return std::nullopt;
    Camera camera;
    camera.setAngles(values[4], values[5]);
    camera.setDistance(values[3]);
    const Vec3 point{values[0], values[1], values[2]};
    // The flag comes last but decides what the first three numbers mean. A walking camera needs no
    // target here, as stopWalking works one out from the eye.
    if (values[6] == 1) {
        camera.mWalking = true;
        camera.mEye = point;
    } else {
        camera.mTarget = point;
    }
    return camera;
}

}  // namespace quillow::view3d
