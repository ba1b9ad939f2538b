#pragma once
// The viewer's own camera for looking around a running world: right-drag
// turns it, W/A/S/D move it, Q/E lower and raise it, the wheel moves it
// forward and back, Shift makes it fast. It takes over from the scene's
// camera on the first right-drag or wheel turn (or when the scene has
// none); C hands the view back to the scene.

#include <SDL.h>

#include <optional>

#include "viewer/FrameScene.h"

namespace skirmish::viewer {

class FreeCamera {
public:
    // Starts from `view` (the scene's view) when it takes over, so the picture does not jump.
    void Handle(const SDL_Event& event, const ViewSetup& currentView);
    // Moves by the held keys over `realSeconds`.
    void Update(float realSeconds);
    // The pose to draw from, or nothing while the scene's camera is shown.
    std::optional<ViewPose> pose() const;
    bool active() const { return active_; }
    void SetActive(bool active, const ViewSetup& currentView);

private:
    void TakeOver(const ViewSetup& currentView);
    Quaternion rotation() const;

    bool active_ = false;
    bool turning_ = false;
    Vector3 position_{0, 22, -32};
    float yawDegrees_ = 0;
    float pitchDegrees_ = 35;
};

}  // namespace skirmish::viewer
