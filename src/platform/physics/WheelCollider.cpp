/*
 * Describes a wheel to the collider base by centre and radius. Only these two are watched;
 * suspension, motor, brake and steering are plain fields outside shape().
 */
#include "platform/physics/WheelCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(JointSpring, spring, damper)
SKIRMISH_FIELDS(WheelCollider, center, radius, suspensionDistance, suspensionSpring, motorTorque, brakeTorque,
                steerAngle)
SKIRMISH_REGISTER_COMPONENT(WheelCollider);

void WheelCollider::WatchShapeSettings() {
    center.Watch(settingsListener());
    radius.Watch(settingsListener());
}

ColliderShape WheelCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Wheel;
    s.center = center;
    s.radius = radius;
    return s;
}

}  // namespace skirmish
