#pragma once
// A unit's data and everything it does in a battle: its one-time set-up, the
// behaviour of each state (idle, search, chase, strafe, attack, retreat, the
// air behaviours), the shared measures (squared distance, facing value), the
// attacker bookkeeping, damage and death. Its state machine (NPCStateManager)
// calls one behaviour per tick; the behaviours name the next state.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/rendering/Material.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCStateManager;
class NPCAnimator;
class NPCMovement;
class NPCWeapon;
class NPCEvents;
class NPCBehaviourType;
class AudioSource;
struct AudioClip;
class HUDMarker;
class SkinnedMeshRenderer;
class MeshRenderer;
class Rigidbody;
class BoxCollider;
class NPCManager;

// A unit's `CurrentAttackers`, kept in a cell of a shared store instead of
// inside the unit: the target search reads the counts of nearly every enemy
// at every search, and side by side they share cache lines where the units
// themselves lie scattered in memory. It reads and writes like the number it
// holds, so every write (code, tests, data files, clones) lands in the one
// cell the search reads and no copy can go stale.
class AttackerCount {
public:
    AttackerCount(int32_t value = 0);  // NOLINT: stands in for a plain number
    AttackerCount(const AttackerCount& other) : AttackerCount(static_cast<int32_t>(other)) {}
    AttackerCount& operator=(const AttackerCount& other) { return *this = static_cast<int32_t>(other); }
    AttackerCount& operator=(int32_t value) {
        *cell_ = value;
        return *this;
    }
    ~AttackerCount();
    operator int32_t() const { return *cell_; }  // NOLINT: read as the number
    AttackerCount& operator++() {
        ++*cell_;
        return *this;
    }
    // Where the count lives for as long as this object does.
    const int32_t* Cell() const { return cell_; }

private:
    int32_t* cell_;
};

template <>
struct ValueTraits<AttackerCount> {
    static void Read(AttackerCount& v, const Json& j, LoadContext& ctx) {
        int32_t value = 0;
        ValueTraits<int32_t>::Read(value, j, ctx);
        v = value;
    }
    static Json Write(const AttackerCount& v) { return static_cast<int32_t>(v); }
    static void Remap(AttackerCount&, const RemapTable&) {}
};

class NPCBehaviour : public Behaviour {
public:
    bool IsForMainMenu = false;  // showcase unit of the main menu: keeps its target when idle
    int32_t ID = 0;
    ArmyType Army = ArmyType::Knights;
    NPCTeams Team = NPCTeams::TeamA;
    AssetRef<AudioClip> Clip;  // played once at every blow or shot, if set
    int32_t CharacterId = 0;
    int32_t UpgradeId = 0;
    float Health = 100;
    float Damage = 100;
    float AttackRange = 50;  // compared with the squared distance
    float StrafeRange = 50;  // compared with the squared distance
    AttackerCount CurrentAttackers = 0;
    float AttackerAngle = 0.5f;  // smallest facing value (dot product) that allows a strike
    float AttackDelay = 2;       // in attack-tick counter units (+0.1 per tick)
    std::vector<NPCs> NPCAttackers;
    float IdleTime = 0.5f;
    float AttackTime = 0;
    float distanceToTarget = 0;  // squared
    float angleToTarget = 0;     // facing value
    float lookAtSpeed = 200;
    Ref<Transform> TargetAI_T;
    Ref<NPCBehaviour> TargetAI_B;

private:
    Ref<NPCStateManager> NPC_State;
    Ref<NPCAnimator> NPC_Anim;
    Ref<NPCMovement> NPC_Mover;
    Ref<NPCWeapon> NPC_Weapon;
    Ref<NPCEvents> NPC_Events;
    Ref<NPCBehaviourType> NPC_BehaviourType;

public:
    float SearchDelay = 0;  // seconds between two runs of the target refresh routine

private:
    bool updateTargetBool = true;  // keeps the target refresh routine alive
    bool pauseRoutine = false;

public:
    std::vector<Ref<GameObject>> Levels;  // one model per upgrade level, named "0" ... "3"
    std::vector<Ref<NPCBehaviour>> PlaneStoppingPoint;  // ships: the aircraft parked on board

private:
    Vector3 directionToTarget;
    Ref<Transform> Self;
    Ref<AudioSource> Source;
    float speed = 0;
    float strafespeed = 0;
    Ref<HUDMarker> HUD;
    float retreatdelay = 0;
    float retreatdelaycounter = 0;
    std::vector<Ref<SkinnedMeshRenderer>> skin_mesh;
    std::vector<Ref<MeshRenderer>> mesh_renderer;
    float moveUptime = 0;
    float moveDowntime = 0;
    Ref<Rigidbody> rb;

public:
    Ref<BoxCollider> boxCol;  // placement collider, switched off when the battle starts

private:
    // FirstWeapon's last answer and the components version it holds for (a copy asks anew).
    struct WeaponLookup {
        uint64_t componentsVersion = 0;
        const NPCWeapon* weapon = nullptr;
        WeaponLookup() = default;
        WeaponLookup(const WeaponLookup&) {}
        WeaponLookup& operator=(const WeaponLookup&) { return *this; }
    };
    mutable WeaponLookup weaponLookup_;

    // The last yaw of a rotation and heading of a direction the turn worked out,
    // each with the exact bits it was worked out from. Both are the same for the
    // same bits, and a unit that already faces its target, or stands with it in
    // a frame without a physics step, asks them again with the very same bits.
    struct TurnInputs {
        uint32_t rotationBits[4] = {};
        float yaw = 0;
        bool yawKnown = false;
        uint32_t directionBits[3] = {};
        float heading = 0;
        bool headingKnown = false;
        float YawOf(Quaternion rotation);
        float HeadingOf(Vector3 direction);
    };
    TurnInputs turnInputs_;

public:
    // ---- set-up ----
    void InitializeNPCBehaviour();
    void LevelInstantiate();
    // Team material from the character being placed.
    void ChangeMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                        const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed);
    // Team material from catalogue record `num`.
    void ChangeMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                        const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed, int32_t num);
    void SwapingMeshForUpgrade();
    void DeleteExtraUpgradeMesh();
    void RotationAccordingToTeamType();
    void ChangeLookAtTargetAccordingToObjectAndAssigning(GameObject* NewLookAtObject);
    void ChangeIsKinematic();
    NPCBehaviourType* GetBehaviouType() const;
    NPCStateManager* GetStateMachine() const;
    NPCMovement* GetNPCMovement() const;
    // For walks over every unit that ask a few turns ahead (hints; nothing is read):
    // the line holding the unit's link to its mover, then the mover itself.
    void PrefetchMoverLink() const { __builtin_prefetch(&NPC_Mover); }
    void PrefetchMover() const;
    // The line holding the unit's link to its own transform, which every turn reads.
    void PrefetchTurn() const { __builtin_prefetch(&Self); }
    NPCAnimator* GetAnimator() const;
    // GetComponent<NPCWeapon>(), asked by the target search at every search: the
    // answer is kept while the object's components stay as they are.
    const NPCWeapon* FirstWeapon() const;
    void RemoveNPC();

    // ---- ground behaviours ----
    void Idle();
    void Search();
    void Chase();
    void ChaseCavalry();
    void ChaseCars();
    void Strafe();
    void Attack();
    void AttackRanged();
    void AttackCavalry();
    void AttackCars();
    void RetreatForward();
    void RetreatForwardCavalry();
    void RetreatBackward();
    void RetreatForwardGoesDown();

    // ---- air behaviours ----
    void Fly();
    void FlyDown();
    void SearchAir();
    void ChaseAir();
    void AttackAir();
    void StrafeAir();

    // ---- shared operations ----
    // Turns the unit's yaw towards `target` by the fraction frame time x LookSpeed (capped at 1).
    void LookAtCustom(float LookSpeed, Transform* target);
    // LookAtCustom from the unit's mover, which has just read the position and
    // rotation of `moverSelf`, its object's transform: when that is the unit's
    // Self, the turn starts from them instead of reading them again.
    void LookAtCustomFrom(float LookSpeed, Transform& target, Transform& moverSelf, Vector3 selfPosition,
                          Quaternion selfRotation);
    void FilterKamikaze();
    void ChangeRetreatType();
    void AssignAttacker(Transform* Attacker_Transform, NPCBehaviour* Attacker_Behaviour);
    void RemoveAttacker(NPCBehaviour* Attacker);
    void ClearAttackerList();

    // ---- damage and death ----
    void ReceiveDamage(float DamageAmount);
    // The damage rule for a hit by the unit with ID `DamageSourceID` (0: none
    // known), which the battle statistics credit with the health it took.
    void ReceiveDamageFrom(float DamageAmount, int32_t DamageSourceID);
    void ReceiveDamageDragon(float DamageAmount);
    void ReceiveDamageGiant(float DamageAmount);
    void DeactiveMesh(const std::vector<Ref<MeshRenderer>>& mesh_render,
                      const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed);
    void Dead();
    void DeadAir();

private:
    bool LookForTarget();
    Routine UpdateTarget(float delaytime);
    float DistanceToTarget();
    float LookAtTarget();
    void RefreshAttackersList();
    void DecreaseAttacker();

    // The unit's own position object (its Self once set up).
    Transform& SelfTransform() const;
    // ChangeNPCState on the unit's state machine.
    void ChangeState(NPCStates next);
    // Chase, ChaseCavalry and ChaseCars: run on at chase speed until the
    // squared distance is within `rangeSq`, then hand over to `stateInRange`.
    void ChaseWithin(float rangeSq, NPCStates stateInRange);
    // Steps 1-5 shared by the attack behaviours; true when the unit holds a
    // live target in range and faces it closely enough to count and strike.
    bool ReadyToStrike();
    // Team material for rigid meshes without "_Edit" and skinned meshes with it.
    void PaintTeamMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                           const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed,
                           const AssetRef<Material>& teamAMaterial, const AssetRef<Material>& teamBMaterial);
    // Yaw-only turn shared by LookAtTarget and LookAtCustom.
    void TurnTowards(Transform& target, float rate);
    // The same turn of `self` (the unit's own position object) along `toTarget`,
    // the target's position less the unit's; true if the unit turned.
    bool TurnAlong(Transform& self, Vector3 toTarget, float rate);
    // The same, from `rotation`, the rotation `self` holds now.
    bool TurnAlong(Transform& self, Vector3 toTarget, float rate, Quaternion rotation);
    // Draws 1 or 2 and plays AttackState1 for 2, AttackState for 1.
    void SwitchToRandomAttackAnimation();
    void PlayClip();
    // Clones the battle manager's retreat marker as a child of the unit at
    // the unit's local position moved by `localOffset` (the point taken in the
    // unit's own frame).
    void CreateRetreatPoint(Vector3 localOffset);
    // The timed end of RetreatForward, RetreatForwardCavalry and RetreatBackward.
    void FinishRetreatAfterCoolDown();
    void ShowDeathByAnimation();
    void ShowDeathByRagdoll();
    void ShowDeathByThrowingChild();
    void ShowDeathByReplacingObject();
    // The effect shown where the unit dies, if the template has one.
    void SpawnDeathParticle();
    // The dying unit leaves its target's attacker list.
    void LeaveTargetAttackerList();
    // The blood effect at EffectPoint for half a second, when the template has both.
    void ShowBloodEffect();
    // Tells the battle statistics, if the world keeps them, what a hit took.
    void CreditHit(int32_t DamageSourceID, float healthLost, bool killing) const;
    // Tells the battle statistics that the unit has left its roster.
    void CreditDeath(const NPCManager& manager) const;

    SKIRMISH_COMPONENT(NPCBehaviour, Behaviour)
};

}  // namespace skirmish
