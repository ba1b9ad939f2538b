/*
 * Gives a box collider's shape from its centre and size, and hooks both fields to the settings
 * listener.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(BoxCollider, center, size)
SKIRMISH_REGISTER_COMPONENT(BoxCollider);

// Covers both fields that shape() reads; one added there needs watching here too.
void BoxCollider::WatchShapeSettings() {
    center.Watch(settingsListener());
    size.Watch(settingsListener());
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

}  // namespace skirmish
