#pragma once
// A capsule collider: `height` end to end (caps included) along the local axis
// `direction` (0 = x, 1 = y, 2 = z), `radius` thick, centred on `center`.

#include "platform/physics/Collider.h"

namespace skirmish {

class CapsuleCollider : public Collider {
public:
    SKIRMISH_COMPONENT(CapsuleCollider, Collider)
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;

    Watched<Vector3> center;
    Watched<float> radius = 0.5f;
    Watched<float> height = 2.0f;
    Watched<int> direction = 1;

    ColliderShape shape() const override;

protected:
    void WatchShapeSettings() override;
};

}  // namespace skirmish
