/*
 * Describes the capsule as a plain value in local space; direction is passed on as set, and
 * Collider::bounds clamps it to 0..2.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(CapsuleCollider, center, radius, height, direction)
SKIRMISH_REGISTER_COMPONENT(CapsuleCollider);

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
