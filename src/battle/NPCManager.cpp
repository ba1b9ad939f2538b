#include "battle/NPCManager.h"

#include <utility>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "battle/BattleStatistics.h"
#include "battle/GridGeneration.h"
#include "cameras/ActionCamera.h"
#include "cameras/ActiveDeactiveBattleStarted.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"
#include "platform/hud/MarkerManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "setup/NPCSpawner.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCMovement.h"
#include "units/NPCStateManager.h"
#include "units/NPCWeapon.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCMaterials, Type, NPCMaterial)

SKIRMISH_FIELDS(NPCManager, TeamA_NPC, TeamB_NPC, TeamA_NPCManager, TeamB_NPCManager, TeamACount, TeamBCount,
                TeamATotal, TeamBTotal, offsetPoint, Manager, TeamAMaterials, TeamBMaterials, GridA, GridB, Ground,
                BattleCompleted, BattleLoose, camm, Pause, CompleteGameTotalTeamA, CompleteGameKilledTeamA,
                CompleteGameDeadTeamA, CompleteGameTotalTeamB, CompleteGameKilledTeamB, CompleteGameDeadTeamB,
                FailGameTotalTeamA, FailGameKilledTeamA, FailGameDeadTeamA, FailGameTotalTeamB, FailGameKilledTeamB,
                FailGameDeadTeamB, Play, Canvas, spawner, check, info, TeamA, TeamB, Rows, Columns, CellOffset, Cell,
                TeamAM1, TeamAM2)

SKIRMISH_REGISTER_COMPONENT(NPCManager, SKIRMISH_METHOD(NPCManager, StartBattle),
                            SKIRMISH_METHOD(NPCManager, StartBattleForMainMenu), SKIRMISH_METHOD(NPCManager, MoveOut),
                            SKIRMISH_METHOD(NPCManager, MoveIn));

namespace {

// The manager in office; a Ref, so a manager removed with its scene leaves the office empty.
struct NPCManagerOffice {
    Ref<NPCManager> instance;
};

bool IsAircraft(const NPCBehaviourType* kind) {
    return kind && (kind->Type == NPCTypes::AirWithContinueFire || kind->Type == NPCTypes::AirWithStaticFire);
}

}  // namespace

NPCManager* NPCManager::Instance() { return ProcessContext::Get<NPCManagerOffice>().instance.get(); }

// ---- rosters -------------------------------------------------------------------

void NPCManager::AddToNPCList(NPCTeams Team, NPCBehaviour* AI, Transform* Self) {
    const bool player = IsPlayerNPC(Team);
    auto& roster = player ? TeamA_NPC : TeamB_NPC;
    auto& stateMachines = player ? TeamA_NPCManager : TeamB_NPCManager;
    int32_t& count = player ? TeamACount : TeamBCount;

    stateMachines.emplace_back(Self ? Self->gameObject().GetComponent<NPCStateManager>() : nullptr);
    roster.emplace_back(AI, Self);
    ++count;
    if (spawner) spawner->ChangeUIElement();
}

void NPCManager::RemoveFromNPCList(NPCTeams Team, NPCBehaviour* AI, Transform* /*Self*/) {
    if (!AI) return;
    const bool player = IsPlayerNPC(Team);
    auto& roster = player ? TeamA_NPC : TeamB_NPC;
    auto& stateMachines = player ? TeamA_NPCManager : TeamB_NPCManager;
    int32_t& count = player ? TeamACount : TeamBCount;

    // The entry that moves into a freed place is not examined; IDs are unique, so it never matters.
    for (size_t i = 0; i < roster.size(); ++i) {
        NPCBehaviour* entry = roster[i].AI.get();
        if (!entry || entry->ID != AI->ID) continue;
        if (i < stateMachines.size()) stateMachines.erase(stateMachines.begin() + static_cast<ptrdiff_t>(i));
        roster.erase(roster.begin() + static_cast<ptrdiff_t>(i));
        --count;
        ++rosterRemovals_;
    }
}

int32_t NPCManager::GetAttackersCount(NPCBehaviour* TargetAI) const {
    return TargetAI ? static_cast<int32_t>(TargetAI->CurrentAttackers) : 0;
}

// ---- the per-frame drive ---------------------------------------------------------

void NPCManager::DriveMovers(const std::vector<NPCs>& roster, int32_t count, MovingList& moving) {
    // Bounded by the team's counter, as the roster's own length may only be larger.
    const size_t bound = std::min(roster.size(), static_cast<size_t>(std::max(count, 0)));
    const uint64_t removals = World::WatchedRemovals();
    const uint64_t switches = MoveSwitch::Changes();
    // A listed unit or mover leaving the scene (or losing the component) raises the removals.
    const auto list = [&moving](size_t index, NPCBehaviour& unit, NPCMovement& mover) {
        unit.gameObject().WatchRemoval();
        mover.gameObject().WatchRemoval();
        moving.entries.push_back({index, &mover});
    };
    const bool holds = world() && moving.built && moving.rosterRemovals == rosterRemovals_ &&
                       moving.watchedRemovals == removals && moving.moveSwitches == switches &&
                       moving.rosterSize <= roster.size();
    if (holds) {
        // Units placed one a frame: only the newcomers are read.
        for (size_t i = moving.rosterSize; i < roster.size(); ++i)
            if (NPCBehaviour* unit = roster[i].AI.get())
                if (NPCMovement* mover = unit->GetNPCMovement(); mover && mover->IsMoving()) list(i, *unit, *mover);
        moving.rosterSize = roster.size();
        // Each mover's lines asked for some turns ahead, the links read from them later.
        constexpr size_t kFieldsAhead = 8;
        constexpr size_t kStepAhead = 4;
        constexpr size_t kPoseAhead = 2;
        const std::vector<MovingList::Entry>& entries = moving.entries;
        const size_t listed = entries.size();
        for (size_t k = 0; k < listed && entries[k].rosterIndex < bound; ++k) {
            if (k + kFieldsAhead < listed) NPCMovement::PrefetchFields(entries[k + kFieldsAhead].mover);
            if (k + kStepAhead < listed) entries[k + kStepAhead].mover->PrefetchStep();
            if (k + kPoseAhead < listed) entries[k + kPoseAhead].mover->PrefetchPose();
            entries[k].mover->FixedUpdateMe();
        }
        return;
    }

    // Thousands of units scattered in memory, each reached through a chain of
    // references: each link of the chain is asked for some turns ahead of its use, the
    // next one (read from the link before, by then at hand) a few turns later.
    constexpr size_t kUnitAhead = 16;
    constexpr size_t kLinkAhead = 12;
    constexpr size_t kMoverAhead = 8;
    constexpr size_t kStepAhead = 4;
    const size_t size = roster.size();
    const auto liveUnit = [&](size_t i) { return i < size ? roster[i].AI.get() : nullptr; };
    moving.entries.clear();
    for (size_t i = 0; i < size; ++i) {
        if (i + kUnitAhead < size) roster[i + kUnitAhead].AI.Prefetch();
        if (const NPCBehaviour* ahead = liveUnit(i + kLinkAhead)) ahead->PrefetchMoverLink();
        if (const NPCBehaviour* ahead = liveUnit(i + kMoverAhead)) ahead->PrefetchMover();
        if (const NPCBehaviour* ahead = liveUnit(i + kStepAhead))
            if (const NPCMovement* mover = ahead->GetNPCMovement()) mover->PrefetchStep();
        NPCBehaviour* unit = roster[i].AI.get();
        if (!unit) continue;
        NPCMovement* mover = unit->GetNPCMovement();
        if (!mover) continue;
        if (mover->IsMoving()) list(i, *unit, *mover);
        if (i < bound) mover->FixedUpdateMe();
    }
    // Kept only if nothing it depends on changed while the movers stepped.
    moving.built = world() && World::WatchedRemovals() == removals && MoveSwitch::Changes() == switches;
    moving.rosterSize = size;
    moving.rosterRemovals = rosterRemovals_;
    moving.watchedRemovals = removals;
    moving.moveSwitches = switches;
}

// ---- target search -------------------------------------------------------------

Transform* NPCManager::FindNearestNPC(NPCTeams Team, Transform* Attacker_T, NPCBehaviour* Attacker_NPC,
                                      bool /*GetFromCurrentAttackers*/) {
    if (!Attacker_T) return nullptr;
    const Vector3 CurrentPos = Attacker_T->position();
    if (IsPlayerNPC(Team)) return SearchForTargetNPC(TeamA_NPC, TeamB_NPC, CurrentPos, Attacker_NPC);
    return SearchForTargetNPC(TeamB_NPC, TeamA_NPC, CurrentPos, Attacker_NPC);
}

NPCManager::CandidateList& NPCManager::CandidatesOf(const std::vector<NPCs>& roster) {
    CandidateList& list = &roster == &TeamA_NPC ? teamACandidates_ : teamBCandidates_;
    const World* scene = world();
    // The list holds plain pointers into the units, so it is read again when one of them leaves.
    const uint64_t removals = World::WatchedRemovals();
    // Entries whose position object or unit is gone are skipped by every search, so they are left out.
    auto admit = [&list](const NPCs& entry) {
        Transform* position = entry.AITransform.get();
        NPCBehaviour* unit = entry.AI.get();
        if (!position || !unit) return;
        position->WatchPosition();
        position->gameObject().WatchRemoval();
        unit->gameObject().WatchRemoval();
        NPCBehaviourType* kind = unit->GetBehaviouType();
        if (kind) kind->gameObject().WatchRemoval();
        list.entries.push_back({position, unit, kind});
        list.attackerCounts.push_back(unit->CurrentAttackers.Cell());
        if (list.positionsRead) list.positions.push_back(position->position());
    };
    const bool onlyAppended = scene && list.built && list.rosterRemovals == rosterRemovals_ &&
                              list.watchedRemovals == removals && list.rosterSize <= roster.size();
    if (onlyAppended && list.rosterSize < roster.size()) {
        // Units placed one a frame: only the newcomers are read (their positions too, while
        // the others' still hold).
        if (list.positionsRead && list.positionsAt != Transform::WatchedMoves()) list.positionsRead = false;
        for (size_t i = list.rosterSize; i < roster.size(); ++i) admit(roster[i]);
        list.rosterSize = roster.size();
    } else if (!onlyAppended) {
        list.entries.clear();
        list.attackerCounts.clear();
        list.positions.clear();
        list.positionsRead = false;
        for (const NPCs& entry : roster) admit(entry);
        list.rosterSize = roster.size();
        list.rosterRemovals = rosterRemovals_;
        list.watchedRemovals = removals;
        list.built = scene != nullptr;
    }
    // Units move in physics steps, not between two searches of one frame.
    if (!list.positionsRead || list.positionsAt != Transform::WatchedMoves()) {
        list.positions.clear();
        for (const SearchCandidate& candidate : list.entries) list.positions.push_back(candidate.position->position());
        list.positionsAt = Transform::WatchedMoves();
        list.positionsRead = true;
    }
    return list;
}

Transform* NPCManager::SearchForTargetNPC(const std::vector<NPCs>& Attackers, const std::vector<NPCs>& Targets_POI,
                                          Vector3 CurrentPos, NPCBehaviour* Attacker_NPC) {
    if (!Attacker_NPC) return nullptr;
    const NPCWeapon* weapon = Attacker_NPC->FirstWeapon();
    const bool meleeSearcher = weapon && weapon->Weapon == NPCWeapons::MELEE;

    // Nothing the search does moves a candidate, so each distance is taken once. Nor does
    // it change any count but the searcher's own, so each count is taken once too, except
    // where the searcher is among the candidates: there the pass-by-pass walk reads counts
    // at the moment it meets them, the searcher's changing as it accepts.
    const CandidateList& list = CandidatesOf(Targets_POI);
    const std::vector<SearchCandidate>& candidates = list.entries;
    const auto distanceSqOf = [&](uint32_t i) { return (list.positions[i] - CurrentPos).sqrMagnitude(); };
    const auto attackersOf = [&](uint32_t index) -> int64_t { return *list.attackerCounts[index]; };

    float best = std::numeric_limits<float>::infinity();
    Transform* result = nullptr;
    // One candidate of a pass: taken if it is nearer than the best so far and admitted;
    // false where a melee searcher's pass ends at an aircraft.
    const auto consider = [&](const Nearer& entry) {
        const SearchCandidate& candidate = candidates[entry.index];
        if (IsAircraft(candidate.kind) && meleeSearcher) {
            // A sword cannot reach an aircraft, but it still closes the distance for this pass.
            best = entry.distanceSq;
            return false;
        }
        result = candidate.position;
        Attacker_NPC->TargetAI_B = candidate.unit;
        Attacker_NPC->AssignAttacker(candidate.position, candidate.unit);
        best = entry.distanceSq;
        return true;
    };

    // The first pass walks the whole roster in order, working out distances as it goes.
    // Best only shrinks, so a candidate at or beyond it can never be taken again: only
    // those nearer that it did not admit are kept for the later passes, in roster order.
    std::vector<Nearer>& nearer = nearerThanBest_;
    nearer.clear();
    bool searcherIsCandidate = false;
    bool endedAtAircraft = false;
    bool tookAny = false;
    NextPass next;
    for (uint32_t i = 0; i < candidates.size(); ++i) {
        searcherIsCandidate |= candidates[i].unit == Attacker_NPC;
        const float distanceSq = distanceSqOf(i);
        if (!(distanceSq < best)) continue;
        // Past an aircraft that ended the pass, or not admitted by it: kept for later passes.
        // A taken candidate (or that aircraft) is at the best distance and never looked at again.
        const int32_t attackers = *list.attackerCounts[i];
        if (endedAtAircraft) {
            nearer.push_back({i, distanceSq, attackers});
            continue;
        }
        if (attackers > 0) {
            nearer.push_back({i, distanceSq, attackers});
            next.Note(attackers, distanceSq);
        } else {
            tookAny = true;
            if (!consider({i, distanceSq, attackers})) endedAtAircraft = true;
        }
    }
    // With nothing taken, best is still infinite: every kept candidate stays and `next` holds.
    bool nextIsKnown = !tookAny;

    const int64_t passes = static_cast<int64_t>(Attackers.size()) + 1;
    int64_t pass = 0;
    for (;;) {
        if (endedAtAircraft || searcherIsCandidate) {
            // The next pass sees candidates this one did not reach (or counts that changed),
            // so it is the very next one, walked in full.
            std::erase_if(nearer, [&](const Nearer& entry) { return !(entry.distanceSq < best); });
            if (++pass >= passes) break;
            endedAtAircraft = false;
            for (const Nearer& entry : nearer) {
                if (!(entry.distanceSq < best)) continue;
                if (attackersOf(entry.index) > pass) continue;
                if (!consider(entry)) {
                    endedAtAircraft = true;
                    break;
                }
            }
            nextIsKnown = false;
            continue;
        }
        // The last pass looked at every candidate it admits, so every one still nearer than
        // `best` has a count above it, and a pass admitting no one else changes nothing: the
        // next pass that can is the lowest count among them; without one the search is over.
        if (!nextIsKnown) {
            next = {};
            std::erase_if(nearer, [&](const Nearer& entry) {
                if (!(entry.distanceSq < best)) return true;
                const int64_t attackers = entry.attackers;
                if (attackers > pass) next.Note(attackers, entry.distanceSq);
                return false;
            });
        }
        pass = next.pass;
        if (pass >= passes) break;
        // The pass admits exactly the candidates at that lowest count and ends with `best` at
        // the nearest of them (unless an aircraft ends it early), so it can already sort out
        // who stays for the pass after it, and what that pass will be.
        const float bestAfterPass = next.distanceSq;
        next = {};
        std::vector<Nearer>& kept = keptForNextPass_;
        kept.clear();
        for (const Nearer& entry : nearer) {
            const int64_t attackers = entry.attackers;
            if (attackers > pass) {
                if (entry.distanceSq < bestAfterPass) {
                    kept.push_back(entry);
                    next.Note(attackers, entry.distanceSq);
                }
            } else if (entry.distanceSq < best && !consider(entry)) {
                endedAtAircraft = true;  // `nearer` stays whole for the pass-by-pass branch
                break;
            }
        }
        if (endedAtAircraft) continue;
        std::swap(nearer, kept);
        nextIsKnown = true;
    }
    return result;
}

// ---- lifecycle -----------------------------------------------------------------

void NPCManager::Awake() {
    auto& office = ProcessContext::Get<NPCManagerOffice>();
    if (!office.instance) office.instance = this;

    GameManager& game = GameManager::Instance();
    game.BattleStarted = false;
    spawner = GetComponent<NPCSpawner>();
    if (spawner && spawner->Placing == NPCSpawner::PlacingType::PerCell) {
        if (GridA && GridB) {
            GenerateGrid(&GridA->transform(), TeamAM1, TeamAM2);
            GenerateGrid(&GridB->transform(), TeamAM1, TeamAM2);
        }
    } else if (spawner && spawner->Placing == NPCSpawner::PlacingType::OnePlane && !game.Sandbox) {
        if (GridB) world()->Destroy(*GridB);
    }

    StartRoutine(CallForPlayButton());
}

Routine NPCManager::CallForPlayButton() {
    WaitForSeconds halfSecond{0.5f};
    while (check) {
        if (Play) Play->interactable = !TeamA_NPCManager.empty() && !TeamB_NPCManager.empty();
        co_await halfSecond;
    }
}

void NPCManager::Update() {
    DriveMovers(TeamA_NPC, TeamACount, teamAMoving_);
    DriveMovers(TeamB_NPC, TeamBCount, teamBMoving_);
    if (!GameManager::Instance().BattleStarted) return;
    if (TeamA) TeamA->text = fmt::format("{}/{}", TeamACount, TeamATotal);
    if (TeamB) TeamB->text = fmt::format("{}/{}", TeamBCount, TeamBTotal);
}

void NPCManager::StartBattle() {
    check = false;
    if (World* here = world()) here->Module<BattleStatistics>().Muster(*this);
    // Copies, so a unit that leaves its roster inside its first tick cannot upset the walk.
    const auto teamAStateMachines = TeamA_NPCManager;
    const auto teamBStateMachines = TeamB_NPCManager;
    for (const auto& stateMachine : teamAStateMachines)
        if (stateMachine) stateMachine->StartBattle();
    for (const auto& stateMachine : teamBStateMachines)
        if (stateMachine) stateMachine->StartBattle();

    GameManager& game = GameManager::Instance();
    game.BattleStarted = true;
    if (GridA) GridA->SetActive(false);
    if (GridB) GridB->SetActive(false);
    if (Ground) Ground->SetEnabled(true);
    if (Pause) Pause->SetActive(true);
    if (Manager) Manager->SetEnabled(false);
    if (Canvas) Canvas->HideBattlePanel();
    TeamATotal = TeamACount;
    TeamBTotal = TeamBCount;
    game.isPlacing = false;
}

void NPCManager::StartBattleForMainMenu() {
    const auto teamAStateMachines = TeamA_NPCManager;
    const auto teamBStateMachines = TeamB_NPCManager;
    for (const auto& stateMachine : teamAStateMachines)
        if (stateMachine) stateMachine->StartBattle();
    for (const auto& stateMachine : teamBStateMachines)
        if (stateMachine) stateMachine->StartBattle();
}

void NPCManager::EndBattle(NPCBehaviour* trans) {
    if (!trans) return;
    GameManager& game = GameManager::Instance();
    const NPCTeams team = trans->Team;
    Transform* focus = &trans->transform();

    if (game.Sandbox) {
        if (TeamACount != 0 && TeamBCount != 0) return;
        game.Prefab_to_Instantiate = {};
        game.TaskComplete();
        if (SaveData* save = SaveData::Instance(); save && !std::exchange(sandboxRewardPaid, true)) save->Gems += 10;
        ActivateActionCam(focus);
        StartRoutine(FadeActive(BattleCompleted, 1.0f));
        return;
    }
    if (TeamBCount == 0) {
        game.Prefab_to_Instantiate = {};
        // A level already lost (out of time, or its army gone) stays lost, so
        // no won panel and no second slow motion over its failed dialog.
        const bool levelAlreadyLost = game.GameStatus == "Loose";
        game.TaskComplete();
        if (levelAlreadyLost) return;
        if (team == NPCTeams::TeamB) ActivateActionCam(focus);
        StartRoutine(FadeActive(BattleCompleted, 1.0f));
    } else if (TeamACount == 0) {
        game.Prefab_to_Instantiate = {};
        game.GameLoose(1);
        if (team == NPCTeams::TeamA) ActivateActionCam(focus);
        StartRoutine(FadeActive(BattleLoose, 1.0f));
    }
}

void NPCManager::ActivateActionCam(Transform* Target) {
    if (!camm) return;
    camm->SetActive(true);
    if (Target) camm->transform().SetPosition(Target->position());
    if (auto* actionCamera = camm->GetComponentInChildren<ActionCamera>()) actionCamera->SetTarget(Target);
}

Routine NPCManager::FadeActive(Ref<GameObject> obj, float time) {
    co_await WaitForSeconds{time};
    if (obj) obj->SetActive(true);
}

void NPCManager::MoveOut() { info.MoveOut(); }
void NPCManager::MoveIn() { info.MoveIn(); }

// ---- grids ---------------------------------------------------------------------

void NPCManager::GenerateGrid(Transform* ParentObj, AssetRef<Material> M1, AssetRef<Material> M2) {
    if (!ParentObj || !world()) return;
    BuildGrid(*world(), *ParentObj, GridSettings{Rows, Columns, CellOffset, Cell.get(), std::move(M1), std::move(M2)});
}

}  // namespace skirmish
