#pragma once
// A beam projectile: draws a line from the shooter to its target.

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class LineRenderer;

class rayshoot : public Behaviour {
public:
    Ref<LineRenderer> Trail;
    Vector3 StartPoint;
    Vector3 AimPoint;

    void DrawRay();

    SKIRMISH_COMPONENT(rayshoot, Behaviour)
};

}  // namespace skirmish
