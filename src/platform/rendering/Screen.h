#pragma once
// The size of the screen the world is shown on. Headless runs keep the
// default 1280 x 720; the viewer writes its window size here every frame, so
// cameras, markers and input positions agree on one pixel space (origin at
// the bottom-left corner, y up).

#include "platform/World.h"

namespace skirmish {

class Screen : public WorldModule {
public:
    Screen() = default;
    explicit Screen(World&) {}

    int width = 1280;
    int height = 720;
    float dpi = 96;

    // The screen of `world`, created with the defaults on first use.
    static Screen& Of(World& world) { return world.Module<Screen>(); }
    float aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
};

}  // namespace skirmish
