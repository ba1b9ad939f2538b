#pragma once
// The component that drives a unit: it performs the unit's set-up when it
// starts, and when the battle starts it runs the state-machine loop of the
// unit's kind as a timed routine. Every tick calls the NPCBehaviour operation
// of the current state and then waits UpdateDelay seconds; the operations
// choose the next state. It also dismantles a dead unit.

#include "platform/Component.h"
#include "platform/Routine.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCBehaviour;
class NPCMovement;
class NPCAnimator;
class NPCWeapon;
class NPCBehaviourType;
class NPCEvents;

class NPCStateManager : public Behaviour {
public:
    NPCStates State = NPCStates::Idle;
    float UpdateDelay = 0;  // seconds between two ticks

private:
    // Made once at start-up; a later change of UpdateDelay leaves a running unit alone.
    WaitForSeconds NPCUpdateDelay;

public:
    bool IsAlive = true;  // a loop ends at its next tick once it is false

private:
    Ref<NPCBehaviour> NPC_Main;

public:
    void Start() override;

    void InitializeNPC();
    void NPCAttributes();
    void StartBattle();
    void StartNPC();
    void ChangeNPCState(NPCStates CurrentState);

    // ---- the seven loops ----
    Routine FSMMelee();
    Routine FSMRanged();
    Routine FSMCavalry();
    Routine FSMCars();
    Routine FSMAir();
    Routine FSMAirFlyAndDown();
    Routine FSMAirWithStaticFire();

    // ---- dismantling a dead unit ----
    void NPCDead(NPCStateManager* StateManager, NPCBehaviour* Behaviour, NPCMovement* Mover, NPCAnimator* Anim,
                 NPCWeapon* Weapon, NPCBehaviourType* behaviourType, NPCEvents* npcevent);
    void NPCDeadAirPlaneDragon(NPCStateManager* StateManager, NPCBehaviour* Behaviour, NPCMovement* Mover,
                               NPCAnimator* Anim, NPCWeapon* Weapon, NPCBehaviourType* behaviourType,
                               NPCEvents* npcevent);
    void CheckShip();

    SKIRMISH_COMPONENT(NPCStateManager, Behaviour)
};

}  // namespace skirmish
