// The three air loops of NPCStateManager, the dismantling of a dead aircraft
// and the release of a sinking ship's planes.

#include "platform/World.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCStateManager.h"
#include "units/NPCWeapon.h"

namespace skirmish {

namespace {
// Independent of the constant used for ground units: changing one leaves the other at 2 seconds.
constexpr float LingeringComponentSeconds = 2.0f;
}

// Search, chase, attack and death use the air operations. FlyDown is not served, so an aircraft in
// that state only waits out its ticks.
Routine NPCStateManager::FSMAir() {
    while (IsAlive) {
        // Looked up again on every tick, since the behaviour may have been removed during the
        // wait; the loop then ends for good.
        NPCBehaviour* unit = NPC_Main.get();
        if (!unit) co_return;
        switch (State) {
            case NPCStates::Idle: unit->Idle(); break;
            case NPCStates::Search: unit->SearchAir(); break;
            case NPCStates::Chase: unit->ChaseAir(); break;
            case NPCStates::Strafe: unit->Strafe(); break;
            case NPCStates::Attack: unit->AttackAir(); break;
            case NPCStates::Dead: unit->DeadAir(); break;
            case NPCStates::Retreat: unit->RetreatForward(); break;
            case NPCStates::FlyUp: unit->Fly(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

// Matches FSMAir except for two states: Retreat takes the descending variant, and FlyDown has an
// operation of its own.
Routine NPCStateManager::FSMAirFlyAndDown() {
    while (IsAlive) {
        NPCBehaviour* unit = NPC_Main.get();
        if (!unit) co_return;
        switch (State) {
            case NPCStates::Idle: unit->Idle(); break;
            case NPCStates::Search: unit->SearchAir(); break;
            case NPCStates::Chase: unit->ChaseAir(); break;
            case NPCStates::Strafe: unit->Strafe(); break;
            case NPCStates::Attack: unit->AttackAir(); break;
            case NPCStates::Dead: unit->DeadAir(); break;
            case NPCStates::Retreat: unit->RetreatForwardGoesDown(); break;
            case NPCStates::FlyUp: unit->Fly(); break;
            case NPCStates::FlyDown: unit->FlyDown(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

// Once airborne, this kind searches, chases and attacks with the same operations as a ranged
// ground unit; only FlyUp and Dead are specific to aircraft. Retreat and FlyDown do nothing here.
Routine NPCStateManager::FSMAirWithStaticFire() {
    while (IsAlive) {
        NPCBehaviour* unit = NPC_Main.get();
        if (!unit) co_return;
        switch (State) {
            case NPCStates::Idle: unit->Idle(); break;
            case NPCStates::Search: unit->Search(); break;
            case NPCStates::Chase: unit->Chase(); break;
            case NPCStates::Strafe: unit->Strafe(); break;
            case NPCStates::Attack: unit->AttackRanged(); break;
            case NPCStates::Dead: unit->DeadAir(); break;
            case NPCStates::FlyUp: unit->Fly(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

// Follows the order of NPCDead with two differences: it skips CheckShip, which acts only for
// ships, and it also removes the rigid body. A null argument just skips that component.
void NPCStateManager::NPCDeadAirPlaneDragon(NPCStateManager* StateManager, NPCBehaviour* Behaviour,
                                            NPCMovement* Mover, NPCAnimator* Anim, NPCWeapon* Weapon,
                                            NPCBehaviourType* behaviourType, NPCEvents* npcevent) {
    IsAlive = false;
    if (Behaviour) Destroy(*Behaviour);
    if (Mover) Destroy(*Mover);
    if (Anim) Destroy(*Anim, LingeringComponentSeconds);
    if (Weapon) Destroy(*Weapon);
    if (behaviourType) Destroy(*behaviourType, LingeringComponentSeconds);
    if (npcevent) Destroy(*npcevent);
    // Without its body the aircraft's remains stay where it died; its thrown part falls.
    if (Rigidbody* body = GetComponent<Rigidbody>()) Destroy(*body);
    // Cancels a loop suspended in its wait, so no further operation runs on the dismantled
    // aircraft.
    StopAllRoutines();
    if (StateManager) Destroy(*StateManager, LingeringComponentSeconds);
    if (CapsuleCollider* capsule = GetComponent<CapsuleCollider>()) Destroy(*capsule);
    gameObject().name += "(DEAD)";
}

// Called for every unit that dies through NPCDead, and returns at once unless the unit is a ship.
// The planes come from the list StartNPC filled. With three entries, one empty, one holding a dead
// plane and one a living plane, only the last gets ChangeRetreatType.
void NPCStateManager::CheckShip() {
    NPCBehaviour* unit = NPC_Main.get();
    NPCBehaviourType* type = unit ? unit->GetBehaviouType() : nullptr;
    if (!type || type->Type != NPCTypes::Ships) return;
    for (const Ref<NPCBehaviour>& plane : unit->PlaneStoppingPoint) {
        NPCStateManager* planeState = plane ? plane->GetStateMachine() : nullptr;
        // A plane shot down before its ship sank must not be given a new retreat, hence the
        // IsAlive test.
        if (planeState && planeState->IsAlive) plane->ChangeRetreatType();
    }
}

}  // namespace skirmish
