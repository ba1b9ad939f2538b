/*
 * Each Update runs the fly-in, then the shake, then the smoothed stick and look input, so input
 * already acts during the fly-in. MoveCamera comes after both position changes and brings their
 * result back inside the box. The first camera to wake becomes the shared instance that Instance
 * returns.
 */
#include "cameras/CameraMovement.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/ProcessContext.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "platform/input/Input.h"

namespace skirmish {

SKIRMISH_FIELDS(CameraMovement, MoveSpeed, RotateSpeed, DampTime, MoveX, MoveY, tempMoveX, tempMoveY, LookX, LookY,
                tempLookX, tempLookY, xMinLimit, xMaxLimit, yMinLimit, yMaxLimit, zMinLimit, zMaxLimit, shaketrue,
                shakeDuration, shakeAmount, decreaseFactor, Self, Initialized, StartPos, originalPos, TimeDelay)
SKIRMISH_REGISTER_COMPONENT(CameraMovement, SKIRMISH_METHOD(CameraMovement, CameraShake));

namespace {
struct CameraMovementOffice {
    Ref<CameraMovement> instance;
};
constexpr float kFlyInSeconds = 2.5f;
// Unlike std::clamp this stays defined when a scene gives a box with min above max.
float ClampInto(float value, float min, float max) { return std::max(min, std::min(value, max)); }
}  // namespace

CameraMovement* CameraMovement::Instance() { return ProcessContext::Get<CameraMovementOffice>().instance.get(); }

void CameraMovement::Awake() {
    auto& office = ProcessContext::Get<CameraMovementOffice>();
    // A second camera waking while the first is still held does not replace it.
    if (!office.instance) office.instance = this;
}

void CameraMovement::Start() {
    Self = &transform();
    originalPos = transform().localPosition();
}

// An unfinished shake is dropped, not resumed at the next enable.
void CameraMovement::OnDisable() { shaketrue = false; }

void CameraMovement::Update() {
    const float dt = world()->time.deltaTime;
    Transform& self = transform();

    if (!Initialized) {
        if (TimeDelay < kFlyInSeconds && StartPos) {
            TimeDelay += dt;
            // Each step covers a share of the remaining gap, 4% at a 0.02 s frame, so the camera
            // slows down as it nears the start pose.
            self.SetPosition(Vector3::Lerp(self.position(), StartPos->position(), 2 * dt));
            self.SetRotation(Quaternion::Lerp(self.rotation(), StartPos->rotation(), 2 * dt));
        } else {
            // Reached once 2.5 seconds have been counted, or in the first frame when there is no
            // StartPos.
            Initialized = true;
        }
    }

    if (shaketrue) {
        if (shakeDuration > 0) {
            self.SetLocalPosition(originalPos + Random::insideUnitSphere() * shakeAmount);
            // A larger decreaseFactor shortens the shake: a duration of 1 with factor 2 runs out
            // in about half a second.
            shakeDuration -= dt * decreaseFactor;
        } else {
            shakeDuration = 1;
            self.SetLocalPosition(originalPos);
            shaketrue = false;
        }
    }

    // MoveX carries the forward axis and MoveY the sideways one, which is why MoveCamera puts x on
    // local z and y on local x.
    tempMoveX = Input::GetAxis("Vertical 1") * MoveSpeed;
    tempMoveY = Input::GetAxis("Horizontal 1") * MoveSpeed;
    tempLookX = Input::GetAxis("MouseX") * RotateSpeed;
    tempLookY = Input::GetAxis("MouseY") * RotateSpeed;

    // DampTime acts as a rate: 3 at a 0.02 s frame closes 6% of the gap. The clamp stops a long
    // frame from overshooting.
    const float smoothing = Mathf::Clamp01(DampTime * dt);
    MoveX = Mathf::Lerp(MoveX, tempMoveX, smoothing);
    MoveY = Mathf::Lerp(MoveY, tempMoveY, smoothing);
    LookX = Mathf::Lerp(LookX, tempLookX, smoothing);
    LookY = Mathf::Lerp(LookY, tempLookY, smoothing);

    MoveCamera(MoveX, MoveY);
    RotateCamera(LookX, LookY);
    originalPos = self.localPosition();
}

void CameraMovement::MoveCamera(float x, float y) {
    const float dt = world()->time.deltaTime;
    Transform& self = transform();
    Vector3 position = self.position() + self.TransformDirection(Vector3(y * dt, 0, x * dt));
    // The limits are world coordinates; left at their zero defaults they pin the camera to the
    // origin.
    position.x = ClampInto(position.x, xMinLimit, xMaxLimit);
    position.y = ClampInto(position.y, yMinLimit, yMaxLimit);
    position.z = ClampInto(position.z, zMinLimit, zMaxLimit);
    self.SetPosition(position);
}

void CameraMovement::RotateCamera(float x, float y) {
    const float dt = world()->time.deltaTime;
    Transform& self = transform();
    // Yaw turns about the world's up axis and pitch about the camera's own right axis, which keeps
    // roll out. The right axis is read after the yaw is applied, so pitch follows the new heading.
    self.SetRotation(Quaternion::AngleAxis(x * dt, Vector3::up()) * self.rotation());
    self.SetRotation(Quaternion::AngleAxis(-y * dt, self.right()) * self.rotation());
}

}  // namespace skirmish
