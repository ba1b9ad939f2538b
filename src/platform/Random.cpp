/*
 * Draws every value from one Mersenne Twister held in ProcessContext, so each draw advances a
 * shared sequence and an added or reordered draw changes later results.
 */
#include "platform/Random.h"

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {

struct RandomState {
    std::mt19937_64 engine{5489u};
};

// Looked up on every call, since ProcessContext::Reset destroys the engine; the next use starts
// again from seed 5489.
RandomState& State() { return ProcessContext::Get<RandomState>(); }

}  // namespace

namespace Random {

void InitState(uint64_t seed) { State().engine.seed(seed); }

uint64_t NextBits() { return State().engine(); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, so extreme limits cannot overflow int. For 3 to 7 the span is 4,
    // and bits of 10 give 3 + 2 = 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(NextBits() % span));
}

float value() {
    // 24 random bits give every float step in [0, 1] the same chance.
    return static_cast<float>(NextBits() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Range(float minInclusive, float maxInclusive) { return minInclusive + (maxInclusive - minInclusive) * value(); }

Vector3 insideUnitSphere() {
    while (true) {
        // Braces fix the drawing order as x, y, z; points outside the sphere are redrawn.
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 insideUnitCircle() {
    while (true) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace Random

}  // namespace skirmish
