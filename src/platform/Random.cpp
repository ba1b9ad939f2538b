/*
 * Draws integers, fractions and points from one 64-bit engine kept in ProcessContext, so callers
 * share and advance a single sequence. InitState restarts it for a repeatable run; after a context
 * reset it begins again from seed 5489.
 */
#include "platform/Random.h"

#include <charconv>

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {

struct RandomState {
    std::mt19937_64 engine{5489u};
};

RandomState& State() { return ProcessContext::Get<RandomState>(); }

}  // namespace

namespace Random {

void InitState(uint64_t seed) { State().engine.seed(seed); }

uint64_t NextBits() { return State().engine(); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the difference can exceed an int. Range(-2, 3) has span 5, and
    // remainders 0 to 4 give -2 to 2.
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
        // Braces fix the draw order as x, y, z; rejected points use up draws too.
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

bool ParseSeed(std::string_view text, uint64_t& seed) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    uint64_t value = 0;
    // Twenty digits can still exceed 64 bits, which from_chars reports as an error; seed then
    // stays unchanged.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    seed = value;
    return true;
}

}  // namespace Random

}  // namespace skirmish
