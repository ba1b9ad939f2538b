/*
 * Converts between world space and pixels, builds the view and projection matrices, and finds a
 * world's cameras. The conversions and the projection all take their frame from
 * HalfHeightAtUnitDepth and aspect(), which keeps picking in line with the projected picture.
 * Awake enters a camera in a roster kept per world and OnDestroy takes it out. main() chooses from
 * that roster, while allCameras and Rendering search the world's objects.
 */
#include "platform/rendering/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/rendering/Screen.h"

namespace skirmish {

SKIRMISH_FIELDS(Camera, orthographic, fieldOfView, orthographicSize, nearClipPlane, farClipPlane, depth,
                backgroundColor)
SKIRMISH_REGISTER_COMPONENT(Camera);

namespace {

// The cameras of one world that have woken and not been removed, in the order
// they woke. A camera that never woke is on an object never active, so it
// cannot be the main camera.
struct CameraRoster final : WorldModule {
    explicit CameraRoster(World&) {}
    // An entry can turn null, so readers test each one before use.
    std::vector<Ref<Camera>> cameras;
};

// Before `b` in the order a walk over the world's objects meets them: by the
// object's creation, then by the place among its object's components.
bool MetEarlier(const Camera& a, const Camera& b) {
    if (&a.gameObject() != &b.gameObject())
        return World::CreationOrder(a.gameObject()) < World::CreationOrder(b.gameObject());
    // Both cameras sit on one object, so the one reached first in its component list is the
    // earlier.
    for (const auto& component : a.gameObject().components()) {
        if (component.get() == &a) return true;
        if (component.get() == &b) return false;
    }
    return false;
}

// A template camera (no world) sees the headless default screen.
const Screen& ScreenFor(const Camera& camera) {
    static const Screen fallback;
    return camera.world() ? Screen::Of(*camera.world()) : fallback;
}

}  // namespace

// At least one pixel: a minimised window must not make every projection divide by zero.
int Camera::pixelWidth() const { return std::max(1, ScreenFor(*this).width); }
int Camera::pixelHeight() const { return std::max(1, ScreenFor(*this).height); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

// Half the height of the visible frame one unit ahead. A fieldOfView of 90 degrees gives tan(45°)
// = 1; an orthographic frame has the same size at every depth.
float Camera::HalfHeightAtUnitDepth() const {
    return orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
}

// Pixels map to -1..1 across the screen: x = 480 on a width of 1920 gives 2 * 480 / 1920 - 1 =
// -0.5. The z of screenPoint is ignored.
Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    float ndcX = 2.0f * screenPoint.x / static_cast<float>(pixelWidth()) - 1.0f;
    float ndcY = 2.0f * screenPoint.y / static_cast<float>(pixelHeight()) - 1.0f;
    float halfHeight = HalfHeightAtUnitDepth();
    float halfWidth = halfHeight * aspect();
    Quaternion rotation = transform().rotation();
    Vector3 position = transform().position();
    if (orthographic) {
        // Orthographic rays are parallel, so the pixel shifts the origin and not the direction.
        Vector3 localOrigin{ndcX * halfWidth, ndcY * halfHeight, nearClipPlane};
        return {position + rotation * localOrigin, rotation * Vector3::forward()};
    }
    Vector3 localDirection{ndcX * halfWidth, ndcY * halfHeight, 1.0f};
    // localDirection has z = 1, so scaling it by nearClipPlane puts the origin exactly on the near
    // plane. Normalising it before that would pull off-centre origins in front of the plane.
    return {position + rotation * (localDirection * nearClipPlane), (rotation * localDirection).normalized()};
}

// The returned z is the depth along the camera's forward axis. It is negative behind a perspective
// camera, where x and y come out mirrored, so callers should check its sign.
Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    Vector3 local = Quaternion::Inverse(transform().rotation()) * (worldPoint - transform().position());
    float halfHeight = HalfHeightAtUnitDepth();
    float halfWidth = halfHeight * aspect();
    // Both stay 0 for a perspective point level with the camera, which then reports the screen
    // centre instead of dividing by zero.
    float ndcX = 0, ndcY = 0;
    if (orthographic) {
        ndcX = local.x / halfWidth;
        ndcY = local.y / halfHeight;
    } else if (std::fabs(local.z) > Mathf::Epsilon) {
        ndcX = local.x / (local.z * halfWidth);
        ndcY = local.y / (local.z * halfHeight);
    }
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(pixelWidth()),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(pixelHeight()), local.z};
}

// Undoes WorldToScreenPoint, so z is depth along forward and not distance along the ray. With z =
// 0 a perspective camera returns its own position for every pixel.
Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    float ndcX = 2.0f * screenPoint.x / static_cast<float>(pixelWidth()) - 1.0f;
    float ndcY = 2.0f * screenPoint.y / static_cast<float>(pixelHeight()) - 1.0f;
    float halfHeight = HalfHeightAtUnitDepth();
    float halfWidth = halfHeight * aspect();
    float scale = orthographic ? 1.0f : screenPoint.z;
    Vector3 local{ndcX * halfWidth * scale, ndcY * halfHeight * scale, screenPoint.z};
    return transform().position() + transform().rotation() * local;
}

std::array<float, 16> Camera::ViewMatrix() const {
    Quaternion rotation = transform().rotation();
    Vector3 right = rotation * Vector3::right();
    Vector3 up = rotation * Vector3::up();
    // Eye space looks down -z: the camera's forward becomes -z.
    Vector3 back = -(rotation * Vector3::forward());
    Vector3 eye = transform().position();
    // Column by column, with the translation in the last four values. The rotation's inverse is
    // its transpose, and the negated dot products bring the eye to the origin.
    return {right.x, up.x, back.x, 0,
            right.y, up.y, back.y, 0,
            right.z, up.z, back.z, 0,
            -Vector3::Dot(right, eye), -Vector3::Dot(up, eye), -Vector3::Dot(back, eye), 1};
}

std::array<float, 16> Camera::ProjectionMatrix() const {
    float nearPlane = nearClipPlane, farPlane = farClipPlane;
    float halfHeight = HalfHeightAtUnitDepth();
    float halfWidth = halfHeight * aspect();
    std::array<float, 16> m{};
    if (orthographic) {
        m[0] = 1.0f / halfWidth;
        m[5] = 1.0f / halfHeight;
        // Maps the near plane to -1 and the far plane to 1. The two distances must differ, here
        // and in the perspective case.
        m[10] = -2.0f / (farPlane - nearPlane);
        m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        m[15] = 1;
    } else {
        m[0] = 1.0f / halfWidth;
        m[5] = 1.0f / halfHeight;
        // With near 1 and far 3 this is -2 and m[14] is -3: eye z = -1 gives (2 - 3) / 1 = -1, and
        // z = -3 gives (6 - 3) / 3 = 1.
        m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
        // Puts the depth, -z, into w, so the divide by w shrinks distant things.
        m[11] = -1;
        m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    }
    return m;
}

void Camera::Awake() {
    if (World* here = world()) here->Module<CameraRoster>().cameras.emplace_back(this);
}

void Camera::OnDestroy() {
    World* here = world();
    // FindModule, not Module, so that removing a camera does not create a roster.
    CameraRoster* roster = here ? here->FindModule<CameraRoster>() : nullptr;
    if (!roster) return;
    std::erase_if(roster->cameras, [this](const Ref<Camera>& camera) { return !camera || camera.get() == this; });
}

// The roster is in waking order, so MetEarlier decides between several matches. Enabled state, tag
// and activity are tested on each call because they can change while a camera is listed.
Camera* Camera::main(World& world) {
    const CameraRoster* roster = world.FindModule<CameraRoster>();
    if (!roster) return nullptr;
    Camera* first = nullptr;
    for (const Ref<Camera>& entry : roster->cameras) {
        Camera* camera = entry.get();
        if (!camera || !camera->enabled()) continue;
        const GameObject& object = camera->gameObject();
        if (object.tag != "MainCamera" || !object.activeInHierarchy()) continue;
        if (!first || MetEarlier(*camera, *first)) first = camera;
    }
    return first;
}

Camera* Camera::main() {
    World* world = World::Current();
    return world ? main(*world) : nullptr;
}

std::vector<Camera*> Camera::allCameras(World& world) {
    std::vector<Camera*> enabledCameras;
    for (Camera* camera : world.FindObjectsOfType<Camera>())
        if (camera->enabled()) enabledCameras.push_back(camera);
    return enabledCameras;
}

std::vector<Camera*> Camera::allCameras() {
    World* world = World::Current();
    return world ? allCameras(*world) : std::vector<Camera*>{};
}

Camera* Camera::Rendering(World& world) {
    Camera* best = nullptr;
    for (Camera* camera : allCameras(world))
        if (!best || camera->depth > best->depth) best = camera;
    return best;
}

}  // namespace skirmish
