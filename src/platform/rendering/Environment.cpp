#include "platform/rendering/Environment.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(Environment, skyZenithColor, skyHorizonColor, skyGradientSharpness, sunSizeDegrees, sunGlow,
                ambientSkyColor, ambientGroundColor, fog, fogColor, fogStartDistance, fogEndDistance)
SKIRMISH_REGISTER_COMPONENT(Environment);

float Environment::FogAmount(float distance) const {
    if (!fog) return 0;
    float span = fogEndDistance - fogStartDistance;
    if (span <= 0) return distance >= fogEndDistance ? 1.0f : 0.0f;
    float t = std::clamp((distance - fogStartDistance) / span, 0.0f, 1.0f);
    // Smooth at both ends, so the fog has no visible front line.
    return t * t * (3 - 2 * t);
}

}  // namespace skirmish
