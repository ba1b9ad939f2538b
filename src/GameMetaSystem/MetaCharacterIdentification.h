#pragma once
// An older row layout of the character table (no army, whole-number health and
// damage). Kept so tables in that layout can still be read with CsvControll.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

namespace skirmish {

struct MetaCharacterIdentification {
    int32_t CharacterID = 0;
    std::string Name;
    std::string Type;
    int32_t Upgrades = 0;
    int32_t Health = 0;
    int32_t Damage = 0;
    float Speed = 0;
    float Range = 0;
    float AttackDelay = 0;
    int32_t Coins = 0;
    int32_t Gems = 0;

    SKIRMISH_RECORD(MetaCharacterIdentification)
};

}  // namespace skirmish
