#pragma once
// The statistics of one character at one upgrade level: one row of the catalogue.

#include <cstdint>

#include "GameMetaSystem/GameMetaEnums.h"

namespace skirmish {

struct CharacterAttribute {
    UpgradeLevels UpgradeLevel = UpgradeLevels::LevelOne;
    float Health = 0;
    float Damage = 0;
    float Speed = 0;        // world units per second
    float AttackRange = 0;  // a SQUARED distance: units compare it with distanceSq
    float AttackDelay = 0;  // seconds between two attacks
    int32_t CoinsPrice = 0; // placing one unit in a battle budget
    int32_t GemsPrice = 0;  // upgrading to this level; never charged for LevelOne

    SKIRMISH_RECORD(CharacterAttribute)
};

}  // namespace skirmish
