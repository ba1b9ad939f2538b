/*
 * Registers the cell's occupied flag and placed object as component fields.
 */
#include "battle/CellInfo.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(CellInfo, IsOccupied, SpawnObj)
SKIRMISH_REGISTER_COMPONENT(CellInfo);

}  // namespace skirmish
