#pragma once
// A car wheel: a ray cast down from the wheel's centre along the body's down
// direction finds the ground within the suspension travel; the suspension
// spring, the motor, the brake and the tyre's side grip then push the body at
// the wheel. It needs a Rigidbody on its object or above; it is never hit by
// queries and never collides itself.

#include "platform/physics/Collider.h"

namespace skirmish {

// A spring with damping, as the wheel's suspension.
struct JointSpring {
    float spring = 35000.0f;  // newtons per metre of compression
    float damper = 4500.0f;   // newtons per metre per second
    SKIRMISH_RECORD(JointSpring)
};

class WheelCollider : public Collider {
public:
    SKIRMISH_COMPONENT(WheelCollider, Collider)
    WheelCollider() = default;
    WheelCollider(const WheelCollider&) = default;

    Watched<Vector3> center;  // these two make its shape
    Watched<float> radius = 0.5f;
    float suspensionDistance = 0.3f;  // metres of travel
    JointSpring suspensionSpring;
    float motorTorque = 0;  // newton metres about the axle; positive drives forward
    float brakeTorque = 0;  // newton metres, always against the rolling direction
    float steerAngle = 0;   // degrees about the body's up axis; positive turns right

    // Touching the ground at the last physics step.
    bool isGrounded() const { return grounded_; }
    // Where the tyre touched the ground at the last physics step.
    Vector3 groundPoint() const { return groundPoint_; }

    ColliderShape shape() const override;

protected:
    void WatchShapeSettings() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    bool grounded_ = false;
    Vector3 groundPoint_;
};

}  // namespace skirmish
