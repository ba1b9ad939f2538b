#pragma once
// Frame timing of one world. Game time (`time`, `deltaTime`) is scaled by
// `timeScale`; time scale 0 stops fixed steps and every wait in game time.

namespace skirmish {

struct Time {
    float deltaTime = 0;          // scaled seconds of this frame (fixedDeltaTime inside FixedUpdate)
    float unscaledDeltaTime = 0;  // real seconds of this frame
    double time = 0;              // scaled seconds since the world started
    double unscaledTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;  // scaled seconds per physics step
    int frameCount = 0;
};

}  // namespace skirmish
