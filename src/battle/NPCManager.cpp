#include "battle/NPCManager.h"

#include <emmintrin.h>

#include <functional>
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

    // A null entry is stored when there is no transform or state machine, so that index i means
    // the same unit in both lists, which RemoveFromNPCList relies on.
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
    // Team is the searcher's side, so its own roster goes first; the search uses that one only for
    // its length, which limits the number of passes.
    if (IsPlayerNPC(Team)) return SearchForTargetNPC(TeamA_NPC, TeamB_NPC, CurrentPos, Attacker_NPC);
    return SearchForTargetNPC(TeamB_NPC, TeamA_NPC, CurrentPos, Attacker_NPC);
}

namespace {

// What the last block's missing entries read for a count: any number does, as their NaN
// distance keeps them out of every pass.
const int32_t kNoCandidateCount = 0;

size_t WholeBlocks(size_t entries, size_t block) { return (entries + block - 1) / block * block; }

}  // namespace

NPCManager::CandidateList& NPCManager::CandidatesOf(const std::vector<NPCs>& roster) {
    CandidateList& list = &roster == &TeamA_NPC ? teamACandidates_ : teamBCandidates_;
    const World* scene = world();
    // The list holds plain pointers into the units, so it is read again when one of them leaves.
    const uint64_t removals = World::WatchedRemovals();
    // Newcomers go after the last entry, not after the filling up to a whole block.
    const size_t listed = list.entries.size();
    list.positionsX.resize(listed);
    list.positionsY.resize(listed);
    list.positionsZ.resize(listed);
    list.attackerCounts.resize(listed);
    bool entriesChanged = false;
    size_t sortedUnits = list.unitsByAddress.size();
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
        list.unitsByAddress.push_back(unit);
        if (list.positionsRead) {
            const Vector3 at = position->position();
            list.positionsX.push_back(at.x);
            list.positionsY.push_back(at.y);
            list.positionsZ.push_back(at.z);
        }
    };
    const bool onlyAppended = scene && list.built && list.rosterRemovals == rosterRemovals_ &&
                              list.watchedRemovals == removals && list.rosterSize <= roster.size();
    if (onlyAppended && list.rosterSize < roster.size()) {
        // Units placed one a frame: only the newcomers are read (their positions too, while
        // the others' still hold).
        if (list.positionsRead && list.positionsAt != Transform::WatchedMoves()) list.positionsRead = false;
        for (size_t i = list.rosterSize; i < roster.size(); ++i) admit(roster[i]);
        list.rosterSize = roster.size();
        entriesChanged = true;
    } else if (!onlyAppended) {
        list.entries.clear();
        list.attackerCounts.clear();
        list.unitsByAddress.clear();
        sortedUnits = 0;
        list.positionsRead = false;
        for (const NPCs& entry : roster) admit(entry);
        list.rosterSize = roster.size();
        list.rosterRemovals = rosterRemovals_;
        list.watchedRemovals = removals;
        list.built = scene != nullptr;
        entriesChanged = true;
    }
    const size_t size = list.entries.size();
    const size_t filled = WholeBlocks(size, kSearchBlock);
    list.attackerCounts.resize(filled, &kNoCandidateCount);
    if (entriesChanged) {
        // The newcomers sorted in among the others (in one go: a whole roster read again
        // need not come in address order).
        auto& units = list.unitsByAddress;
        const auto newcomers = units.begin() + static_cast<ptrdiff_t>(sortedUnits);
        std::sort(newcomers, units.end(), std::less<const NPCBehaviour*>{});
        std::inplace_merge(units.begin(), newcomers, units.end(), std::less<const NPCBehaviour*>{});
        list.blockCounts.clear();
        for (size_t first = 0; first < filled; first += kSearchBlock) {
            const int32_t* const* cells = &list.attackerCounts[first];
            bool sideBySide = true;
            for (size_t lane = 1; lane < kSearchBlock; ++lane) sideBySide &= cells[lane] == cells[0] + lane;
            list.blockCounts.push_back(sideBySide ? cells[0] : nullptr);
        }
    }
    // Units move in physics steps, not between two searches of one frame.
    if (!list.positionsRead || list.positionsAt != Transform::WatchedMoves()) {
        list.positionsX.resize(size);
        list.positionsY.resize(size);
        list.positionsZ.resize(size);
        for (size_t i = 0; i < size; ++i) {
            const Vector3 at = list.entries[i].position->position();
            list.positionsX[i] = at.x;
            list.positionsY[i] = at.y;
            list.positionsZ[i] = at.z;
        }
        list.positionsAt = Transform::WatchedMoves();
        list.positionsRead = true;
    }
    constexpr float kNowhere = std::numeric_limits<float>::quiet_NaN();
    list.positionsX.resize(filled, kNowhere);
    list.positionsY.resize(filled, kNowhere);
    list.positionsZ.resize(filled, kNowhere);
    return list;
}

namespace {

// The lowest count and the nearest distance at it, per lane, over the candidates noted in
// that lane: the lanes together give what NextPass::Note gives one candidate at a time,
// since both keep the least (count, distance) pair, whatever the order.
struct LaneNotes {
    __m128i counts = _mm_set1_epi32(std::numeric_limits<int32_t>::max());
    __m128 distancesSq = _mm_set1_ps(std::numeric_limits<float>::infinity());

    // The lanes of `noted` (all bits set or none) count in; their distances are never NaN.
    void Note(__m128 noted, __m128i attackers, __m128 candidateDistancesSq) {
        const __m128i notedBits = _mm_castps_si128(noted);
        const __m128i notedCounts = Select(notedBits, attackers, _mm_set1_epi32(std::numeric_limits<int32_t>::max()));
        const __m128 notedDistances =
            Select(noted, candidateDistancesSq, _mm_set1_ps(std::numeric_limits<float>::infinity()));
        const __m128i lower = _mm_cmplt_epi32(notedCounts, counts);
        const __m128 atLowest = _mm_castsi128_ps(_mm_cmpeq_epi32(notedCounts, counts));
        const __m128 nearestThere = Select(atLowest, _mm_min_ps(distancesSq, notedDistances), distancesSq);
        counts = Select(lower, notedCounts, counts);
        distancesSq = Select(_mm_castsi128_ps(lower), notedDistances, nearestThere);
    }
    // A lane that noted no one adds nothing (a count as high as its mark leaves the search anyway).
    template <class Pass>
    void Into(Pass& next) const {
        alignas(16) int32_t laneCounts[4];
        alignas(16) float laneDistancesSq[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(laneCounts), counts);
        _mm_store_ps(laneDistancesSq, distancesSq);
        for (size_t lane = 0; lane < 4; ++lane)
            if (laneCounts[lane] != std::numeric_limits<int32_t>::max()) next.Note(laneCounts[lane], laneDistancesSq[lane]);
    }

    static __m128i Select(__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
};

}  // namespace

void NPCManager::NearerList::Reserve(size_t slots) {
    if (index.size() >= slots) return;
    index.resize(slots);
    distanceSq.resize(slots);
    attackers.resize(slots);
}

void NPCManager::NearerList::FillLastBlock() {
    for (size_t k = count; k % kSearchBlock != 0; ++k) distanceSq[k] = std::numeric_limits<float>::quiet_NaN();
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
    const auto attackersOf = [&](uint32_t index) -> int64_t { return *list.attackerCounts[index]; };
    const bool searcherIsCandidate = std::binary_search(list.unitsByAddress.begin(), list.unitsByAddress.end(),
                                                        Attacker_NPC, std::less<const NPCBehaviour*>{});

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

    const size_t blocks = list.blockCounts.size();
    nearerThanBest_.Reserve((blocks + 1) * kSearchBlock);
    keptForNextPass_.Reserve((blocks + 1) * kSearchBlock);
    NearerList* nearer = &nearerThanBest_;
    nearer->count = 0;
    // Writes the lanes of `kept` (a movemask) of one block to the next slots of `to`: every
    // lane is written, and the slot taken or not, as which lanes stay follows no pattern.
    const auto keepLanes = [](NearerList& to, int kept, __m128i index, __m128 distancesSq, __m128i attackers) {
        if (kept == (1 << kSearchBlock) - 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&to.index[to.count]), index);
            _mm_storeu_ps(&to.distanceSq[to.count], distancesSq);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&to.attackers[to.count]), attackers);
            to.count += kSearchBlock;
            return;
        }
        alignas(16) uint32_t laneIndex[kSearchBlock];
        alignas(16) float laneDistanceSq[kSearchBlock];
        alignas(16) int32_t laneAttackers[kSearchBlock];
        _mm_store_si128(reinterpret_cast<__m128i*>(laneIndex), index);
        _mm_store_ps(laneDistanceSq, distancesSq);
        _mm_store_si128(reinterpret_cast<__m128i*>(laneAttackers), attackers);
        for (size_t lane = 0; lane < kSearchBlock; ++lane) {
            to.Put(to.count, {laneIndex[lane], laneDistanceSq[lane], laneAttackers[lane]});
            to.count += (kept >> lane) & 1;
        }
    };
    const __m128i laneOffsets = _mm_setr_epi32(0, 1, 2, 3);

    // The first pass walks the whole roster in order, working out distances as it goes.
    // Best only shrinks, so a candidate at or beyond it can never be taken again: only
    // those nearer that it did not admit are kept for the later passes, in roster order.
    // It works out a block of distances at once, with the very steps of
    // (position - CurrentPos).sqrMagnitude() (x*x + y*y, then + z*z); a block with no one
    // to take keeps its nearer ones straight away, any other is walked one candidate at a time.
    bool endedAtAircraft = false;
    bool tookAny = false;
    const __m128 fromX = _mm_set1_ps(CurrentPos.x);
    const __m128 fromY = _mm_set1_ps(CurrentPos.y);
    const __m128 fromZ = _mm_set1_ps(CurrentPos.z);
    const __m128i one = _mm_set1_epi32(1);
    for (size_t block = 0; block < blocks; ++block) {
        const size_t first = block * kSearchBlock;
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&list.positionsX[first]), fromX);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&list.positionsY[first]), fromY);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&list.positionsZ[first]), fromZ);
        const __m128 distancesSq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 nearerLanes = _mm_cmplt_ps(distancesSq, _mm_set1_ps(best));
        const int nearerMask = _mm_movemask_ps(nearerLanes);
        if (nearerMask == 0) continue;
        const int32_t* sideBySide = list.blockCounts[block];
        const int32_t* const* cells = &list.attackerCounts[first];
        const __m128i counts = sideBySide ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(sideBySide))
                                          : _mm_setr_epi32(*cells[0], *cells[1], *cells[2], *cells[3]);
        const int freeMask = endedAtAircraft ? 0 : _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(counts, one)));
        if ((nearerMask & freeMask) == 0) {
            keepLanes(*nearer, nearerMask, _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(first)), laneOffsets),
                      distancesSq, counts);
            continue;
        }
        alignas(16) float laneDistanceSq[kSearchBlock];
        _mm_store_ps(laneDistanceSq, distancesSq);
        for (uint32_t lane = 0; lane < kSearchBlock; ++lane) {
            const uint32_t i = static_cast<uint32_t>(first) + lane;
            const float distanceSq = laneDistanceSq[lane];
            if (!(distanceSq < best)) continue;
            // Read again: a candidate taken just before may have been the searcher's count.
            const int32_t attackers = *cells[lane];
            // Past an aircraft that ended the pass, or not admitted by it: kept for later passes.
            // A taken candidate (or that aircraft) is at the best distance and never looked at again.
            if (endedAtAircraft || attackers > 0) {
                nearer->Put(nearer->count++, {i, distanceSq, attackers});
                continue;
            }
            tookAny = true;
            if (!consider({i, distanceSq, attackers})) endedAtAircraft = true;
        }
    }
    nearer->FillLastBlock();
    // With nothing taken, best is still infinite: every kept candidate stays, and the next
    // pass is the lowest count among them.
    NextPass next;
    bool nextIsKnown = !tookAny;
    if (nextIsKnown) {
        // Two sets of lanes, every other block, so that neither waits on the other.
        LaneNotes evenBlocks, oddBlocks;
        const NearerList& kept = *nearer;
        const __m128 everyLane = _mm_castsi128_ps(_mm_set1_epi32(-1));
        size_t first = 0;
        for (; first + 2 * kSearchBlock <= kept.count; first += 2 * kSearchBlock) {
            evenBlocks.Note(everyLane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kept.attackers[first])),
                            _mm_loadu_ps(&kept.distanceSq[first]));
            const size_t second = first + kSearchBlock;
            oddBlocks.Note(everyLane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kept.attackers[second])),
                           _mm_loadu_ps(&kept.distanceSq[second]));
        }
        for (; first < kept.count; first += kSearchBlock) {
            // The last block's filling is NaN, which is never nearer than anything.
            const __m128 distancesSq = _mm_loadu_ps(&kept.distanceSq[first]);
            evenBlocks.Note(_mm_cmpord_ps(distancesSq, distancesSq),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kept.attackers[first])), distancesSq);
        }
        evenBlocks.Into(next);
        oddBlocks.Into(next);
    }
    // Drops the candidates no longer nearer than the best, noting the others' counts above `pass` in `noted`.
    const auto keepNearerThanBest = [&](int64_t pass, NextPass* noted) {
        NearerList& list = *nearer;
        size_t kept = 0;
        for (size_t k = 0; k < list.count; ++k) {
            const Nearer entry = list[k];
            if (!(entry.distanceSq < best)) continue;
            if (noted && entry.attackers > pass) noted->Note(entry.attackers, entry.distanceSq);
            list.Put(kept++, entry);
        }
        list.count = kept;
        list.FillLastBlock();
    };

    const int64_t passes = static_cast<int64_t>(Attackers.size()) + 1;
    int64_t pass = 0;
    for (;;) {
        if (endedAtAircraft || searcherIsCandidate) {
            // The next pass sees candidates this one did not reach (or counts that changed),
            // so it is the very next one, walked in full.
            keepNearerThanBest(pass, nullptr);
            if (++pass >= passes) break;
            endedAtAircraft = false;
            for (size_t k = 0; k < nearer->count; ++k) {
                const Nearer entry = (*nearer)[k];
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
            keepNearerThanBest(pass, &next);
        }
        pass = next.pass;
        if (pass >= passes) break;
        // The pass admits exactly the candidates at that lowest count and ends with `best` at
        // the nearest of them (unless an aircraft ends it early), so it can already sort out
        // who stays for the pass after it, and what that pass will be. A block with no one to
        // take only sorts; any other is walked one candidate at a time. (The pass is a count,
        // so it fits one.)
        const float bestAfterPass = next.distanceSq;
        next = {};
        LaneNotes keptNotes;
        NearerList& from = *nearer;
        NearerList& kept = nearer == &nearerThanBest_ ? keptForNextPass_ : nearerThanBest_;
        kept.count = 0;
        const __m128i passLanes = _mm_set1_epi32(static_cast<int32_t>(pass));
        const __m128 bestAfterPassLanes = _mm_set1_ps(bestAfterPass);
        for (size_t first = 0; first < from.count; first += kSearchBlock) {
            const __m128 distancesSq = _mm_loadu_ps(&from.distanceSq[first]);
            const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from.attackers[first]));
            const __m128 above = _mm_castsi128_ps(_mm_cmpgt_epi32(counts, passLanes));
            const __m128 stays = _mm_and_ps(above, _mm_cmplt_ps(distancesSq, bestAfterPassLanes));
            const int takeMask = _mm_movemask_ps(_mm_andnot_ps(above, _mm_cmplt_ps(distancesSq, _mm_set1_ps(best))));
            if (takeMask == 0) {
                const int staysMask = _mm_movemask_ps(stays);
                if (staysMask == 0) continue;
                keptNotes.Note(stays, counts, distancesSq);
                keepLanes(kept, staysMask, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from.index[first])),
                          distancesSq, counts);
                continue;
            }
            for (size_t k = first; k < first + kSearchBlock; ++k) {
                const Nearer entry = from[k];
                const int64_t attackers = entry.attackers;
                if (attackers > pass) {
                    if (entry.distanceSq < bestAfterPass) {
                        kept.Put(kept.count++, entry);
                        next.Note(attackers, entry.distanceSq);
                    }
                } else if (entry.distanceSq < best && !consider(entry)) {
                    endedAtAircraft = true;  // the nearer ones stay whole for the pass-by-pass branch
                    break;
                }
            }
            if (endedAtAircraft) break;
        }
        if (endedAtAircraft) continue;
        kept.FillLastBlock();
        keptNotes.Into(next);
        nearer = &kept;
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
    // StartBattle ends this loop by clearing check. Because the lists are asked anew each time,
    // the button is locked again within half a second when a side becomes empty.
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

// Only sets the units going: BattleStarted, the grids, the totals and check stay untouched, so the
// play-button routine keeps running and no counts appear while BattleStarted is false.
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

// Without a target the camera object is still switched on, but it stays where it is.
void NPCManager::ActivateActionCam(Transform* Target) {
    if (!camm) return;
    camm->SetActive(true);
    if (Target) camm->transform().SetPosition(Target->position());
    if (auto* actionCamera = camm->GetComponentInChildren<ActionCamera>()) actionCamera->SetTarget(Target);
}

Routine NPCManager::FadeActive(Ref<GameObject> obj, float time) {
    // The object is tested after the wait because it may have been destroyed meanwhile; obj is
    // passed by value, so the suspended routine holds its own reference.
    co_await WaitForSeconds{time};
    if (obj) obj->SetActive(true);
}

void NPCManager::MoveOut() { info.MoveOut(); }
void NPCManager::MoveIn() { info.MoveIn(); }

// ---- grids ---------------------------------------------------------------------

void NPCManager::GenerateGrid(Transform* ParentObj, AssetRef<Material> M1, AssetRef<Material> M2) {
    if (!ParentObj || !world()) return;
    // The materials arrive as copies, so moving them on leaves TeamAM1 and TeamAM2 intact for the
    // second grid that Awake builds.
    BuildGrid(*world(), *ParentObj, GridSettings{Rows, Columns, CellOffset, Cell.get(), std::move(M1), std::move(M2)});
}

}  // namespace skirmish
