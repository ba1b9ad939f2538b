/*
 * Describes a sphere to the collider base: writes to the centre or radius reach its settings
 * listener, and shape() packs their current values.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(SphereCollider, center, radius)
SKIRMISH_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::WatchShapeSettings() {
    center.Watch(settingsListener());
    radius.Watch(settingsListener());
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

}  // namespace skirmish
