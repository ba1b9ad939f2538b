#pragma once
// One row of the character table: a character at one upgrade level. The field
// names are the table's column names.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

namespace skirmish {

struct MetaInfo {
    int32_t CharacterID = 0;  // counted from 1; the catalogue position is CharacterID - 1
    std::string Army;
    std::string Name;
    std::string Type;
    int32_t Upgrades = 0;  // 1..4
    float Health = 0;
    float Damage = 0;
    float Speed = 0;
    float Range = 0;
    float AttackDelay = 0;
    int32_t Coins = 0;
    int32_t Gems = 0;

    SKIRMISH_RECORD(MetaInfo)
};

}  // namespace skirmish
