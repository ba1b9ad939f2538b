/*
 * Gives the physics code the box's centre and size as a plain value, before the object's scale.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(BoxCollider, center, size)
SKIRMISH_REGISTER_COMPONENT(BoxCollider);

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

}  // namespace skirmish
