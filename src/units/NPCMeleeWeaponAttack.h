#pragma once
// The trigger on a melee unit's weapon. A blow arms it; the first enemy unit
// it touches takes the blow's damage and the trigger disarms itself.

#include <cstdint>

#include "platform/Component.h"

namespace skirmish {

class Collider;

class NPCMeleeWeaponAttack : public Behaviour {
public:
    int32_t EnemyLayer = 12;  // 12: a layer no unit lives on
    float Damage = 0;
    int32_t SourceID = 0;  // ID of the unit whose blow armed the trigger, for the battle statistics
    Ref<Collider> Col;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

    SKIRMISH_COMPONENT(NPCMeleeWeaponAttack, Behaviour)
};

}  // namespace skirmish
