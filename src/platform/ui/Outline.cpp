/*
 * Lists the outline's two fields and registers its component type.
 */
#include "platform/ui/Outline.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(Outline, effectColor, effectDistance)
SKIRMISH_REGISTER_COMPONENT(Outline);

}  // namespace skirmish
