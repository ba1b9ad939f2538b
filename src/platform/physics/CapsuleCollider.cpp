/*
 * Watches the same four fields that shape() copies into a ColliderShape, so writing one reaches
 * the base's OnWatchedWrite(); a new shape field belongs in both functions, or writes to it go
 * unnoticed.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(CapsuleCollider, center, radius, height, direction)
SKIRMISH_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::WatchShapeSettings() {
    center.Watch(settingsListener());
    radius.Watch(settingsListener());
    height.Watch(settingsListener());
    direction.Watch(settingsListener());
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

}  // namespace skirmish
