#pragma once
// A sphere collider of `radius` around `center` in the object's local space.

#include "platform/physics/Collider.h"

namespace skirmish {

class SphereCollider : public Collider {
public:
    SKIRMISH_COMPONENT(SphereCollider, Collider)
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;

    Watched<Vector3> center;
    Watched<float> radius = 0.5f;

    ColliderShape shape() const override;

protected:
    void WatchShapeSettings() override;
};

}  // namespace skirmish
