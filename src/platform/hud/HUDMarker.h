#pragma once
// A world-space label over a unit: it follows a position object (its
// target's world position plus `offset`) and shows the unit's upgrade
// number. The marker moves no transform: it keeps the point the viewer
// draws it at, refreshed after every LateUpdate. In a world nobody draws
// (World::drawn) the point is not refreshed each frame but worked out when
// asked for. It is shown while it is enabled on an active object, its
// target exists and the scene's MarkerManager (if the scene has one) is
// switched on.

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class Camera;

class HUDMarker : public Behaviour {
private:
    // This marker's own transform, which a unit's marker follows, and its world:
    // known alive while the marker is, so following it needs no look at the
    // reference's token, and a frame's LateUpdate reads no line of the object.
    // A copy finds its own. (What a frame's LateUpdate reads and writes lies
    // together right after the behaviour's own fields.)
    struct OwnLinks {
        Transform* transform = nullptr;
        World* world = nullptr;
        OwnLinks() = default;
        OwnLinks(const OwnLinks&) {}
        OwnLinks& operator=(const OwnLinks&) { return *this; }
    };
    mutable OwnLinks own_;
    // The last LateUpdate left the point to be worked out when asked for (nobody draws).
    bool pointOwed_ = false;

public:
    Ref<Transform> target;
    Vector3 offset{0, 2.2f, 0};  // world units above the target

private:
    Vector3 worldPosition_{};

public:
    int upgradeNumber = 0;
    std::string text = "0";
    Color color = Color::white();

    void SetTarget(Transform* newTarget);
    // Shows `number` as it is given.
    void SetUpgradeNumber(int number);

    // Where the marker is drawn, as of the last frame (or now, after SetTarget,
    // and in a world nobody draws).
    Vector3 worldPosition() const;
    bool isShown() const;
    // The pixel point `camera` sees the marker at (z = depth; negative behind the camera).
    Vector3 ScreenPoint(const Camera& camera) const;

    void LateUpdate() override;

    SKIRMISH_COMPONENT(HUDMarker, Behaviour)

private:
    void Follow();
    // The point of the followed object; null when there is none.
    const Transform* Followed() const;
};

}  // namespace skirmish
