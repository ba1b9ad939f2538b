/*
 * Registers the rigid mesh component, which adds no fields to Renderer's.
 */
#include "platform/rendering/MeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(MeshRenderer)
SKIRMISH_REGISTER_COMPONENT(MeshRenderer);

}  // namespace skirmish
