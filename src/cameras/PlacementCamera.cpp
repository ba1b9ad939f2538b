#include "cameras/PlacementCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ComponentRegistry.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"
#include "platform/input/Input.h"
#include "platform/rendering/Camera.h"
#include "platform/ui/CanvasGroup.h"

namespace skirmish {

SKIRMISH_FIELDS(PlacementCamera, startDelay, MoveSpeed, DampTime, xMinLimit, xMaxLimit, yMinLimit, yMaxLimit, zMinLimit,
                zMaxLimit, Initialized, StartPos, TimeDelay, speedtime, TimeToReachStart, Group, perspectiveZoomSpeed,
                orthoZoomSpeed, Destination, SpecialMove, TimeDelaySpecial, speedtimeSpecial, TimeToReachStartSpecial,
                Self, MoveX, MoveY, tempMoveX, tempMoveY, tempForwardX, yVelocity, Cam, showjoystick, yVal)
SKIRMISH_REGISTER_COMPONENT(PlacementCamera, SKIRMISH_METHOD(PlacementCamera, ChangeCameraToSpecial),
                            SKIRMISH_METHOD(PlacementCamera, ChangeCameraToSStart));

namespace {

struct PlacementCameraOffice {
    Ref<PlacementCamera> instance;
};

// Unlike std::clamp this stays defined when a scene gives a box with min above max.
float ClampInto(float value, float min, float max) { return std::max(min, std::min(value, max)); }

// Positions as vectors from the world origin: the direction turns by the
// fraction `t` of the angle between them while the length changes linearly.
Vector3 SlerpPosition(Vector3 from, Vector3 to, float t) {
    t = Mathf::Clamp01(t);
    const float fromLength = from.magnitude(), toLength = to.magnitude();
    if (fromLength < 1e-6f || toLength < 1e-6f) return Vector3::Lerp(from, to, t);
    const Vector3 a = from / fromLength, b = to / toLength;
    const float cosine = Mathf::Clamp(Vector3::Dot(a, b), -1, 1);
    const float angle = std::acos(cosine);
    Vector3 direction;
    if (angle < 1e-5f) {
        direction = Vector3::Lerp(a, b, t).normalized();
    } else {
        // Opposite directions have no plane of their own: turn about any axis across them.
        Vector3 axis = Vector3::Cross(a, b);
        if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(a, std::fabs(a.x) < 0.9f ? Vector3::right() : Vector3::up());
        direction = Quaternion::AngleAxis(angle * t * Mathf::Rad2Deg, axis.normalized()) * a;
    }
    return direction * Mathf::Lerp(fromLength, toLength, t);
}

}  // namespace

PlacementCamera* PlacementCamera::Instance() { return ProcessContext::Get<PlacementCameraOffice>().instance.get(); }

void PlacementCamera::Awake() {
    auto& office = ProcessContext::Get<PlacementCameraOffice>();
    if (!office.instance) office.instance = this;
}

void PlacementCamera::Start() {
    Self = &transform();
    Cam = GetComponent<Camera>();
    Invoke(&PlacementCamera::ChangeBool, startDelay);
}

void PlacementCamera::ChangeBool() { Initialized = false; }
void PlacementCamera::ChangeCameraToSpecial() { SpecialMove = true; }
void PlacementCamera::ChangeCameraToSStart() { Initialized = false; }

void PlacementCamera::LateUpdate() {
    const float dt = world()->time.deltaTime;
    yVal = transform().position().y;

    // The fly-in: an exponential approach for TimeToReachStart seconds, after
    // which the player takes over wherever the camera has got to.
    if (!Initialized) {
        if (TimeDelay < TimeToReachStart) {
            TimeDelay += dt;
            if (StartPos) FlyTowards(*StartPos, speedtime * dt);
        } else {
            Initialized = true;
            showjoystick = true;
            TimeDelay = 0;
        }
    }

    if (SpecialMove) {
        if (TimeDelaySpecial < TimeToReachStartSpecial) {
            TimeDelaySpecial += dt;
            if (Destination) FlyTowards(*Destination, speedtimeSpecial * dt);
        } else {
            SpecialMove = false;
            TimeDelaySpecial = 0;
            Initialized = false;
            TimeToReachStart = kTimeToReachStartAfterSpecial;
        }
    } else if (Initialized) {
        PlayerControl(dt);
    }

    if (Input::touchCount() == 2) PinchZoom();
}

void PlacementCamera::FlyTowards(const Transform& pose, float factor) {
    Transform& self = transform();
    self.SetPosition(SlerpPosition(self.position(), pose.position(), factor));
    self.SetRotation(Quaternion::Slerp(self.rotation(), pose.rotation(), factor));
}

void PlacementCamera::PlayerControl(float dt) {
    if (showjoystick && Group) {
        Group->alpha = 1;
        Group->interactable = true;
        Group->blocksRaycasts = true;
    }
    // The higher the camera, the faster it pans. A zero floor height would
    // make the speed infinite, so it counts as one.
    const float floorHeight = yMinLimit != 0 ? yMinLimit : 1;
    const float k = MoveSpeed * (yVal / floorHeight);
    tempMoveX = Input::GetAxis("Vertical") * k;
    tempMoveY = Input::GetAxis("Horizontal") * k;
    // Both axes share one velocity state.
    const float noLimit = std::numeric_limits<float>::infinity();
    MoveX = Mathf::SmoothDamp(MoveX, -tempMoveX, yVelocity, DampTime * dt, noLimit, dt);
    MoveY = Mathf::SmoothDamp(MoveY, -tempMoveY, yVelocity, DampTime * dt, noLimit, dt);
    MoveCamera(MoveY, MoveX);
    tempForwardX = Input::GetAxis("Vertical 3") * k;
    // Per second, not per frame: a whole step every frame would move the
    // camera sixty times faster than it pans, and faster still the higher
    // the frame rate. (A pinch's step is already per frame: the fingers' travel.)
    MoveForward(tempForwardX * dt);
}

void PlacementCamera::PinchZoom() {
    const Touch first = Input::GetTouch(0), second = Input::GetTouch(1);
    const float previous = Vector2::Distance(first.position - first.deltaPosition, second.position - second.deltaPosition);
    const float current = Vector2::Distance(first.position, second.position);
    const float closing = previous - current;  // positive when the fingers move together
    Camera* camera = Cam.get();
    if (camera && camera->orthographic) {
        camera->orthographicSize = std::max(camera->orthographicSize + closing * orthoZoomSpeed, kOrthographicSizeFloor);
    } else {
        MoveForward(-closing * perspectiveZoomSpeed);
    }
}

void PlacementCamera::MoveCamera(float x, float y) {
    const float dt = world()->time.deltaTime;
    Transform& self = transform();
    const Vector3 target = self.position() + Vector3(x, 0, -y);
    self.SetPosition(Vector3::Lerp(self.position(), target, MoveSpeed * dt));
    ClampIntoBox();
}

void PlacementCamera::MoveForward(float x) {
    Transform& self = transform();
    self.SetPosition(self.position() + self.TransformDirection(Vector3(0, 0, x)));
    ClampIntoBox();
}

void PlacementCamera::ClampIntoBox() {
    Transform& self = transform();
    Vector3 position = self.position();
    position.x = ClampInto(position.x, xMinLimit, xMaxLimit);
    position.y = ClampInto(position.y, yMinLimit, yMaxLimit);
    position.z = ClampInto(position.z, zMinLimit, zMaxLimit);
    self.SetPosition(position);
}

}  // namespace skirmish
