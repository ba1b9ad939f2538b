#pragma once
// Pushes the Rigidbody on the same object with the same force and torque at
// every physics step while enabled.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class ConstantForce : public Behaviour {
public:
    SKIRMISH_COMPONENT(ConstantForce, Behaviour)

    Vector3 force;          // newtons, world space
    Vector3 relativeForce;  // newtons, the body's local space
    Vector3 torque;         // newton metres, world space
    Vector3 relativeTorque; // newton metres, the body's local space

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace skirmish
