/*
 * Registers the unit's event component and lists its four events as fields.
 */
#include "units/NPCEvents.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCEvents, OnStartSearching, OnStartAttacking, OnRecieveDamage, OnDead)
SKIRMISH_REGISTER_COMPONENT(NPCEvents);

}  // namespace skirmish
