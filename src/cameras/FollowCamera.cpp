#include "cameras/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "battle/NPCManager.h"
#include "cameras/CameraMovement.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/rendering/Camera.h"

namespace skirmish {

SKIRMISH_FIELDS(FollowCamera, Following, FrameStartPose, FollowPitchDegrees, UprightPitchDegrees, ScreenFill,
                UnitRadius, MinHeight, EaseRate)
SKIRMISH_REGISTER_COMPONENT(FollowCamera, SKIRMISH_METHOD(FollowCamera, ToggleFollow));

void FollowCamera::ToggleFollow() { Following = !Following; }

std::vector<Vector3> FollowCamera::LivingUnitPositions() {
    std::vector<Vector3> points;
    NPCManager* manager = NPCManager::Instance();
    if (!manager) return points;
    for (const auto* roster : {&manager->TeamA_NPC, &manager->TeamB_NPC})
        for (const NPCs& unit : *roster)
            if (unit.AI && unit.AITransform) points.push_back(unit.AITransform->position());
    return points;
}

Vector3 FollowCamera::FramingPosition(const std::vector<Vector3>& points, Quaternion rotation,
                                      float verticalFovDegrees, float aspect) const {
    if (points.empty()) return transform().position();
    Vector3 low = points.front(), high = points.front();
    for (const Vector3& p : points) {
        low = Vector3::Min(low, p);
        high = Vector3::Max(high, p);
    }
    Vector3 centre = (low + high) * 0.5f;
    Vector3 right = rotation * Vector3::right(), up = rotation * Vector3::up(), forward = rotation * Vector3::forward();
    float fill = std::clamp(ScreenFill, 0.1f, 1.0f);
    float tanVertical = std::tan(Mathf::Deg2Rad * std::clamp(verticalFovDegrees, 1.0f, 170.0f) * 0.5f) * fill;
    float tanHorizontal = tanVertical * std::max(aspect, 0.05f);
    // With the eye at centre - forward * d, a point at (x, y, z) in the view's
    // axes around the centre is seen inside the view when |x| <= (z + d) tanH
    // and |y| <= (z + d) tanV; the nearest such d for every point, widened by
    // the unit's own size.
    auto nearestDistance = [&](Vector3 aim) {
        float distance = 0;
        for (const Vector3& p : points) {
            Vector3 offset = p - aim;
            float x = std::fabs(Vector3::Dot(offset, right)) + UnitRadius;
            float y = std::fabs(Vector3::Dot(offset, up)) + UnitRadius;
            float z = Vector3::Dot(offset, forward);
            distance = std::max({distance, x / tanHorizontal - z, y / tanVertical - z});
        }
        return distance;
    };
    // Perspective draws the near side of the crowd larger than the far side:
    // aim twice more at the middle of what the screen shows, not of the box.
    float distance = nearestDistance(centre);
    for (int pass = 0; pass < 2; ++pass) {
        float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
        for (const Vector3& p : points) {
            Vector3 offset = p - centre;
            float depth = std::max(Vector3::Dot(offset, forward) + distance, 0.1f);
            float sx = Vector3::Dot(offset, right) / depth, sy = Vector3::Dot(offset, up) / depth;
            lowX = std::min(lowX, sx), highX = std::max(highX, sx);
            lowY = std::min(lowY, sy), highY = std::max(highY, sy);
        }
        centre += right * ((lowX + highX) * 0.5f * distance) + up * ((lowY + highY) * 0.5f * distance);
        distance = nearestDistance(centre);
    }
    Vector3 position = centre - forward * distance;
    position.y = std::max(position.y, MinHeight);
    return position;
}

Vector3 FollowCamera::KeepInsideBox(Vector3 position) const {
    position.y = std::max(position.y, MinHeight);
    const CameraMovement* control = gameObject().GetComponent<CameraMovement>();
    if (!control) return position;
    // The free camera clamps itself into this box every frame; a pose outside
    // it would make the view jump as soon as the player touches the stick.
    auto into = [](float value, float min, float max) { return std::max(min, std::min(value, max)); };
    position.x = into(position.x, control->xMinLimit, control->xMaxLimit);
    position.y = into(position.y, control->yMinLimit, control->yMaxLimit);
    position.z = into(position.z, control->zMinLimit, control->zMaxLimit);
    return position;
}

void FollowCamera::FrameStartPoseOnce(CameraMovement& control, const Camera& camera) {
    if (startFramed_ || !FrameStartPose || !GameManager::Instance().BattleStarted || !control.enabled()) return;
    startFramed_ = true;
    Transform* start = control.StartPos.get();
    std::vector<Vector3> points = LivingUnitPositions();
    if (!start || points.empty()) return;
    if (camera.aspect() < 1) start->SetRotation(HeadingOf(*start) * Quaternion::Euler(UprightPitchDegrees, 0, 0));
    start->SetPosition(KeepInsideBox(FramingPosition(points, start->rotation(), camera.fieldOfView, camera.aspect())));
}

Quaternion FollowCamera::HeadingOf(const Transform& transform) {
    Vector3 heading = transform.forward();
    heading.y = 0;
    if (heading.sqrMagnitude() < 1e-6f) heading = Vector3::forward();
    return Quaternion::LookRotation(heading.normalized());
}

void FollowCamera::EaseTowardsFraming(const Camera& camera, float dt) {
    std::vector<Vector3> points = LivingUnitPositions();
    if (points.empty()) return;
    Transform& self = transform();
    // The player's heading stays; only the pitch is the follow view's.
    Quaternion rotation = HeadingOf(self) * Quaternion::Euler(FollowPitchDegrees, 0, 0);
    Vector3 target = KeepInsideBox(FramingPosition(points, rotation, camera.fieldOfView, camera.aspect()));
    // Exponential easing: smooth whatever the frame rate, and never overshooting.
    float t = 1 - std::exp(-std::max(EaseRate, 0.0f) * dt);
    self.SetPosition(Vector3::Lerp(self.position(), target, t));
    self.SetRotation(Quaternion::Slerp(self.rotation(), rotation, t));
}

void FollowCamera::LateUpdate() {
    const Camera* camera = gameObject().GetComponent<Camera>();
    if (!camera) return;
    if (CameraMovement* control = gameObject().GetComponent<CameraMovement>()) FrameStartPoseOnce(*control, *camera);
    // Real time, so the view keeps easing during the slow motion of the deciding death.
    if (Following) EaseTowardsFraming(*camera, world()->time.unscaledDeltaTime);
}

}  // namespace skirmish
