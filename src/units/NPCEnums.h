#pragma once
// The enumerations every battle component shares, and the roster entry.

#include <cstdint>

#include "platform/Reflection.h"
#include "platform/Transform.h"

namespace skirmish {

enum class NPCStates : int32_t { Idle = 0, Search = 1, Chase = 2, Strafe = 3, Attack = 4, Dead = 5, Retreat = 6, FlyUp = 7, FlyDown = 8 };
SKIRMISH_ENUM(NPCStates, Idle, Search, Chase, Strafe, Attack, Dead, Retreat, FlyUp, FlyDown)

enum class NPCTypes : int32_t {
    Melee = 0,
    Ranged = 1,
    Cavalry = 2,
    AirWithContinueFire = 3,
    AirWithStaticFire = 4,
    Cars = 5,
    Ships = 6
};
SKIRMISH_ENUM(NPCTypes, Melee, Ranged, Cavalry, AirWithContinueFire, AirWithStaticFire, Cars, Ships)

enum class ArmyType : int32_t { Knights = 0, Orcs = 1, Skeletons = 2, Goblins = 3, Barbarian = 4, HighElves = 5 };
SKIRMISH_ENUM(ArmyType, Knights, Orcs, Skeletons, Goblins, Barbarian, HighElves)

enum class DeadType : int32_t { ByAnimation = 0, ByRagdoll = 1, ByThrowingChild = 2, ByReplacingObject = 3 };
SKIRMISH_ENUM(DeadType, ByAnimation, ByRagdoll, ByThrowingChild, ByReplacingObject)

enum class NPCEra : int32_t { None = 0, Giant = 1, Kamikaze = 2 };
SKIRMISH_ENUM(NPCEra, None, Giant, Kamikaze)

enum class AirForceTier : int32_t { None = 0, PatrolingAttack = 1, StayInAir = 2 };
SKIRMISH_ENUM(AirForceTier, None, PatrolingAttack, StayInAir)

enum class NPCTeams : int32_t { TeamA = 0, TeamB = 1 };
SKIRMISH_ENUM(NPCTeams, TeamA, TeamB)

enum class NPCWeapons : int32_t { MELEE = 0, PROJECTILE = 1, SEQUENCIAL = 2 };
SKIRMISH_ENUM(NPCWeapons, MELEE, PROJECTILE, SEQUENCIAL)

class NPCBehaviour;

// A roster or attacker-list entry: a unit's behaviour and its position object.
struct NPCs {
    Ref<NPCBehaviour> AI;
    Ref<Transform> AITransform;

    NPCs() = default;
    // A template so that users of the roster need not see NPCBehaviour's definition.
    template <typename Behaviour>
    NPCs(Behaviour* ai, Transform* t) : AI(ai), AITransform(t) {}

    SKIRMISH_RECORD(NPCs)
};

}  // namespace skirmish
