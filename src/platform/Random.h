#pragma once
// The game's uniform random generator. Seedable, so headless runs repeat
// exactly; the mapping from bits to ranges is our own, so results do not
// depend on the standard library's distributions.

#include <cstdint>
#include <string_view>
#include <random>

#include "platform/Math.h"

namespace skirmish {

namespace Random {
void InitState(uint64_t seed);
// A seed as typed: decimal digits only, 0 to 18446744073709551615. False for
// anything else (a sign, a number too large, trailing text), so "-1" or an
// over-long number never wraps round to some other seed.
bool ParseSeed(std::string_view text, uint64_t& seed);
// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
// Float in [0, 1].
float value();
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
uint64_t NextBits();
}  // namespace Random

}  // namespace skirmish
