#include "platform/hud/HUDMarker.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/World.h"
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

Vector3 HUDMarker::ScreenPoint(const Camera& camera) const { return camera.WorldToScreenPoint(worldPosition()); }

Vector3 HUDMarker::worldPosition() const {
    if (pointOwed_)
        if (const Transform* followed = Followed()) return followed->position() + offset;
    return worldPosition_;
}

void HUDMarker::LateUpdate() {
    if (!own_.world) own_.world = world();
    // Thousands of markers each frame, and only a picture shows their points.
    if (!own_.world->drawn()) {
        pointOwed_ = true;
        return;
    }
    Follow();
}

void HUDMarker::Follow() {
    if (const Transform* followed = Followed()) worldPosition_ = followed->position() + offset;
    pointOwed_ = false;
}

const Transform* HUDMarker::Followed() const {
    if (!own_.transform) own_.transform = &transform();
    // Thousands of markers each frame: Targets tells a marker on its own unit
    // without the cache miss of reading the token, and means the same as get().
    return target.Targets(*own_.transform) ? own_.transform : target.get();
}

}  // namespace skirmish
