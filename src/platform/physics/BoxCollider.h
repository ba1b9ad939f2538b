#pragma once
// A box collider, `size` across, centred on `center` in the object's local space.

#include "platform/physics/Collider.h"

namespace skirmish {

class BoxCollider : public Collider {
public:
    SKIRMISH_COMPONENT(BoxCollider, Collider)
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;

    Watched<Vector3> center;
    Watched<Vector3> size = Vector3{1, 1, 1};

    ColliderShape shape() const override;

protected:
    void WatchShapeSettings() override;
};

}  // namespace skirmish
