/*
 * Lists the two id fields for reflection, in declaration order.
 */
#include "progress/CharacterIdentification.h"

namespace skirmish {

SKIRMISH_FIELDS(CharacterIdentification, CharacterID, UpgradeID)

}  // namespace skirmish
