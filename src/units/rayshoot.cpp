/*
 * Draws the beam by copying StartPoint and AimPoint into the line once, so both must be set before
 * DrawRay; without a Trail nothing happens.
 */
#include "units/rayshoot.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/rendering/LineRenderer.h"

namespace skirmish {

SKIRMISH_FIELDS(rayshoot, Trail, StartPoint, AimPoint)
SKIRMISH_REGISTER_COMPONENT(rayshoot, SKIRMISH_METHOD(rayshoot, DrawRay));

void rayshoot::DrawRay() {
    LineRenderer* line = Trail.get();
    if (!line) return;
    line->SetPosition(0, StartPoint);
    line->SetPosition(1, AimPoint);
}

}  // namespace skirmish
