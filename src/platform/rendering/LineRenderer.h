#pragma once
// A straight line (a beam, an aiming line) drawn through a list of points,
// two unless set otherwise.

#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/rendering/Material.h"

namespace skirmish {

class LineRenderer : public Behaviour {
public:
    std::vector<Vector3> positions{Vector3::zero(), Vector3::forward()};
    float width = 0.1f;
    Color color = Color::white();
    AssetRef<Material> material;  // optional; its colour is multiplied with `color`
    bool useWorldSpace = true;     // false: positions are in the object's local space

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count);
    // An index outside the list writes a warning and changes nothing.
    void SetPosition(int index, Vector3 point);
    Vector3 GetPosition(int index) const;
    // Point `index` in world space, whatever `useWorldSpace` says.
    Vector3 WorldPosition(int index) const;

    SKIRMISH_COMPONENT(LineRenderer, Behaviour)
};

}  // namespace skirmish
