/*
 * Lists the row's fields for reflection, in their declared order.
 */
#include "GameMetaSystem/MetaInfo.h"

namespace skirmish {

SKIRMISH_FIELDS(MetaInfo, CharacterID, Army, Name, Type, Upgrades, Health, Damage, Speed, Range, AttackDelay, Coins, Gems)

}  // namespace skirmish
