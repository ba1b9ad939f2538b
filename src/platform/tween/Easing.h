#pragma once
// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1).
// The bounce curves are Robert Penner's.

#include <cstdint>

#include "platform/Reflection.h"

namespace skirmish {

enum class Ease : int32_t {
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    OutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
SKIRMISH_ENUM(Ease, Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine,
              InBack, OutBack, OutElastic, InBounce, OutBounce, InOutBounce)

namespace Easing {
// `t` is clamped to 0..1.
float Evaluate(Ease ease, float t);
float OutBounce(float t);
}  // namespace Easing

}  // namespace skirmish
