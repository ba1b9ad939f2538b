/*
 * Keeps a viewpoint as a position with yaw and pitch, and moves it by mouse events in Handle and
 * by held keys in Update. Handle can switch the camera on by itself, while Update does nothing
 * until it is on. Roll is always 0, so the horizon stays level.
 */
#include "viewer/FreeCamera.h"

#include <cmath>

namespace skirmish::viewer {
namespace {

constexpr float kTurnDegreesPerPixel = 0.25f;
constexpr float kMoveUnitsPerSecond = 15;
constexpr float kFastFactor = 4;
constexpr float kWheelStepUnits = 3;

}  // namespace

// Does nothing when already active, so later events do not throw away the place flown to. Yaw and
// pitch are read back from the forward direction: (1, 0, 0) gives yaw 90, pitch 0. Any roll in the
// current view is dropped.
void FreeCamera::TakeOver(const ViewSetup& currentView) {
    if (active_) return;
    active_ = true;
    position_ = currentView.eyePosition;
    Vector3 forward = currentView.eyeRotation * Vector3::forward();
    yawDegrees_ = std::atan2(forward.x, forward.z) * Mathf::Rad2Deg;
    // Rounding can push y just past 1, where asin gives NaN, hence the clamp. The sign is turned
    // because positive pitch looks down.
    pitchDegrees_ = -std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

void FreeCamera::SetActive(bool active, const ViewSetup& currentView) {
    if (active) TakeOver(currentView);
    else active_ = false;
}

void FreeCamera::Handle(const SDL_Event& event, const ViewSetup& currentView) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Only notes the button; the takeover waits for the mouse to move, so a plain right
            // click leaves the scene's camera in place.
            if (event.button.button == SDL_BUTTON_RIGHT) turning_ = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_RIGHT) turning_ = false;
            break;
        case SDL_MOUSEMOTION:
            if (!turning_ || (event.motion.xrel == 0 && event.motion.yrel == 0)) break;
            TakeOver(currentView);
            yawDegrees_ += static_cast<float>(event.motion.xrel) * kTurnDegreesPerPixel;
            // At 4 pixels a degree, 40 pixels turn 10 degrees. Stopping short of 90 keeps a level
            // part in the forward direction, which Update needs to normalize.
            pitchDegrees_ = std::clamp(pitchDegrees_ + static_cast<float>(event.motion.yrel) * kTurnDegreesPerPixel,
                                       -89.0f, 89.0f);
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.y == 0) break;
            TakeOver(currentView);
            // The wheel moves along the line of sight, so unlike W and S it also changes height
            // when looking up or down.
            position_ += rotation() * Vector3::forward() * (static_cast<float>(event.wheel.y) * kWheelStepUnits);
            break;
        default:
            break;
    }
}

void FreeCamera::Update(float realSeconds) {
    if (!active_) return;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto axis = [&](SDL_Scancode positive, SDL_Scancode negative) {
        return static_cast<float>(keys[positive] ? 1 : 0) - static_cast<float>(keys[negative] ? 1 : 0);
    };
    Vector3 move{axis(SDL_SCANCODE_D, SDL_SCANCODE_A), axis(SDL_SCANCODE_E, SDL_SCANCODE_Q),
                 axis(SDL_SCANCODE_W, SDL_SCANCODE_S)};
    if (move.sqrMagnitude() == 0) return;
    // In 0.02 seconds this covers 0.3 units, or 1.2 with Shift held.
    float speed = kMoveUnitsPerSecond * (keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT] ? kFastFactor : 1);
    Quaternion turn = rotation();
    // Forward and sideways stay level, so flying over the field keeps its height.
    Vector3 forward = Vector3::ProjectOnPlane(turn * Vector3::forward(), Vector3::up()).normalized();
    Vector3 right = Vector3::ProjectOnPlane(turn * Vector3::right(), Vector3::up()).normalized();
    position_ += (forward * move.z + right * move.x + Vector3::up() * move.y) * (speed * realSeconds);
}

Quaternion FreeCamera::rotation() const { return Quaternion::Euler(pitchDegrees_, yawDegrees_, 0); }

std::optional<ViewPose> FreeCamera::pose() const {
    if (!active_) return std::nullopt;
    return ViewPose{position_, rotation(), 60};
}

}  // namespace skirmish::viewer
