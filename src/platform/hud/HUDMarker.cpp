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
    return world() && isActiveAndEnabled() && target && MarkerManager::MarkersShown(*world());
}

Vector3 HUDMarker::ScreenPoint(const Camera& camera) const { return camera.WorldToScreenPoint(worldPosition_); }

void HUDMarker::LateUpdate() { Follow(); }

void HUDMarker::Follow() {
    if (!own_.transform) own_.transform = &transform();
    // Thousands of markers each frame: Targets tells a marker on its own unit
    // without the cache miss of reading the token, and means the same as get().
    Transform* followed = target.Targets(*own_.transform) ? own_.transform : target.get();
    if (followed) worldPosition_ = followed->position() + offset;
}

}  // namespace skirmish
