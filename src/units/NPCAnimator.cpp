/*
 * Passes state requests from a unit's behaviour on to the Animator found among its children. Init
 * must run first unless Anim is already assigned, since the other methods do nothing without it.
 */
#include "units/NPCAnimator.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/animation/Animator.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCAnimator, IdleState, ChaseState, StrafeState, AttackState, AttackState1, DamageState, DeathState,
                Anim)
SKIRMISH_REGISTER_COMPONENT(NPCAnimator, SKIRMISH_METHOD(NPCAnimator, UpdateAnimator),
                            SKIRMISH_METHOD(NPCAnimator, ChangeSpeed));

void NPCAnimator::Init() { Anim = GetComponentInChildren<Animator>(); }

// Behaviours repeat the same request at every step, so a state that is already playing is left
// alone. With "Chase" playing, another "Chase" does nothing, while "Attack" is played directly.
void NPCAnimator::UpdateAnimator(const std::string& CurrentState) {
    Animator* animator = Anim.get();
    if (!animator) return;
    // The literal names, not DamageState and DeathState: a renamed death state
    // is switched to directly instead of through the trigger.
    if (CurrentState == "Damage") animator->SetTrigger("Damage");
    else if (CurrentState == "Death") animator->SetTrigger("Death");
    else if (animator->CurrentStateName() != CurrentState) animator->Play(CurrentState);
}

void NPCAnimator::ChangeSpeed(float speed) {
    if (Anim) Anim->speed = speed;
}

std::string NPCAnimator::CurrentStateName() const { return Anim ? std::string(Anim->CurrentStateName()) : std::string(); }

}  // namespace skirmish
