// The air behaviours of NPCBehaviour (take-off, landing, air search, chase
// and attack), the two retreats that only aircraft use, the hand-over of a
// plane whose carrier sank, the dragon's damage rule and the aircraft death.

#include "battle/NPCManager.h"
#include "platform/ObjectPool.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "units/DeathMovement.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCStateManager.h"
#include "units/NPCWeapon.h"

namespace skirmish {

namespace {

constexpr float TickStep = 0.1f;
// A plane counts as over its landing point once both signed differences
// (landing point minus plane, in x and in z) fall below this.
constexpr float LandingTolerance = 0.2f;
constexpr float DragonHitEffectSeconds = 1.0f;
constexpr Vector3 DeathThrowImpulse{0, 5, -5};
constexpr Vector3 DeathThrowSpin{5, 0, 5};
// As long as the dismantled aircraft's lingering components.
constexpr float kAircraftRemainsLingerSeconds = 2.0f;

}  // namespace

// Repeats the climb order every tick until the counter reaches moveUpTime. The counter is cleared
// on the way out so that a later take-off gets its full climb.
void NPCBehaviour::Fly() {
    moveUptime += TickStep;
    NPC_Mover->MoveSpeed = speed;
    NPC_Mover->StartMovement(TargetAI_T.get(), false, true, false);
    NPC_BehaviourType->InAir = true;
    if (moveUptime >= NPC_BehaviourType->moveUpTime) {
        moveUptime = 0;
        NPC_State->ChangeNPCState(NPCStates::Idle);
    }
}

// Names no next state, so the descent order is repeated until something else changes the state.
void NPCBehaviour::FlyDown() {
    NPC_Mover->StartMovement(TargetAI_T.get(), false, false, true);
    NPC_BehaviourType->InAir = false;
}

// Attackers are dropped on every run. While no target is found the state stays Search, so the next
// tick looks again.
void NPCBehaviour::SearchAir() {
    NPC_Events->OnStartSearching.Invoke();
    ClearAttackerList();
    if (!TargetAI_B) {
        NPC_Anim->UpdateAnimator(NPC_Anim->IdleState);
        // Unlike a ground unit, an aircraft without a target keeps its course.
        if (!LookForTarget()) return;
    }
    // The movement order has to be given here, because ChaseAir and StrafeAir only adjust speed
    // and animation and rely on an order already running.
    NPC_Mover->StartMovement(TargetAI_T.get(), true, false, false);
    NPC_State->ChangeNPCState(NPCStates::Chase);
}

void NPCBehaviour::ChaseAir() {
    updateTargetBool = true;
    if (!TargetAI_B) {
        NPC_Mover->StopMovement();
        NPC_State->ChangeNPCState(NPCStates::Search);
        return;
    }
    // Both sides are squared: with the default StrafeRange of 50 the chase ends at about 7.07
    // units.
    if (DistanceToTarget() > StrafeRange) {
        // Both retreats set RotateSpeed to rotatespeed for this type, so the chase puts the attack
        // rate back.
        if (NPC_BehaviourType->Type == NPCTypes::AirWithContinueFire)
            NPC_Mover->RotateSpeed = NPC_BehaviourType->AttackRotateSpeed;
        NPC_Mover->MoveSpeed = speed;
        NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
        return;
    }
    NPC_State->ChangeNPCState(NPCStates::Strafe);
}

void NPCBehaviour::AttackAir() {
    if (!TargetAI_T) {
        NPC_Mover->StopMovement();
        NPC_State->ChangeNPCState(NPCStates::Search);
        return;
    }
    NPC_Events->OnStartAttacking.Invoke();
    // Lets the target refresh routine end during the attack; ChaseAir sets the flag again.
    updateTargetBool = false;
    if (DistanceToTarget() > AttackRange) {
        NPC_Mover->StartMovement(TargetAI_T.get(), true, false, false);
        NPC_State->ChangeNPCState(NPCStates::Chase);
        return;
    }
    // The call also turns the plane, so an early return still brings it round. AttackTime keeps
    // its value meanwhile instead of starting over.
    if (LookAtTarget() <= AttackerAngle) return;
    if (!TargetAI_B) {
        NPC_Mover->StopMovement();
        NPC_State->ChangeNPCState(NPCStates::Search);
        return;
    }
    AttackTime += TickStep;
    // With the default AttackDelay of 2 this holds once AttackTime passes 1.7, so the animation
    // leads the shot by about three ticks, with a new draw on each.
    if (AttackTime / AttackDelay > 0.85f) SwitchToRandomAttackAnimation();
    if (AttackTime < AttackDelay) return;
    AttackTime = 0;
    NPC_Weapon->FireWeapon();
    PlayClip();
    // Every shot is followed by a break-away: to a marker ahead, or home to the carrier.
    NPC_State->ChangeNPCState(NPCStates::Retreat);
}

// Covers the band between StrafeRange and AttackRange. When both are equal, as by default, it
// passes straight on to Attack unless the target has moved out of range again.
void NPCBehaviour::StrafeAir() {
    if (!TargetAI_B) {
        NPC_Mover->StopMovement();
        NPC_State->ChangeNPCState(NPCStates::Search);
        return;
    }
    if (DistanceToTarget() > AttackRange) {
        NPC_Mover->MoveSpeed = strafespeed;
        NPC_Anim->UpdateAnimator(NPC_Anim->StrafeState);
        return;
    }
    NPC_State->ChangeNPCState(NPCStates::Attack);
}

void NPCBehaviour::RetreatForward() {
    RefreshAttackersList();
    NPCAttackers.clear();
    NPCAttackers.shrink_to_fit();
    CurrentAttackers = 0;
    NPCBehaviourType& type = *NPC_BehaviourType;
    type.cooldown += TickStep;
    // An empty RetreatPoint marks the first tick of a retreat, so the marker and the movement
    // order are set up once while the cooldown runs on every tick.
    if (!type.RetreatPoint) {
        CreateRetreatPoint(Vector3{0, 0, type.RetreatPointOffset});
        // The marker is created as a child of the plane; left attached, it would move along with
        // the plane and could never be reached.
        if (Transform* marker = type.RetreatPoint.get()) marker->SetParent(nullptr, true);
        NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
        NPC_Mover->StartMovement(type.RetreatPoint.get(), true, false, false);
        if (type.Type == NPCTypes::AirWithContinueFire) NPC_Mover->RotateSpeed = type.rotatespeed;
    }
    FinishRetreatAfterCoolDown();
}

// Ends by arrival, not by cooldown, and renews the movement order every tick. Without a landing
// point no arrival can be measured and the state stays Retreat.
void NPCBehaviour::RetreatForwardGoesDown() {
    RefreshAttackersList();
    NPCAttackers.clear();
    NPCAttackers.shrink_to_fit();
    CurrentAttackers = 0;
    NPCBehaviourType& type = *NPC_BehaviourType;
    NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
    NPC_Mover->StartMovement(type.LandingPoint.get(), true, false, false);
    if (type.Type == NPCTypes::AirWithContinueFire) NPC_Mover->RotateSpeed = type.rotatespeed;
    Transform* landing = type.LandingPoint.get();
    if (!landing) return;
    Vector3 plane = transform().position();
    // With the landing point at x 10, z 10, a plane at x 9.9, z 30 has arrived (0.1 and -20),
    // while one at x 9, z 30 has not (1 in x).
    Vector3 home = landing->position();
    // Signed on purpose: a plane beyond its landing point in x and z counts as arrived.
    if (home.x - plane.x < LandingTolerance && home.z - plane.z < LandingTolerance)
        NPC_State->ChangeNPCState(NPCStates::FlyDown);
}

// Tier is set before the restart so that the new run starts with StayInAir. The old routines are
// stopped first, or they would go on beside those of StartBattle.
void NPCBehaviour::ChangeRetreatType() {
    NPC_BehaviourType->Tier = AirForceTier::StayInAir;
    NPCStateManager* stateMachine = NPC_State.get();
    if (!stateMachine) return;
    stateMachine->StopAllRoutines();
    stateMachine->StartBattle();
}

// Listeners are told before Health changes. From 100, a hit of 30 leaves 70, while a hit of 100
// sets exactly 0 and goes to Dead without showing a hit effect.
void NPCBehaviour::ReceiveDamageDragon(float DamageAmount) {
    NPC_Events->OnRecieveDamage.Invoke();
    if (Health <= 0) {
        NPC_State->ChangeNPCState(NPCStates::Dead);
        return;
    }
    if (Health - DamageAmount <= 0) {
        Health = 0;
        NPC_State->ChangeNPCState(NPCStates::Dead);
        return;
    }
    NPCBehaviourType& type = *NPC_BehaviourType;
    if (GameObject* effectPoint = type.EffectPoint.get()) {
        ShowBloodEffect();
        GameObject* dragonEffect = type.DragonHitEffectParticle.get();
        if (type.Type == NPCTypes::AirWithStaticFire && dragonEffect && world()) {
            ObjectPool& pool = world()->Module<PoolManager>().Pool("Projectiles");
            Transform& effect =
                pool.Spawn(*dragonEffect, effectPoint->transform().position(), Quaternion::identity());
            pool.Despawn(effect, DragonHitEffectSeconds);
        }
    }
    Health -= DamageAmount;
}

void NPCBehaviour::DeadAir() {
    NPC_Events->OnDead.Invoke();
    LeaveTargetAttackerList();
    NPCBehaviourType& type = *NPC_BehaviourType;
    if (GameObject* thrown = type.ChildThrowing.get()) {
        // It leaves from its drawn pose and goes on moving as drawn, whether anything draws or not.
        if (Animator* animator = GetComponent<Animator>()) animator->HandOver(thrown->transform());
        thrown->transform().SetParent(nullptr, true);
        Rigidbody& body = thrown->AddComponent<Rigidbody>();
        body.AddForce(DeathThrowImpulse, ForceMode::Impulse);
        if (type.ApplyTorqueOnDead) body.AddTorque(DeathThrowSpin, ForceMode::Impulse);
        // It has no collider and would fall for ever: it goes like other remains.
        thrown->AddComponent<DeathMovement>();
    }
    // The hull stays where the aircraft died, out of the physics and the animation.
    DeathMovement::LeaveSimulation(gameObject(), kAircraftRemainsLingerSeconds);
    SpawnDeathParticle();
    if (NPCManager* manager = NPCManager::Instance()) {
        manager->RemoveFromNPCList(Team, this, Self.get());
        CreditDeath(*manager);
        manager->EndBattle(this);
    }
    NPC_Mover->MoverDead();
    NPC_State->NPCDeadAirPlaneDragon(NPC_State.get(), this, NPC_Mover.get(), NPC_Anim.get(), NPC_Weapon.get(),
                                     NPC_BehaviourType.get(), NPC_Events.get());
}

}  // namespace skirmish
