#pragma once
// One entry of the player's upgrade list: a character id (its catalogue
// position) and the character's current upgrade id (0 = LevelOne).

#include <cstdint>

#include "platform/Reflection.h"

namespace skirmish {

struct CharacterIdentification {
    int32_t CharacterID = 0;
    int32_t UpgradeID = 0;

    CharacterIdentification() = default;  // for lists read from files
    CharacterIdentification(int32_t CharID, int32_t upgradeID) : CharacterID(CharID), UpgradeID(upgradeID) {}
    bool operator==(const CharacterIdentification&) const = default;

    SKIRMISH_RECORD(CharacterIdentification)
};

}  // namespace skirmish
