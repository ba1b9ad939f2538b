#pragma once
// The catalogue's own enumerations. `CharacterTypes` is the catalogue class of
// a character, not the unit kind `NPCTypes`: the orders differ on purpose.

#include <cstdint>

#include "platform/Reflection.h"

namespace skirmish {

enum class CharacterTypes : int32_t { Ranged = 0, Melee = 1, Cavalry = 2, Heavy = 3, Special = 4, Epic = 5 };
SKIRMISH_ENUM(CharacterTypes, Ranged, Melee, Cavalry, Heavy, Special, Epic)

enum class UpgradeLevels : int32_t { LevelOne = 0, LevelTwo = 1, LevelThree = 2, LevelFour = 3 };
SKIRMISH_ENUM(UpgradeLevels, LevelOne, LevelTwo, LevelThree, LevelFour)

enum class PurchaseTypes : int32_t { None = 0, Coins = 1, Gems = 2, Both = 3 };
SKIRMISH_ENUM(PurchaseTypes, None, Coins, Gems, Both)

enum class PlayerRanks : int32_t {
    None = 0,
    One = 1,
    Two = 2,
    Three = 3,
    Four = 4,
    Five = 5,
    Six = 6,
    Seven = 7,
    Eight = 8,
    Nine = 9,
    Ten = 10
};
SKIRMISH_ENUM(PlayerRanks, None, One, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten)

}  // namespace skirmish
