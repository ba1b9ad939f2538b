/*
 * Registers the animated mesh component, which adds no fields to Renderer's.
 */
#include "platform/rendering/SkinnedMeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(SkinnedMeshRenderer)
SKIRMISH_REGISTER_COMPONENT(SkinnedMeshRenderer);

}  // namespace skirmish
