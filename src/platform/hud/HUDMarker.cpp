/*
 * Keeps a marker's world point as a copy: Follow refreshes it from the target, and ScreenPoint
 * projects the copy without asking the target again.
 */
#include "platform/hud/HUDMarker.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/hud/MarkerManager.h"
#include "platform/rendering/Camera.h"

namespace skirmish {

SKIRMISH_FIELDS(HUDMarker, target, offset, upgradeNumber, text, color)
SKIRMISH_REGISTER_COMPONENT(HUDMarker, SKIRMISH_METHOD(HUDMarker, SetUpgradeNumber));

void HUDMarker::SetTarget(Transform* newTarget) {
    target = Ref<Transform>(newTarget);
    Follow();
}

void HUDMarker::SetUpgradeNumber(int number) {
    upgradeNumber = number;
    text = std::to_string(number);
}

bool HUDMarker::isShown() const {
    // world() comes first because MarkersShown needs a world to look in.
    return world() && isActiveAndEnabled() && target && MarkerManager::MarkersShown(*world());
}

Vector3 HUDMarker::ScreenPoint(const Camera& camera) const { return camera.WorldToScreenPoint(worldPosition_); }

void HUDMarker::LateUpdate() { Follow(); }

void HUDMarker::Follow() {
    // Without a live target the last point is kept, so the marker doesn't jump to the origin.
    if (Transform* followed = target.get()) worldPosition_ = followed->position() + offset;
}

}  // namespace skirmish
