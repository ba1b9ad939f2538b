/*
 * Lists the light's settings for reflection and registers the component type.
 */
#include "platform/rendering/Light.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(Light, lightType, color, intensity, shadows, range, spotAngle)
SKIRMISH_REGISTER_COMPONENT(Light);

}  // namespace skirmish
