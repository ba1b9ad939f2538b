#pragma once
// The camera of the set-up phase: after a short delay it flies to its start
// pose, then the player pans it with one on-screen stick, moves it along its
// view with another axis and zooms with a two-finger pinch, always inside a
// box of world coordinates. Two set-up controls send it to a second pose and
// back. The battle start switches it off in favour of the battle camera.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Camera;
class CanvasGroup;

class PlacementCamera : public Behaviour {
public:
    float startDelay = 1;
    float MoveSpeed = 1;
    float DampTime = 1;
    float xMinLimit = 0;
    float xMaxLimit = 0;
    float yMinLimit = 0;
    float yMaxLimit = 0;
    float zMinLimit = 0;
    float zMaxLimit = 0;

private:
    bool Initialized = true;

public:
    Ref<Transform> StartPos;

private:
    float TimeDelay = 0;

public:
    float speedtime = 0.75f;
    float TimeToReachStart = 6;
    Ref<CanvasGroup> Group;
    float perspectiveZoomSpeed = 0.5f;
    float orthoZoomSpeed = 0.5f;
    Ref<Transform> Destination;

private:
    bool SpecialMove = false;
    float TimeDelaySpecial = 0;

public:
    float speedtimeSpecial = 0.75f;
    float TimeToReachStartSpecial = 6;

private:
    Ref<Transform> Self;
    float MoveX = 0;
    float MoveY = 0;
    float tempMoveX = 0;
    float tempMoveY = 0;
    float tempForwardX = 0;
    float yVelocity = 0;
    Ref<Camera> Cam;
    bool showjoystick = false;

public:
    float yVal = 0;

    // The placement camera of the current scene; null when there is none.
    static PlacementCamera* Instance();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void ChangeBool();
    void MoveCamera(float x, float y);
    void MoveForward(float x);
    void ChangeCameraToSpecial();
    void ChangeCameraToSStart();

    // Player control, not flying anywhere.
    bool IsSettled() const { return Initialized && !SpecialMove; }
    // Game seconds from scene start until the first fly-in has ended.
    float SecondsUntilSettled() const { return startDelay + TimeToReachStart; }

    static constexpr float kOrthographicSizeFloor = 0.1f;
    static constexpr float kTimeToReachStartAfterSpecial = 9;

    SKIRMISH_COMPONENT(PlacementCamera, Behaviour)

private:
    void FlyTowards(const Transform& pose, float factor);
    void ClampIntoBox();
    void PlayerControl(float dt);
    void PinchZoom();
};

}  // namespace skirmish
