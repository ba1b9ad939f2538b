#pragma once
// The free battle camera: flies to its start pose when switched on, then
// follows the on-screen stick and look axes inside a box of world
// coordinates, and shakes for explosions.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class CameraMovement : public Behaviour {
public:
    float MoveSpeed = 1;
    float RotateSpeed = 1;
    float DampTime = 3;

private:
    float MoveX = 0;
    float MoveY = 0;
    float tempMoveX = 0;
    float tempMoveY = 0;
    float LookX = 0;
    float LookY = 0;
    float tempLookX = 0;
    float tempLookY = 0;

public:
    float xMinLimit = 0;
    float xMaxLimit = 0;
    float yMinLimit = 0;
    float yMaxLimit = 0;
    float zMinLimit = 0;
    float zMaxLimit = 0;
    bool shaketrue = false;
    float shakeDuration = 0;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1;

private:
    Ref<Transform> Self;
    bool Initialized = false;

public:
    Ref<Transform> StartPos;

private:
    Vector3 originalPos{};
    float TimeDelay = 0;

public:
    // The battle camera of the current scene; null when there is none.
    static CameraMovement* Instance();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void MoveCamera(float x, float y);
    void RotateCamera(float x, float y);
    void CameraShake() { shaketrue = true; }

    bool IsInitialized() const { return Initialized; }

    SKIRMISH_COMPONENT(CameraMovement, Behaviour)
};

}  // namespace skirmish
