/*
 * Lists the catalogue record's fields for reflection, including its vector of statistics rows.
 */
#include "GameMetaSystem/GameMetaData.h"

namespace skirmish {

SKIRMISH_FIELDS(GameMetaData, CharacterName, Army, CharacterType, PurchaseType, RequiredRank, IconA, IconB, Prefab, TeamA,
                TeamB, CharacterAttributes)

}  // namespace skirmish
