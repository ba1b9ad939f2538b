#pragma once
// Keeps a car body's centre of mass on a marker (low, so the car does not
// roll over when it turns or rams), and can fit the four wheels with wheel
// colliders when a car template is prepared.

#include "platform/Component.h"

namespace skirmish {

class Rigidbody;
class WheelCollider;

class CarCreating : public Behaviour {
public:
    Ref<Rigidbody> rb;
    Ref<Transform> com;  // where the centre of mass should be
    Ref<Transform> LeftFrontWheel;
    Ref<Transform> RightFrontWheel;
    Ref<Transform> LeftRearWheel;
    Ref<Transform> RightRearWheel;
    Ref<WheelCollider> LeftFrontWheelCollider;
    Ref<WheelCollider> RightFrontWheelCollider;
    Ref<WheelCollider> LeftRearWheelCollider;
    Ref<WheelCollider> RightRearWheelCollider;

    void CreateWheelColliders();
    void FixedUpdate() override;

    SKIRMISH_COMPONENT(CarCreating, Behaviour)
};

}  // namespace skirmish
