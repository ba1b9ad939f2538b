/*
 * Lists the row's fields for reflection, under their own names.
 */
#include "GameMetaSystem/CharacterAttribute.h"

namespace skirmish {

SKIRMISH_FIELDS(CharacterAttribute, UpgradeLevel, Health, Damage, Speed, AttackRange, AttackDelay, CoinsPrice, GemsPrice)

}  // namespace skirmish
