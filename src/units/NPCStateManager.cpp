/*
 * Drives a unit from set-up to death by polling State. Start caches the behaviour, sets the team
 * layer and initializes the behaviour; StartBattle needs that cached reference and picks one loop
 * by the unit's kind. Each loop calls the operation matching State, then waits, so a state chosen
 * during one tick is acted on in the next. NPCDead clears IsAlive, lets a ship release its planes,
 * schedules components for removal and stops the routines. The air loops share State, IsAlive and
 * NPC_Main with this code.
 */
#include "units/NPCStateManager.h"

#include "battle/NPCManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Layers.h"
#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCWeapon.h"
#include "units/PlaneParking.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCStateManager, State, UpdateDelay, NPCUpdateDelay, IsAlive, NPC_Main)
SKIRMISH_REGISTER_COMPONENT(NPCStateManager, SKIRMISH_METHOD(NPCStateManager, StartBattle));

namespace {
// Seconds the animation and the configuration outlive a dead unit's other
// parts, so the death animation can play out.
constexpr float kLingerSeconds = 2;
}  // namespace

void NPCStateManager::Start() { InitializeNPC(); }

void NPCStateManager::InitializeNPC() {
    NPC_Main = GetComponent<NPCBehaviour>();
    NPCUpdateDelay = WaitForSeconds{UpdateDelay};
    // The layer is set first, so it is already in place when the behaviour initializes itself.
    NPCAttributes();
    if (NPC_Main) NPC_Main->InitializeNPCBehaviour();
}

void NPCStateManager::NPCAttributes() {
    if (!NPC_Main) return;
    // Melee weapons and projectiles recognise an enemy by comparing the touched object's layer, so
    // a wrong layer here makes the unit immune to them. Child objects keep their own layers.
    gameObject().layer = NPCManager::IsPlayerNPC(NPC_Main->Team) ? Layers::TeamA : Layers::TeamB;
}

// A call before InitializeNPC has found the behaviour does nothing, and no loop starts later on
// its own.
void NPCStateManager::StartBattle() {
    if (!NPC_Main) return;
    StartNPC();
    if (NPC_Main->boxCol) NPC_Main->boxCol->SetEnabled(false);
    NPC_Main->ChangeIsKinematic();
}

// Sets the first state before starting the loop, so the first tick already runs the right
// operation. Without a behaviour type it returns early and the unit gets no loop.
void NPCStateManager::StartNPC() {
    NPCBehaviourType* kind = NPC_Main ? NPC_Main->GetBehaviouType() : nullptr;
    if (!kind) return;
    switch (kind->Type) {
        case NPCTypes::Melee:
            ChangeNPCState(NPCStates::Idle);
            // Giants share the melee loop; only their animation speed differs.
            if (kind->Era == NPCEra::Giant)
                if (NPCAnimator* animator = NPC_Main->GetAnimator()) animator->ChangeSpeed(kind->GiantAnimationSpeed);
            StartRoutine(FSMMelee());
            break;
        case NPCTypes::Ranged:
            ChangeNPCState(NPCStates::Idle);
            StartRoutine(FSMRanged());
            break;
        case NPCTypes::Cavalry:
            ChangeNPCState(NPCStates::Idle);
            StartRoutine(FSMCavalry());
            break;
        case NPCTypes::AirWithContinueFire:
            // An aircraft already in the air (its ship sank) carries on from where it is.
            if (!kind->InAir) ChangeNPCState(NPCStates::FlyUp);
            // The tier decides how the aircraft retreats: FSMAir keeps flying forward, while
            // FSMAirFlyAndDown descends and also serves FlyDown. A tier matching neither branch
            // starts no loop.
            if (kind->Tier == AirForceTier::StayInAir) StartRoutine(FSMAir());
            else if (kind->Tier == AirForceTier::PatrolingAttack) StartRoutine(FSMAirFlyAndDown());
            break;
        case NPCTypes::AirWithStaticFire:
            ChangeNPCState(NPCStates::FlyUp);
            StartRoutine(FSMAirWithStaticFire());
            break;
        case NPCTypes::Cars:
            ChangeNPCState(NPCStates::Idle);
            StartRoutine(FSMCars());
            break;
        case NPCTypes::Ships: {
            ChangeNPCState(NPCStates::Idle);
            // The list is built afresh and replaces the old one, so a repeated start adds no
            // duplicates. A parking spot without a plane yields an empty entry, which CheckShip
            // skips. Ships then fight with the ranged loop.
            std::vector<Ref<NPCBehaviour>> parked;
            for (PlaneParking* parking : GetComponentsInChildren<PlaneParking>())
                parked.emplace_back(parking->PlaneToParkBehaviour);
            NPC_Main->PlaneStoppingPoint = std::move(parked);
            StartRoutine(FSMRanged());
            break;
        }
    }
}

void NPCStateManager::ChangeNPCState(NPCStates CurrentState) { State = CurrentState; }

// ---- the ground loops ----------------------------------------------------------------
// One tick: stop once the unit has died, run the operation of the current
// state (none for the states a loop does not serve), wait UpdateDelay.

Routine NPCStateManager::FSMMelee() {
    // Both conditions are tested again after every wait, because the unit may have died or lost
    // its behaviour meanwhile.
    while (IsAlive && NPC_Main) {
        NPCBehaviour& unit = *NPC_Main;
        switch (State) {
            case NPCStates::Idle: unit.Idle(); break;
            case NPCStates::Search: unit.Search(); break;
            case NPCStates::Chase: unit.Chase(); break;
            case NPCStates::Strafe: unit.Strafe(); break;
            case NPCStates::Attack: unit.Attack(); break;
            case NPCStates::Dead: unit.Dead(); break;
            default: break;
        }
        // The wait begins after the operation returns. With UpdateDelay at 0.2 the unit therefore
        // acts at most about five times per second.
        co_await NPCUpdateDelay;
    }
}

// Differs from the melee loop only in the attack operation.
Routine NPCStateManager::FSMRanged() {
    while (IsAlive && NPC_Main) {
        NPCBehaviour& unit = *NPC_Main;
        switch (State) {
            case NPCStates::Idle: unit.Idle(); break;
            case NPCStates::Search: unit.Search(); break;
            case NPCStates::Chase: unit.Chase(); break;
            case NPCStates::Strafe: unit.Strafe(); break;
            case NPCStates::Attack: unit.AttackRanged(); break;
            case NPCStates::Dead: unit.Dead(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

// Strafe is not served here: a rider put in that state idles through its ticks until something
// else changes State.
Routine NPCStateManager::FSMCavalry() {
    while (IsAlive && NPC_Main) {
        NPCBehaviour& unit = *NPC_Main;
        switch (State) {
            case NPCStates::Idle: unit.Idle(); break;
            case NPCStates::Search: unit.Search(); break;
            case NPCStates::Chase: unit.ChaseCavalry(); break;
            case NPCStates::Attack: unit.AttackCavalry(); break;
            case NPCStates::Dead: unit.Dead(); break;
            case NPCStates::Retreat: unit.RetreatForwardCavalry(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

Routine NPCStateManager::FSMCars() {
    while (IsAlive && NPC_Main) {
        NPCBehaviour& unit = *NPC_Main;
        switch (State) {
            case NPCStates::Idle: unit.Idle(); break;
            case NPCStates::Search: unit.Search(); break;
            case NPCStates::Chase: unit.ChaseCars(); break;
            case NPCStates::Attack: unit.AttackCars(); break;
            case NPCStates::Dead: unit.Dead(); break;
            // Cars back away, whereas cavalry retreats by riding forward.
            case NPCStates::Retreat: unit.RetreatBackward(); break;
            default: break;
        }
        co_await NPCUpdateDelay;
    }
}

// ---- dismantling ------------------------------------------------------------------------

void NPCStateManager::NPCDead(NPCStateManager* StateManager, NPCBehaviour* Behaviour, NPCMovement* Mover,
                              NPCAnimator* Anim, NPCWeapon* Weapon, NPCBehaviourType* behaviourType,
                              NPCEvents* npcevent) {
    // Cleared first, so code that checks IsAlive during the rest of the sequence already sees a
    // dead unit.
    IsAlive = false;
    // Placed before the removals because CheckShip reaches the unit's type and its parked planes
    // through NPC_Main.
    CheckShip();
    // Components removed at frame end stay usable until then, so this sequence completes.
    if (Behaviour) Destroy(*Behaviour);
    if (Mover) Destroy(*Mover);
    if (Anim) Destroy(*Anim, kLingerSeconds);
    if (Weapon) Destroy(*Weapon);
    if (behaviourType) Destroy(*behaviourType, kLingerSeconds);
    if (npcevent) Destroy(*npcevent);
    // Ends a loop that is still waiting, instead of leaving it to notice IsAlive at its next tick.
    StopAllRoutines();
    if (StateManager) Destroy(*StateManager, kLingerSeconds);
    // Once the capsule is gone, explosion queries and weapon triggers no longer find the body
    // through it.
    if (auto* capsule = GetComponent<CapsuleCollider>()) Destroy(*capsule);
    gameObject().name += "(DEAD)";
}

}  // namespace skirmish
