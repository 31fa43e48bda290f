// SPDX-License-Identifier: MIT
// The 3-D view's camera, as modellers move one: it circles a target point (orbit), slides
// with it (pan) and comes nearer towards what is under the pointer (zoom); or it walks on
// the ground at eye height, looking where it is turned. Angles in degrees: the heading
// (yaw) turns about the up axis, 0 looking along -z; the pitch is the elevation of the eye
// above the target's horizon, so a positive pitch looks down.
#pragma once

#include "view3d/vecmath.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillow::view3d {

class Camera {
  public:
    static constexpr double kFovYDegrees = 45;
    static constexpr double kDegreesPerPixel = 0.4;

    Vec3 target() const { return mTarget; }
    double distance() const { return mDistance; }
    double yaw() const { return mYaw; }
    double pitch() const { return mPitch; }
    bool walking() const { return mWalking; }

    void setTarget(Vec3 target) { mTarget = target; }
    void setDistance(double distance);
    void setAngles(double yawDegrees, double pitchDegrees);

    Vec3 eye() const;
    // Unit vectors: where the camera looks, to its right and its up on the screen.
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    Mat4 view() const;
    // `sceneRadius` bounds what is drawn, for the far plane.
    Mat4 projection(double aspect, double sceneRadius) const;
    // The unit direction from the eye through pixel (px, py) of a width x height view.
    Vec3 rayThrough(double px, double py, int width, int height) const;

    // A drag of (dx, dy) pixels: turns about the target (in walk mode, looks around).
    void orbit(double dx, double dy);
    // A drag of (dx, dy) pixels: the point under the pointer at the target's depth follows it.
    void pan(double dx, double dy, int height);
    // Comes `factor` times nearer (less than 1: farther) with the point under (px, py) at the
    // target's depth staying under it. In walk mode, steps towards the pointer (back when
    // less than 1).
    void zoomToward(double px, double py, int width, int height, double factor);
    // Looks at the whole of `box` from the current heading and pitch.
    void frame(const Box3& box, double aspect);

    // Walk mode: the eye `eyeHeight` over the ground at the target, looking level; leaving it
    // orbits the point ahead at the old distance. `ground` gives the ground's height at (x, z).
    using GroundHeight = std::function<double(double x, double z)>;
    void startWalking(const GroundHeight& ground, double eyeHeight);
    void stopWalking();
    // Moves `ahead` forward and `aside` to the right along the ground, the eye kept at
    // `eyeHeight` over it.
    void walk(double ahead, double aside, const GroundHeight& ground, double eyeHeight);

    // "target x y z distance d yaw a pitch b walking 0|1": what QSettings keeps.
    std::string save() const;
    // The camera save() wrote; none for any other text.
    static std::optional<Camera> restore(std::string_view text);

  private:
    Vec3 mTarget;
    double mDistance = 10;
    double mYaw = 30;
    double mPitch = 30;
    bool mWalking = false;
    Vec3 mEye;  // in walk mode
};

}  // namespace quillow::view3d
