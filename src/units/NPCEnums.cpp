/*
 * Lists the roster entry's two fields for reflection, with NPCBehaviour fully defined.
 */
#include "units/NPCEnums.h"

#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCs, AI, AITransform)

}  // namespace skirmish
