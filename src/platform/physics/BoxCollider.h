#pragma once
// A box collider, `size` across, centred on `center` in the object's local space.

#include "platform/physics/Collider.h"

namespace skirmish {

class BoxCollider : public Collider {
public:
    SKIRMISH_COMPONENT(BoxCollider, Collider)
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;

    Vector3 center;
    Vector3 size{1, 1, 1};

    ColliderShape shape() const override;
};

}  // namespace skirmish
