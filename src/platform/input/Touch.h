#pragma once
// One finger on the screen during one frame.

#include <cstdint>

#include "platform/Math.h"
#include "platform/Reflection.h"

namespace skirmish {

// Began: the finger touched down this frame; Moved / Stationary: it is
// still down and did or did not move this frame; Ended: it lifted this frame;
// Canceled: the system took it away (it is reported once, like Ended).
enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
SKIRMISH_ENUM(TouchPhase, Began, Moved, Stationary, Ended, Canceled)

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left, y up
    Vector2 deltaPosition;  // movement since the last frame (zero when it began)
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace skirmish
