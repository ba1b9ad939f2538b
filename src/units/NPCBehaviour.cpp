/*
 * Holds one fighting unit's statistics, target and attackers, and the actions of its states.
 * InitializeNPCBehaviour gathers the components, joins the team roster, paints the team colours
 * and starts the target routine. The ground actions and retreats read TargetAI_T and TargetAI_B,
 * steer NPC_Mover and ask NPC_State for the next state. Damage comes in through ReceiveDamageFrom,
 * which requests the Dead state when health runs out; Dead shows the death, leaves the roster and
 * lets the manager test for the end of the battle.
 */
#include "units/NPCBehaviour.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <memory>

#include "GameMetaSystem/GameMeta.h"
#include "battle/BattleStatistics.h"
#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/hud/HUDMarker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rendering/MeshRenderer.h"
#include "platform/rendering/SkinnedMeshRenderer.h"
#include "units/DeathMovement.h"
#include "units/DestroyObject.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCStateManager.h"
#include "units/NPCWeapon.h"

namespace skirmish {

namespace {

// The cells of every unit's attacker count, handed out from blocks that never
// move (a cell's address holds for the life of its count), lowest address
// first, so units made one after another get neighbouring cells.
class AttackerCountCells {
public:
    // A new block's 1024 cells are pushed in reverse, so pop_back hands out index 0 first, then 1,
    // 2 and so on. A cell given back lies on top of the stack and is the next one taken. It still
    // holds its old number, which the AttackerCount constructor overwrites.
    int32_t* Take() {
        if (free_.empty()) {
            blocks_.push_back(std::make_unique<int32_t[]>(kBlock));
            for (size_t i = kBlock; i-- > 0;) free_.push_back(&blocks_.back()[i]);
        }
        int32_t* cell = free_.back();
        free_.pop_back();
        return cell;
    }
    void Give(int32_t* cell) { free_.push_back(cell); }

private:
    static constexpr size_t kBlock = 1024;
    // One set of blocks serves all units and has no lock, so counts must not be made or destroyed
    // on two threads at once.
    std::vector<std::unique_ptr<int32_t[]>> blocks_;
    std::vector<int32_t*> free_;
};

AttackerCountCells& Cells() {
    // Never destroyed: units held by statics (benchmarks) may go after every other static.
    static AttackerCountCells* cells = new AttackerCountCells;
    return *cells;
}

}  // namespace

// Borrows a cell for the lifetime of the count. A pointer to the cell must not outlive the count,
// since the destructor gives the cell back and the next unit made may take it.
AttackerCount::AttackerCount(int32_t value) : cell_(Cells().Take()) { *cell_ = value; }
AttackerCount::~AttackerCount() { Cells().Give(cell_); }

SKIRMISH_FIELDS(NPCBehaviour, IsForMainMenu, ID, Army, Team, Clip, CharacterId, UpgradeId, Health, Damage, AttackRange,
                StrafeRange, CurrentAttackers, AttackerAngle, AttackDelay, NPCAttackers, IdleTime, AttackTime,
                distanceToTarget, angleToTarget, lookAtSpeed, TargetAI_T, TargetAI_B, NPC_State, NPC_Anim, NPC_Mover,
                NPC_Weapon, NPC_Events, NPC_BehaviourType, SearchDelay, updateTargetBool, pauseRoutine, Levels,
                PlaneStoppingPoint, directionToTarget, Self, Source, speed, strafespeed, HUD, retreatdelay,
                retreatdelaycounter, skin_mesh, mesh_renderer, moveUptime, moveDowntime, rb, boxCol)
SKIRMISH_REGISTER_COMPONENT(NPCBehaviour,
                            SKIRMISH_METHOD(NPCBehaviour, ReceiveDamage),
                            SKIRMISH_METHOD(NPCBehaviour, ReceiveDamageDragon),
                            SKIRMISH_METHOD(NPCBehaviour, ReceiveDamageGiant),
                            SKIRMISH_METHOD(NPCBehaviour, RemoveNPC),
                            SKIRMISH_METHOD(NPCBehaviour, ChangeIsKinematic),
                            SKIRMISH_METHOD(NPCBehaviour, FilterKamikaze),
                            SKIRMISH_METHOD(NPCBehaviour, ChangeRetreatType),
                            SKIRMISH_METHOD(NPCBehaviour, ClearAttackerList));

namespace {

// Dead units' components that others may still read linger this long (as the state machine's do).
constexpr float kRemainsLingerSeconds = 2;

// The yaw of `rotation` in degrees, [0, 360): the y of its Euler angles
// (rotation = yaw * pitch * roll), without computing pitch and roll.
float YawDegrees(Quaternion rotation) {
    // Normalised first, because the formulas below hold for unit quaternions.
    const Quaternion q = rotation.normalized();
    const float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    // The usual yaw comes from the x and z of the forward vector. With the pitch near 90 degrees
    // up or down both are close to zero, so the other branch reads the yaw from the right vector
    // and takes the roll as zero.
    const float yaw = std::fabs(sinPitch) >= 0.99999f
                          ? std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z))
                          : std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    // atan2 gives -180 to 180 degrees; a yaw of -90 becomes 270 here.
    return Mathf::Repeat360(yaw * Mathf::Rad2Deg);
}

// The yaw that looks along `direction`, as the Euler yaw of a look rotation
// towards it; straight up, straight down or nowhere falls back to that rotation.
float HeadingDegrees(Vector3 direction) {
    const float flatSq = direction.x * direction.x + direction.z * direction.z;
    // True for directions within about 0.57 degrees of vertical, where the flat part is at most a
    // hundredth of the length. Writing the test as a negated "greater than" sends a zero vector
    // and NaN to the fallback too.
    if (!(flatSq > 1e-4f * direction.sqrMagnitude()))
        return Quaternion::LookRotation(direction, Vector3::up()).eulerAngles().y;
    // x comes first because yaw is measured from +z towards +x: (1, 0, 0) gives 90, and (-1, 0, 1)
    // gives -45, which wraps to 315.
    return Mathf::Repeat360(std::atan2(direction.x, direction.z) * Mathf::Rad2Deg);
}

// AngleAxis(degrees, up) without normalising the axis: up normalised is up
// itself, bit for bit, and the products with its zeros are kept (a negative
// sine makes them -0).
Quaternion YawTurn(float degrees) {
    // A quaternion stores the sine and cosine of half the angle: a turn of 90 degrees gives about
    // 0.707 for both y and w.
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {0.0f * s, 1.0f * s, 0.0f * s, std::cos(half)};
}


// The tick counters of the behaviours grow by this much per counting tick,
// whatever the tick length.
constexpr float kTickStep = 0.1f;
// The idle counter's limit.
constexpr float kIdleLimit = 0.5f;
// A ranged strike (and a car's attack animation) starts once the attack counter
// has passed this share of AttackDelay.
constexpr float kRangedFireShare = 0.85f;
constexpr float kBloodEffectSeconds = 0.5f;
const char* const kEffectPool = "Projectiles";

// The upgrade level a model part stands for; false for a name that is not a
// decimal number, which stands for no level at all.
bool UpgradeLevelOf(const std::string& name, int32_t& level) {
    // The number must fill the whole name: "2" is level 2, while "2_old" stops early and an empty
    // name fails. `level` may have been written even when the result is false, so callers test the
    // result first.
    const char* first = name.data();
    const char* last = first + name.size();
    auto [end, error] = std::from_chars(first, last, level);
    return error == std::errc() && end == last && first != last;
}

// A model whose name is not a number counts as another level too. With upgradeId 1 the model "1"
// stays, while "0" and "Body" are hidden and later destroyed.
bool IsOtherUpgradeModel(const GameObject& model, int32_t upgradeId) {
    int32_t level = 0;
    return !UpgradeLevelOf(model.name, level) || level != upgradeId;
}

bool MaterialNameHasEdit(const Renderer& renderer) {
    AssetRef<Material> current = renderer.material();
    return current && current->name.find("_Edit") != std::string::npos;
}

template <typename T>
std::vector<Ref<T>> ActiveComponentsOf(const GameObject& root) {
    std::vector<Ref<T>> refs;
    for (T* found : root.GetComponentsInChildren<T>()) refs.emplace_back(found);
    return refs;
}

}  // namespace

// ---- set-up ------------------------------------------------------------------------

void NPCBehaviour::InitializeNPCBehaviour() {
    skin_mesh.clear();
    mesh_renderer.clear();
    SwapingMeshForUpgrade();

    HUD = GetComponent<HUDMarker>();
    NPC_State = GetComponent<NPCStateManager>();
    NPC_Anim = GetComponent<NPCAnimator>();
    NPC_Mover = GetComponent<NPCMovement>();
    NPC_Weapon = GetComponent<NPCWeapon>();
    if (NPC_Weapon) NPC_Weapon->Init(this);
    if (NPC_Anim) NPC_Anim->Init();
    if (NPC_Mover) NPC_Mover->Init();

    ID = gameObject().GetInstanceID();
    NPC_Events = GetComponent<NPCEvents>();
    NPC_BehaviourType = GetComponent<NPCBehaviourType>();
    // Sets Self and joins the roster. It has to come before HUD->SetTarget below, which is given
    // Self.
    ChangeLookAtTargetAccordingToObjectAndAssigning(&gameObject());
    DeleteExtraUpgradeMesh();
    RotationAccordingToTeamType();
    Source = GetComponent<AudioSource>();
    boxCol = GetComponent<BoxCollider>();

    // The other levels' models were hidden above, so only this level's parts are collected.
    skin_mesh = ActiveComponentsOf<SkinnedMeshRenderer>(gameObject());
    mesh_renderer = ActiveComponentsOf<MeshRenderer>(gameObject());

    GameManager& game = GameManager::Instance();
    // A unit being placed takes the materials of the selection in MetaOfPlayer; a team B unit
    // outside the sandbox is painted from its own CharacterId.
    if (game.isPlacing) ChangeMaterial(mesh_renderer, skin_mesh);
    if (!game.Sandbox && Team == NPCTeams::TeamB) {
        ChangeMaterial(mesh_renderer, skin_mesh, CharacterId);
        LevelInstantiate();
    }

    // Read after the catalogue statistics, so a campaign enemy runs at its catalogue speed.
    const float moveSpeed = NPC_Mover ? NPC_Mover->MoveSpeed : 0.0f;
    const bool melee = NPC_BehaviourType && NPC_BehaviourType->Type == NPCTypes::Melee;
    // The melee bonus goes into the running speed alone: a MoveSpeed of 4 gives a melee unit speed
    // 7 but strafespeed 2. Both are kept apart from MoveSpeed, which Chase and Strafe overwrite
    // with one or the other.
    speed = moveSpeed + (melee ? 3.0f : 0.0f);
    strafespeed = moveSpeed * 0.5f;
    retreatdelay = AttackDelay + 2;

    if (HUD) {
        HUD->SetTarget(Self.get());
        HUD->SetUpgradeNumber(UpgradeId);
    }
    // Started at the end, since the routine's search uses Self and the roster entry made above.
    StartRoutine(UpdateTarget(SearchDelay));
}

void NPCBehaviour::LevelInstantiate() {
    // Tests the mode and team itself, and the main-menu flag besides, so a call for another kind
    // of unit changes nothing.
    if (IsForMainMenu || GameManager::Instance().Sandbox || Team != NPCTeams::TeamB) return;
    std::shared_ptr<CharacterMeta> meta = GameMeta::GetCharacterMeta(CharacterId, UpgradeId);
    // A character or level the catalogue does not have leaves the template's statistics.
    if (!meta || !meta->CharacterAttributes) return;
    const CharacterAttribute& row = *meta->CharacterAttributes;
    Health = row.Health;
    Damage = row.Damage;
    if (NPC_Mover) NPC_Mover->MoveSpeed = row.Speed;
    AttackRange = row.AttackRange;
    AttackDelay = row.AttackDelay;
}

void NPCBehaviour::ChangeMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                                  const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed) {
    const std::shared_ptr<CharacterMeta>& placing = GameManager::Instance().MetaOfPlayer;
    // With no character selected the meshes keep the materials they have.
    if (!placing) return;
    PaintTeamMaterial(mesh_render, skin_meshed, placing->TeamA, placing->TeamB);
}

// Takes the materials from the catalogue entry `num` instead of the current selection. Ragdolls
// and replacements are painted this way at death, when the selection may be a different character.
// An index outside the catalogue, or an empty entry, paints nothing.
void NPCBehaviour::ChangeMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                                  const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed, int32_t num) {
    const auto& catalogue = GameMeta::GetMetaList();
    if (num < 0 || static_cast<size_t>(num) >= catalogue.size() || !catalogue[num]) return;
    PaintTeamMaterial(mesh_render, skin_meshed, catalogue[num]->TeamA, catalogue[num]->TeamB);
}

void NPCBehaviour::PaintTeamMaterial(const std::vector<Ref<MeshRenderer>>& mesh_render,
                                     const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed,
                                     const AssetRef<Material>& teamAMaterial,
                                     const AssetRef<Material>& teamBMaterial) {
    // Any other team returns before the loops, so the pointer is set whenever it is dereferenced.
    const AssetRef<Material>* teamMaterial = nullptr;
    if (Team == NPCTeams::TeamA) teamMaterial = &teamAMaterial;
    else if (Team == NPCTeams::TeamB) teamMaterial = &teamBMaterial;
    else return;

    // Rigid meshes mark the materials that must stay with "_Edit"; skinned
    // bodies mark their team-coloured material with it.
    for (const Ref<MeshRenderer>& mesh : mesh_render)
        if (mesh && !MaterialNameHasEdit(*mesh)) mesh->SetMaterial(*teamMaterial);
    // The test is the reverse of the one for rigid meshes. Once a skinned mesh wears a material
    // without the mark, later calls pass it by, so a team material must carry the mark itself if
    // the body is to be repainted.
    for (const Ref<SkinnedMeshRenderer>& mesh : skin_meshed)
        if (mesh && MaterialNameHasEdit(*mesh)) mesh->SetMaterial(*teamMaterial);
}

// Hiding comes before destroying because a destroyed object can live on until the frame ends, and
// its renderers would still be collected.
void NPCBehaviour::SwapingMeshForUpgrade() {
    for (const Ref<GameObject>& model : Levels)
        if (model && IsOtherUpgradeModel(*model, UpgradeId)) model->SetActive(false);
}

void NPCBehaviour::DeleteExtraUpgradeMesh() {
    for (const Ref<GameObject>& model : Levels)
        if (model && IsOtherUpgradeModel(*model, UpgradeId)) Destroy(*model);
}

// Team A faces along +z and team B along -z; a unit of neither team keeps the rotation it has.
void NPCBehaviour::RotationAccordingToTeamType() {
    if (Team == NPCTeams::TeamA) transform().SetRotation(Quaternion::Euler(0, 0, 0));
    else if (Team == NPCTeams::TeamB) transform().SetRotation(Quaternion::Euler(0, 180, 0));
}

void NPCBehaviour::ChangeLookAtTargetAccordingToObjectAndAssigning(GameObject* NewLookAtObject) {
    if (!NewLookAtObject) return;
    // RemoveNPC and Dead pass this same Self when they take the unit off the roster, so setting
    // Self anywhere else would make joining and leaving disagree.
    Self = &NewLookAtObject->transform();
    if (NPCManager* manager = NPCManager::Instance()) manager->AddToNPCList(Team, this, Self.get());
}

void NPCBehaviour::ChangeIsKinematic() {
    if (NPC_Mover) NPC_Mover->ChangeRigidBodyProperty();
}

NPCBehaviourType* NPCBehaviour::GetBehaviouType() const { return NPC_BehaviourType.get(); }
NPCStateManager* NPCBehaviour::GetStateMachine() const { return NPC_State.get(); }
NPCMovement* NPCBehaviour::GetNPCMovement() const { return NPC_Mover.get(); }
void NPCBehaviour::PrefetchMover() const {
    NPC_Mover.PrefetchLiveness();
    NPCMovement::PrefetchFields(NPC_Mover.storedPointer());
}
NPCAnimator* NPCBehaviour::GetAnimator() const { return NPC_Anim.get(); }

const NPCWeapon* NPCBehaviour::FirstWeapon() const {
    // Versions start above 0 (the object's transform is its first component), so a fresh lookup always asks.
    const uint64_t version = gameObject().componentsVersion();
    // The result is kept until the component version changes. A null result is kept as well, so a
    // unit without a weapon is not searched again at each call.
    if (weaponLookup_.componentsVersion != version) {
        weaponLookup_.weapon = GetComponent<NPCWeapon>();
        weaponLookup_.componentsVersion = version;
    }
    return weaponLookup_.weapon;
}

// Takes the unit away without a death effect, a statistics entry or a battle-end check, all of
// which belong to Dead.
void NPCBehaviour::RemoveNPC() {
    if (NPCManager* manager = NPCManager::Instance()) manager->RemoveFromNPCList(Team, this, Self.get());
    Destroy(gameObject());
}

// ---- ground behaviours ----------------------------------------------------------------

void NPCBehaviour::Idle() {
    // In the main menu the target is kept, because there a unit with a target goes from Idle
    // straight to Attack without searching.
    if (!IsForMainMenu) {
        TargetAI_T.reset();
        TargetAI_B.reset();
    }
    if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->IdleState);
    ChangeState(NPCStates::Idle);

    // Counts calls, not seconds: five steps of 0.1 reach the limit of 0.5, so the unit leaves Idle
    // on the fifth call.
    IdleTime += kTickStep;
    if (IdleTime >= kIdleLimit) {
        IdleTime = 0;
        if (!IsForMainMenu) ChangeState(NPCStates::Search);
        else ChangeState(TargetAI_B ? NPCStates::Attack : NPCStates::Idle);
    }
}

void NPCBehaviour::Search() {
    if (NPC_Events) NPC_Events->OnStartSearching.Invoke();
    ClearAttackerList();

    // A unit that still has a target behaviour skips the search and goes on to chase it. A failed
    // search stops the mover and falls back to Idle, whose counter leads to the next attempt.
    if (!TargetAI_B) {
        if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->IdleState);
        if (!LookForTarget()) {
            if (NPC_Mover) NPC_Mover->StopMovement();
            ChangeState(NPCStates::Idle);
            return;
        }
    }
    if (NPC_Mover) NPC_Mover->StartMovement(TargetAI_T.get(), true, false, false);
    ChangeState(NPCStates::Chase);
}

void NPCBehaviour::Chase() {
    // The loop condition of UpdateTarget: while it is true, a running routine goes on choosing the
    // nearest target during the chase.
    updateTargetBool = true;
    pauseRoutine = true;
    ChaseWithin(StrafeRange, NPCStates::Strafe);
}

void NPCBehaviour::ChaseCavalry() {
    updateTargetBool = true;
    pauseRoutine = true;
    ChaseWithin(AttackRange, NPCStates::Attack);
}

void NPCBehaviour::ChaseCars() { ChaseWithin(AttackRange, NPCStates::Attack); }

// The range is a squared distance, as DistanceToTarget returns one: a value of 100 means ten world
// units. The three chases differ in the range and next state they pass in, and ChaseCars also
// leaves the routine flags alone.
void NPCBehaviour::ChaseWithin(float rangeSq, NPCStates stateInRange) {
    if (!TargetAI_B) {
        if (NPC_Mover) NPC_Mover->StopMovement();
        ChangeState(NPCStates::Search);
        return;
    }
    // The mover keeps running at the position object the search gave it; no re-aim here.
    if (DistanceToTarget() > rangeSq) {
        // Set again at each tick because Strafe lowers MoveSpeed to strafespeed, and the unit may
        // return to the chase from there through Search or Attack.
        if (NPC_Mover) NPC_Mover->MoveSpeed = speed;
        if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
        return;
    }
    ChangeState(stateInRange);
}

void NPCBehaviour::Strafe() {
    if (!TargetAI_B) {
        if (NPC_Mover) NPC_Mover->StopMovement();
        ChangeState(NPCStates::Search);
        return;
    }
    // The slow last stretch of the approach. With StrafeRange 100 and AttackRange 25 the unit runs
    // until it is ten units away, walks until it is five away, then stops and attacks.
    if (DistanceToTarget() > AttackRange) {
        if (NPC_Mover) {
            NPC_Mover->MoveSpeed = strafespeed;
            NPC_Mover->StartMovement(TargetAI_T.get(), true, false, false);
        }
        if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->StrafeState);
        return;
    }
    if (NPC_Mover) NPC_Mover->StopMovement();
    ChangeState(NPCStates::Attack);
}

// The test shared by all four attack actions: true when the target exists, is in range and is
// faced closely enough. On false the state may already have been changed, so a caller has to
// return at once without touching its counters.
bool NPCBehaviour::ReadyToStrike() {
    if (!TargetAI_T) {
        if (NPC_Mover) NPC_Mover->StopMovement();
        ChangeState(NPCStates::Search);
        return false;
    }
    if (NPC_Events) NPC_Events->OnStartAttacking.Invoke();
    // Ends the loop in UpdateTarget, which would otherwise drop the target and pick another in the
    // middle of a fight.
    updateTargetBool = false;
    pauseRoutine = false;

    if (DistanceToTarget() > AttackRange) {
        if (NPC_Mover) NPC_Mover->StartMovement(TargetAI_T.get(), true, false, false);
        ChangeState(NPCStates::Chase);
        return false;
    }
    // Not facing closely enough: the unit turns a little more at every tick.
    if (LookAtTarget() <= AttackerAngle) return false;
    // A live transform does not prove a live opponent: an object can keep its transform after its
    // NPCBehaviour is gone, so the behaviour is tested separately.
    if (!TargetAI_B) {
        if (NPC_Mover) NPC_Mover->StopMovement();
        ChangeState(NPCStates::Search);
        return false;
    }
    return true;
}

void NPCBehaviour::Attack() {
    if (!ReadyToStrike()) return;
    // Grows by 0.1 for each tick on which the unit is ready to strike, so an AttackDelay of 1.5
    // takes about fifteen such ticks. Ticks spent turning or out of range add nothing, but the
    // count reached so far is kept.
    AttackTime += kTickStep;
    if (AttackTime < AttackDelay) return;

    const int pick = Random::Range(1, 3);
    // A swing already under way is not cut off by a new one.
    if (NPC_Anim) {
        const std::string playing = NPC_Anim->CurrentStateName();
        if (playing != NPC_Anim->AttackState && playing != NPC_Anim->AttackState1)
            NPC_Anim->UpdateAnimator(pick == 2 ? NPC_Anim->AttackState1 : NPC_Anim->AttackState);
    }
    AttackTime = 0;
    if (NPC_Weapon) NPC_Weapon->FireWeapon();
    PlayClip();
}

void NPCBehaviour::AttackRanged() {
    if (!ReadyToStrike()) return;
    AttackTime += kTickStep;
    // With an AttackDelay of 2 the shot comes once the counter passes 1.7, where Attack would wait
    // for 2. The counter restarts at the shot, so the whole firing cycle is shorter, not just the
    // first wait.
    if (AttackTime / AttackDelay <= kRangedFireShare) return;

    SwitchToRandomAttackAnimation();
    AttackTime = 0;
    if (NPC_Weapon) NPC_Weapon->FireWeapon();
    // Comes after the shot, because for a Kamikaze unit this call requests the Dead state.
    FilterKamikaze();
    PlayClip();
}

// One blow per pass: after firing, the unit goes to Retreat and comes back through Search when the
// cool-down has run out. The marker is made when none is left from before, so passes do not pile
// up markers.
void NPCBehaviour::AttackCavalry() {
    if (!ReadyToStrike()) return;
    AttackTime += kTickStep;
    if (AttackTime < AttackDelay) return;

    AttackTime = 0;
    if (NPC_Weapon) NPC_Weapon->FireWeapon();
    PlayClip();
    // The marker rides along with the unit until the retreat detaches it.
    if (NPC_BehaviourType && !NPC_BehaviourType->RetreatPoint)
        CreateRetreatPoint(Vector3(NPC_BehaviourType->RetreatPointOffset, 0, 0));
    ChangeState(NPCStates::Retreat);
}

void NPCBehaviour::AttackCars() {
    if (!ReadyToStrike()) return;
    AttackTime += kTickStep;
    // Two counters run side by side. With AttackDelay 1, retreatdelay is 3, so a car fires about
    // three times, ten ticks apart, before it backs away. Neither counter is reset when the target
    // slips out of range.
    retreatdelaycounter += kTickStep;
    if (AttackTime / AttackDelay > kRangedFireShare) SwitchToRandomAttackAnimation();
    if (AttackTime >= AttackDelay) {
        AttackTime = 0;
        if (NPC_Weapon) NPC_Weapon->FireWeapon();
        PlayClip();
    }
    if (retreatdelaycounter >= retreatdelay) {
        retreatdelaycounter = 0;
        ChangeState(NPCStates::Retreat);
    }
}

void NPCBehaviour::FilterKamikaze() {
    if (NPC_BehaviourType && NPC_BehaviourType->Era == NPCEra::Kamikaze) ChangeState(NPCStates::Dead);
}

// ---- retreats ------------------------------------------------------------------------

void NPCBehaviour::RetreatForwardCavalry() {
    // Matters here for the target it clears: with TargetAI_B empty, the Search after the retreat
    // looks for a new opponent instead of resuming the old one. The attackers it prunes are
    // dropped by the next call in any case.
    RefreshAttackersList();
    ClearAttackerList();
    if (!NPC_BehaviourType) return;
    NPC_BehaviourType->cooldown += kTickStep;
    // Once detached, the marker stays where it is. As a child it would move on with the unit,
    // which could then not reach it. Repeating this on later ticks changes nothing.
    if (Transform* marker = NPC_BehaviourType->RetreatPoint.get()) marker->SetParent(nullptr, true);
    if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
    if (NPC_Mover) NPC_Mover->StartMovement(NPC_BehaviourType->RetreatPoint.get(), true, false, false);
    FinishRetreatAfterCoolDown();
}

void NPCBehaviour::RetreatBackward() {
    RefreshAttackersList();
    ClearAttackerList();
    if (!NPC_BehaviourType) return;
    NPC_BehaviourType->cooldown += kTickStep;
    // A missing marker means the retreat has just begun, so creation, detaching, animation and
    // movement are done at that point. Later ticks only advance the cool-down.
    if (!NPC_BehaviourType->RetreatPoint) {
        CreateRetreatPoint(Vector3(0, 0, -NPC_BehaviourType->RetreatPointOffset));
        if (Transform* marker = NPC_BehaviourType->RetreatPoint.get()) marker->SetParent(nullptr, true);
        if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->ChaseState);
        // Without turning, so the car reverses towards the marker behind it.
        if (NPC_Mover) NPC_Mover->StartMovement(NPC_BehaviourType->RetreatPoint.get(), false, false, false);
    }
    FinishRetreatAfterCoolDown();
}

void NPCBehaviour::CreateRetreatPoint(Vector3 localOffset) {
    NPCManager* manager = NPCManager::Instance();
    // When one of these is missing, no marker is made and RetreatPoint stays empty; the callers
    // have to allow for that.
    if (!manager || !manager->offsetPoint || !NPC_BehaviourType || !world()) return;
    const Vector3 q = SelfTransform().localPosition() + localOffset;
    GameObject& marker = world()->Instantiate(*manager->offsetPoint, &transform(), false);
    marker.transform().SetLocalPosition(q);
    NPC_BehaviourType->RetreatPoint = &marker.transform();
}

void NPCBehaviour::FinishRetreatAfterCoolDown() {
    // Both callers have checked NPC_BehaviourType before they get here.
    NPCBehaviourType& kind = *NPC_BehaviourType;
    // Time alone ends a retreat; reaching the marker is not tested. A retreatCoolDown of 3 lasts
    // about thirty ticks of 0.1.
    if (kind.cooldown < kind.retreatCoolDown) return;
    kind.cooldown = 0;
    ChangeState(NPCStates::Search);
    if (Transform* marker = kind.RetreatPoint.get()) {
        // A marker template without its DestroyObject would otherwise stay in the scene for good.
        if (auto* remover = marker->gameObject().GetComponent<DestroyObject>()) remover->DestroyItself();
        else Destroy(marker->gameObject());
    }
    // Cleared at once, since the marker may exist until the frame ends and a reference still set
    // would keep the next retreat from making its own.
    kind.RetreatPoint.reset();
}

// ---- shared operations ------------------------------------------------------------------

bool NPCBehaviour::LookForTarget() {
    // Cleared first, so a failed search leaves no stale target behind. This method itself assigns
    // TargetAI_T alone; for TargetAI_B it hands the manager `this` along with the request.
    TargetAI_T.reset();
    TargetAI_B.reset();
    NPCManager* manager = NPCManager::Instance();
    Transform* found = manager ? manager->FindNearestNPC(Team, Self.get(), this, !NPCAttackers.empty()) : nullptr;
    TargetAI_T = found;
    return found != nullptr;
}

Routine NPCBehaviour::UpdateTarget(float delaytime) {
    const WaitForSeconds pause{delaytime};
    // The flag is read after each pause, so clearing it ends the routine at its next wake-up, not
    // immediately. If the flag is set again before then, the loop carries on.
    while (updateTargetBool) {
        ClearAttackerList();
        LookForTarget();
        co_await pause;
    }
}

float NPCBehaviour::DistanceToTarget() {
    // Zero lies inside any positive range, so a unit without a target would seem close enough to
    // strike; callers test for a target before they compare.
    if (!TargetAI_T && !TargetAI_B) return 0;
    const Vector3 targetPosition = TargetAI_T ? TargetAI_T->position() : TargetAI_B->SelfTransform().position();
    directionToTarget = targetPosition - SelfTransform().position();
    // The square of the distance, which spares a root: an offset of (3, 0, 4) gives 25, not 5.
    // AttackRange and StrafeRange must be given as squares to match.
    distanceToTarget = directionToTarget.sqrMagnitude();
    return distanceToTarget;
}

float NPCBehaviour::LookAtTarget() {
    Transform& self = SelfTransform();
    // Without a target the last measured value is returned and the unit does not turn.
    if (!TargetAI_T) return angleToTarget;
    Transform& target = *TargetAI_T;
    Vector3 toTarget = target.position() - self.position();
    // A turn moves neither position, unless the target hangs below the unit.
    if (TurnAlong(self, toTarget, lookAtSpeed) && target.IsChildOf(self)) toTarget = target.position() - self.position();
    // A cosine, not an angle in degrees: 1 means facing the target exactly, 0 means side-on.
    // ReadyToStrike wants it above AttackerAngle, so a threshold of 0.9 allows a strike within
    // about 26 degrees.
    angleToTarget = Vector3::Dot(self.forward(), toTarget.normalized());
    return angleToTarget;
}

void NPCBehaviour::LookAtCustom(float LookSpeed, Transform* target) {
    if (target) TurnTowards(*target, LookSpeed);
}

// For a caller that has already read the mover's position and rotation and passes them on. They
// must be current, because the new rotation is computed from selfRotation and replaces the one the
// transform has.
void NPCBehaviour::LookAtCustomFrom(float LookSpeed, Transform& target, Transform& moverSelf, Vector3 selfPosition,
                                    Quaternion selfRotation) {
    // A live Self that is the mover's transform is what SelfTransform gives.
    if (!Self.Targets(moverSelf)) {
        TurnTowards(target, LookSpeed);
        return;
    }
    TurnAlong(moverSelf, target.position() - selfPosition, LookSpeed, selfRotation);
}

void NPCBehaviour::TurnTowards(Transform& target, float rate) {
    Transform& self = SelfTransform();
    TurnAlong(self, target.position() - self.position(), rate);
}

bool NPCBehaviour::TurnAlong(Transform& self, Vector3 toTarget, float rate) {
    return TurnAlong(self, toTarget, rate, self.rotation());
}

// Turns `self` part of the way towards the direction, by yaw alone, and returns whether a rotation
// was written. LookAtTarget uses the result to decide whether a target hanging below the unit has
// to be measured again.
bool NPCBehaviour::TurnAlong(Transform& self, Vector3 toTarget, float rate, Quaternion rotation) {
    const float currentYaw = turnInputs_.YawOf(rotation);
    const float wantedYaw = turnInputs_.HeadingOf(toTarget);
    const World* here = world();
    const float frameSeconds = here ? here->time.deltaTime : 0.0f;
    // Along the shorter arc: blending the raw [0, 360) numbers would send a unit
    // whose target lies across north the long way round, away from its target.
    const float yaw = Mathf::LerpAngle(currentYaw, wantedYaw, frameSeconds * rate);
    // With a yaw of 350, a wanted yaw of 10 and frameSeconds * rate at 0.5, the unit turns 10
    // degrees through north. A unit that already faces its target, or has no world and so no frame
    // time, gets no turn and its transform is not written.
    const float turn = yaw - currentYaw;
    if (turn == 0) return false;
    // A turn about the world's up axis changes the yaw and keeps pitch and roll.
    self.SetRotation((YawTurn(turn) * rotation).normalized());
    return true;
}

float NPCBehaviour::TurnInputs::YawOf(Quaternion rotation) {
    uint32_t bits[4];
    std::memcpy(bits, &rotation, sizeof bits);
    // The last rotation and its yaw are remembered, so a unit that has not turned since skips the
    // trigonometry. Comparing bits rather than floats tells -0 from 0 and lets a NaN match itself,
    // so a hit returns exactly what a fresh computation would.
    if (!yawKnown || std::memcmp(bits, rotationBits, sizeof bits) != 0) {
        yaw = YawDegrees(rotation);
        std::memcpy(rotationBits, bits, sizeof bits);
        yawKnown = true;
    }
    return yaw;
}

float NPCBehaviour::TurnInputs::HeadingOf(Vector3 direction) {
    uint32_t bits[3];
    std::memcpy(bits, &direction, sizeof bits);
    // Works like YawOf, and hits while neither the unit nor its target has moved.
    if (!headingKnown || std::memcmp(bits, directionBits, sizeof bits) != 0) {
        heading = HeadingDegrees(direction);
        std::memcpy(directionBits, bits, sizeof bits);
        headingKnown = true;
    }
    return heading;
}

void NPCBehaviour::AssignAttacker(Transform* Attacker_Transform, NPCBehaviour* Attacker_Behaviour) {
    // Duplicates are not looked for: an attacker assigned twice has two entries and counts twice,
    // and RemoveAttacker then erases both and subtracts two.
    NPCAttackers.emplace_back(Attacker_Behaviour, Attacker_Transform);
    ++CurrentAttackers;
}

void NPCBehaviour::RemoveAttacker(NPCBehaviour* Attacker) {
    const auto removed = std::erase_if(NPCAttackers, [Attacker](const NPCs& entry) { return entry.AI == Attacker; });
    // Held at zero because DecreaseAttacker lowers the count without touching the list. With a
    // count of 1 and two entries erased the result is 0, not -1.
    CurrentAttackers = std::max(0, CurrentAttackers - static_cast<int32_t>(removed));
}

void NPCBehaviour::ClearAttackerList() {
    NPCAttackers.clear();
    NPCAttackers.shrink_to_fit();
    CurrentAttackers = 0;
}

void NPCBehaviour::RefreshAttackersList() {
    TargetAI_T.reset();
    TargetAI_B.reset();
    // Drops the entries whose attacker no longer exists and lowers the count by as many.
    const auto removed = std::erase_if(NPCAttackers, [](const NPCs& entry) { return !entry.AI; });
    CurrentAttackers = std::max(0, CurrentAttackers - static_cast<int32_t>(removed));
}

void NPCBehaviour::DecreaseAttacker() { CurrentAttackers = std::max(0, CurrentAttackers - 1); }

Transform& NPCBehaviour::SelfTransform() const {
    // Self is the unit's own transform: told from the identities alone, which reads
    // nothing of Self's liveness token (a cache miss at every turn of every unit).
    Transform& own = transform();
    if (Self.Targets(own)) return own;
    // A Self that is unset or gone falls back to the unit's own transform, so callers need no null
    // test.
    return Self ? *Self : own;
}

void NPCBehaviour::ChangeState(NPCStates next) {
    if (NPC_State) NPC_State->ChangeNPCState(next);
}

void NPCBehaviour::SwitchToRandomAttackAnimation() {
    const int pick = Random::Range(1, 3);
    // Unlike Attack, this does not ask what is playing, so the request goes out even during a
    // swing.
    if (NPC_Anim) NPC_Anim->UpdateAnimator(pick == 2 ? NPC_Anim->AttackState1 : NPC_Anim->AttackState);
}

void NPCBehaviour::PlayClip() {
    if (Clip && Source) Source->PlayOneShot(Clip);
}

// ---- damage and death -----------------------------------------------------------------

void NPCBehaviour::ReceiveDamage(float DamageAmount) { ReceiveDamageFrom(DamageAmount, 0); }

void NPCBehaviour::ReceiveDamageFrom(float DamageAmount, int32_t DamageSourceID) {
    if (NPC_Events) NPC_Events->OnRecieveDamage.Invoke();
    // A unit hit again after its health ran out asks for Dead once more but credits nobody, so one
    // death is not counted as two kills.
    if (Health <= 0) {
        ChangeState(NPCStates::Dead);
        return;
    }
    if (Health - DamageAmount <= 0) {
        // The killing blow is credited with the health that was left: at Health 30 a hit of 50
        // counts as 30. As in the branch below, the credit is given before Health changes, so the
        // statistics see the unit as it was before the hit.
        CreditHit(DamageSourceID, Health, true);
        Health = 0;
        ChangeState(NPCStates::Dead);
        return;
    }
    ShowBloodEffect();
    CreditHit(DamageSourceID, DamageAmount, false);
    Health -= DamageAmount;
}

void NPCBehaviour::CreditHit(int32_t DamageSourceID, float healthLost, bool killing) const {
    if (World* here = world())
        if (BattleStatistics* statistics = here->FindModule<BattleStatistics>())
            statistics->RecordHit(DamageSourceID, *this, healthLost, killing);
}

void NPCBehaviour::CreditDeath(const NPCManager& manager) const {
    if (World* here = world())
        if (BattleStatistics* statistics = here->FindModule<BattleStatistics>()) statistics->RecordDeath(*this, manager);
}

void NPCBehaviour::ReceiveDamageGiant(float DamageAmount) { ReceiveDamage(DamageAmount); }

void NPCBehaviour::ShowBloodEffect() {
    if (!NPC_BehaviourType || !world()) return;
    GameObject* effectPoint = NPC_BehaviourType->EffectPoint.get();
    GameObject* blood = NPC_BehaviourType->BloodEffect.get();
    if (!effectPoint || !blood) return;
    // Borrowed from the pool and handed back by the delayed Despawn, so frequent hits do not
    // create and destroy an object each time.
    ObjectPool& pool = world()->Module<PoolManager>().Pool(kEffectPool);
    Transform& shown = pool.Spawn(*blood, effectPoint->transform().position(), blood->transform().rotation());
    pool.Despawn(shown, kBloodEffectSeconds);
}

void NPCBehaviour::DeactiveMesh(const std::vector<Ref<MeshRenderer>>& mesh_render,
                                const std::vector<Ref<SkinnedMeshRenderer>>& skin_meshed) {
    // Switches off the renderers and not the object, so the unit's other components go on working
    // until they are removed.
    for (const Ref<MeshRenderer>& mesh : mesh_render)
        if (mesh) mesh->SetEnabled(false);
    for (const Ref<SkinnedMeshRenderer>& mesh : skin_meshed)
        if (mesh) mesh->SetEnabled(false);
}

void NPCBehaviour::Dead() {
    if (NPC_Events) NPC_Events->OnDead.Invoke();
    // Uses TargetAI_B, so it has to run while the target is still set; otherwise the opponent
    // would go on counting this unit as an attacker.
    LeaveTargetAttackerList();
    // A unit without a behaviour type shows no effect but still leaves the roster below, as the
    // battle could not end otherwise.
    if (NPC_BehaviourType) {
        switch (NPC_BehaviourType->DeadEffect) {
            case DeadType::ByAnimation: ShowDeathByAnimation(); break;
            case DeadType::ByRagdoll: ShowDeathByRagdoll(); break;
            case DeadType::ByThrowingChild: ShowDeathByThrowingChild(); break;
            case DeadType::ByReplacingObject: ShowDeathByReplacingObject(); break;
        }
    }
    SpawnDeathParticle();
    if (NPCManager* manager = NPCManager::Instance()) {
        // Leaves the roster first, so the battle-end check counts this unit as gone.
        manager->RemoveFromNPCList(Team, this, Self.get());
        // Recorded after the roster change and before EndBattle, so this death is already in the
        // statistics if that call ends the battle.
        CreditDeath(*manager);
        manager->EndBattle(this);
    }
    // Shutting down the mover and the state machine comes last, because the steps above still use
    // the components that are handed over here.
    if (NPC_Mover) NPC_Mover->MoverDead();
    if (NPC_State)
        NPC_State->NPCDead(NPC_State.get(), this, NPC_Mover.get(), NPC_Anim.get(), NPC_Weapon.get(),
                           NPC_BehaviourType.get(), NPC_Events.get());
}

void NPCBehaviour::LeaveTargetAttackerList() {
    if (TargetAI_B) TargetAI_B->RemoveAttacker(this);
}

void NPCBehaviour::SpawnDeathParticle() {
    if (!NPC_BehaviourType || !world()) return;
    // Nothing here gives the particle back to the pool, so its template has to see to that itself,
    // as DespawnItself does.
    if (GameObject* particle = NPC_BehaviourType->Particle.get())
        world()->Module<PoolManager>().Pool(kEffectPool).Spawn(*particle, SelfTransform().position(),
                                                                Quaternion::identity());
}

void NPCBehaviour::ShowDeathByAnimation() {
    if (NPC_Anim) NPC_Anim->UpdateAnimator(NPC_Anim->DeathState);
    // This also schedules the removal of the whole unit, leaving eight seconds for the death
    // animation.
    gameObject().AddComponent<DeathMovement>();
}

void NPCBehaviour::ShowDeathByRagdoll() {
    // NPC_BehaviourType is used below without a test; Dead calls this from inside its own check.
    DeactiveMesh(mesh_renderer, skin_mesh);
    // The hidden unit stays, but no longer as an invisible obstacle.
    DeathMovement::LeaveSimulation(gameObject(), kRemainsLingerSeconds);
    GameObject* ragdollTemplate = NPC_BehaviourType->RagDoll.get();
    if (!ragdollTemplate || !world()) return;
    GameObject& ragdoll = world()->Instantiate(*ragdollTemplate, SelfTransform().position(), SelfTransform().rotation());
    // The ragdoll is a fresh copy of its template and has to be given the team's material. It gets
    // no DeathMovement here, since DestroyRagdoll adds one later.
    ChangeMaterial(ActiveComponentsOf<MeshRenderer>(ragdoll), ActiveComponentsOf<SkinnedMeshRenderer>(ragdoll),
                   CharacterId);
}

void NPCBehaviour::ShowDeathByThrowingChild() {
    if (GameObject* child = NPC_BehaviourType->ChildThrowing.get()) {
        // It leaves from its drawn pose and goes on moving as drawn, whether anything draws or not.
        if (Animator* animator = GetComponent<Animator>()) animator->HandOver(child->transform());
        // Detached with its place in the world kept, so the part neither jumps nor sinks along
        // with the unit it came from.
        child->transform().SetParent(nullptr, true);
        // Reuse what the part already carries: a second body on one object would fight the first.
        Rigidbody* body = child->GetComponent<Rigidbody>();
        if (!body) body = &child->AddComponent<Rigidbody>();
        BoxCollider* box = child->GetComponent<BoxCollider>();
        if (!box) box = &child->AddComponent<BoxCollider>();
        // Must be off before the impulses, because a kinematic body does not respond to forces.
        body->isKinematic = false;
        body->AddForce(Vector3(0, 1, -1) * 5.0f, ForceMode::Impulse);
        body->AddTorque(Vector3(5, 0, 5), ForceMode::Impulse);
        child->AddComponent<ConstantForce>().force = Vector3(0, -0.00000001f, 0);
        box->SetEnabled(false);
        // Without a collider it falls through the ground: it goes like the unit's remains.
        child->AddComponent<DeathMovement>();
    }
    // The unit's own object sinks and goes separately from the thrown part, and does so even when
    // there is no part to throw.
    gameObject().AddComponent<DeathMovement>();
}

void NPCBehaviour::ShowDeathByReplacingObject() {
    if (GameObject* replacementTemplate = NPC_BehaviourType->DeadReplacement.get(); replacementTemplate && world()) {
        GameObject& replacement =
            world()->Instantiate(*replacementTemplate, SelfTransform().position(), SelfTransform().rotation());
        ChangeMaterial(ActiveComponentsOf<MeshRenderer>(replacement),
                       ActiveComponentsOf<SkinnedMeshRenderer>(replacement), CharacterId);
        // The replacement is an object of its own, so it needs its own removal; the unit's does
        // not cover it.
        replacement.AddComponent<DeathMovement>();
    }
    // Outside the condition, so the unit is removed even when it has no replacement.
    gameObject().AddComponent<DeathMovement>();
}

}  // namespace skirmish
