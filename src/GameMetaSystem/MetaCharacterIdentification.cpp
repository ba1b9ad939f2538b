/*
 * Lists the row's fields for reflection, in the order they are declared.
 */
#include "GameMetaSystem/MetaCharacterIdentification.h"

namespace skirmish {

SKIRMISH_FIELDS(MetaCharacterIdentification, CharacterID, Name, Type, Upgrades, Health, Damage, Speed, Range,
                AttackDelay, Coins, Gems)

}  // namespace skirmish
