/*
 * Turns clamped progress into a curve value chosen by Ease, by pure arithmetic with no stored
 * state. The three bounce cases share OutBounce, flipped or halved, so changing its arcs changes
 * all three.
 */
#include "platform/tween/Easing.h"

#include <cmath>

#include "platform/Math.h"

namespace skirmish::Easing {

// Robert Penner's ease-out-bounce: four parabolic arcs of falling height.
float OutBounce(float t) {
    // n1 is d1 squared, so neighbouring arcs meet at 1: at t = 1/d1 the first gives 1 and the
    // second 0.25 + 0.75.
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

float Evaluate(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    constexpr float backOvershoot = 1.70158f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine: return 1 - std::cos(t * Mathf::PI / 2);
        case Ease::OutSine: return std::sin(t * Mathf::PI / 2);
        case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1) / 2;
        // Early values fall below 0 (about -0.088 at t = 0.5), so callers must not clamp the
        // result.
        case Ease::InBack: return (backOvershoot + 1) * t * t * t - backOvershoot * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (backOvershoot + 1) * u * u * u + backOvershoot * u * u;
        }
        case Ease::OutElastic: {
            // The formula gives about 1.0005 at t = 1, so the end points are returned exactly.
            if (t == 0 || t == 1) return t;
            constexpr float period = 2 * Mathf::PI / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * period) + 1;
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

}  // namespace skirmish::Easing
