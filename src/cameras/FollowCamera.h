#pragma once
// A spectator's help for the battle camera on the same object: frames the
// living units of both teams. At the battle's start it moves the free
// camera's start pose (keeping its angle) so that both armies fit the screen
// whatever its shape — wide or upright; while `Following` is on it keeps
// every living unit in view, easing towards the framing pose each frame,
// never below `MinHeight` and never outside the free camera's box. Off by
// default: the free camera stays the player's.
//
// It only moves the camera; nothing of the battle reads where the camera is.

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Camera;
class CameraMovement;

class FollowCamera : public Behaviour {
public:
    bool Following = false;
    bool FrameStartPose = true;
    float FollowPitchDegrees = 38;   // how steeply the follow view looks down
    // The start pose's pitch on a screen taller than wide: looking down more
    // steeply lays the armies' depth along the screen's height.
    float UprightPitchDegrees = 50;
    float ScreenFill = 0.86f;        // share of the screen's half-width and half-height the units may take
    float UnitRadius = 2.5f;         // room kept around each unit's position
    float MinHeight = 6;             // world height the camera never goes below
    float EaseRate = 1.6f;           // how fast the view closes on the framing pose, per second

    void LateUpdate() override;
    // The on-screen button and the window's key.
    void ToggleFollow();

    // Where a camera looking along `rotation` must stand so that every point
    // lies inside `ScreenFill` of its view: aimed at the points' centre, as
    // close as that allows, then raised to `MinHeight`.
    Vector3 FramingPosition(const std::vector<Vector3>& points, Quaternion rotation, float verticalFovDegrees,
                            float aspect) const;
    // The positions of the living units of both teams.
    static std::vector<Vector3> LivingUnitPositions();

    SKIRMISH_COMPONENT(FollowCamera, Behaviour)

private:
    void FrameStartPoseOnce(CameraMovement& control, const Camera& camera);
    void EaseTowardsFraming(const Camera& camera, float dt);
    Vector3 KeepInsideBox(Vector3 position) const;
    static Quaternion HeadingOf(const Transform& transform);

    bool startFramed_ = false;
};

}  // namespace skirmish
