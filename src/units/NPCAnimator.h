#pragma once
// A unit's animation switcher: turns a state name asked for by a behaviour
// into a change of the unit's animation controller.

#include <string>

#include "platform/Component.h"

namespace skirmish {

class Animator;

class NPCAnimator : public Behaviour {
public:
    std::string IdleState = "Idle";
    std::string ChaseState = "Chase";
    std::string StrafeState = "Walk";
    std::string AttackState = "Attack";
    std::string AttackState1 = "Attack2";
    std::string DamageState = "Damage";
    std::string DeathState = "Death";
    Ref<Animator> Anim;  // may be absent: then every request is ignored

    void Init();
    void UpdateAnimator(const std::string& CurrentState);
    void ChangeSpeed(float speed);
    // The state playing on the base layer; empty without a controller.
    std::string CurrentStateName() const;

    SKIRMISH_COMPONENT(NPCAnimator, Behaviour)
};

}  // namespace skirmish
