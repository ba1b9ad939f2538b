// The target search over 120 v 120 rosters, and over 2,000 v 2,000 on the large
// field (where a roster's units no longer fit in the caches): searches and
// candidate checks per second. A search over N own units and M enemies may check up to (N + 1) x M
// candidates; "as set up" uses the attacker counts the units hold after their
// own first searches, "all busy" gives every enemy a count that only the last
// pass admits, so every pass runs in full. The literal variants run the
// search pass by pass with no shortcut, for comparison.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>
#include <string>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCWeapon.h"

namespace {

using namespace skirmish;

struct Rosters {
    std::unique_ptr<World> world;
    NPCManager* manager = nullptr;
};

// One battle set up at a time (the manager in office is the last one set up).
Rosters& SetUp(int32_t units) {
    static Rosters rosters;
    static int32_t current = 0;
    if (current != units) {
        Log::SetLevel(LogLevel::Off);
        Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / "skirmish-bench-search");
        rosters = {};
        BattleOptions options;
        options.teamA = "Knights:Footman*" + std::to_string(units);
        options.teamB = "Orcs:Grunt*" + std::to_string(units);
        if (units > 120) options.field = "large";
        std::string error;
        auto plan = PlanBattle(options, error);
        if (plan) rosters.world = SetUpBattle(*plan, error);
        rosters.manager = NPCManager::Instance();
        current = units;
    }
    return rosters;
}

void Search(benchmark::State& state, int32_t units, bool allBusy) {
    Rosters& rosters = SetUp(units);
    if (!rosters.manager) {
        state.SkipWithError("the battle could not be set up");
        return;
    }
    NPCManager& manager = *rosters.manager;
    const int32_t busy = static_cast<int32_t>(manager.TeamA_NPC.size());
    std::vector<int32_t> saved;
    for (const NPCs& enemy : manager.TeamB_NPC) {
        saved.push_back(enemy.AI->CurrentAttackers);
        if (allBusy) enemy.AI->CurrentAttackers = busy;
    }
    size_t next = 0;
    int64_t nominalChecks = 0;
    for (auto _ : state) {
        NPCBehaviour& unit = *manager.TeamA_NPC[next].AI;
        next = (next + 1) % manager.TeamA_NPC.size();
        unit.ClearAttackerList();
        benchmark::DoNotOptimize(manager.FindNearestNPC(NPCTeams::TeamA, &unit.transform(), &unit, false));
        nominalChecks += static_cast<int64_t>(manager.TeamA_NPC.size() + 1) * static_cast<int64_t>(manager.TeamB_NPC.size());
    }
    for (size_t i = 0; i < saved.size(); ++i) manager.TeamB_NPC[i].AI->CurrentAttackers = saved[i];
    state.counters["searches/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["candidate_checks/s"] = benchmark::Counter(static_cast<double>(nominalChecks), benchmark::Counter::kIsRate);
}

// The search pass by pass with no shortcut, over the roster
// as it stands (every entry's references checked at every pass, no pass
// skipped): the cost the manager's search is compared with.
Transform* LiteralSearch(const std::vector<NPCs>& attackers, const std::vector<NPCs>& targets, Vector3 position,
                         NPCBehaviour& searcher) {
    const NPCWeapon* weapon = searcher.GetComponent<NPCWeapon>();
    const bool melee = weapon && weapon->Weapon == NPCWeapons::MELEE;
    float best = std::numeric_limits<float>::infinity();
    Transform* result = nullptr;
    for (size_t pass = 0; pass < attackers.size() + 1; ++pass) {
        for (const NPCs& candidate : targets) {
            Transform* at = candidate.AITransform.get();
            if (!at) continue;
            const float d = (at->position() - position).sqrMagnitude();
            if (!(d < best)) continue;
            NPCBehaviour* unit = candidate.AI.get();
            if (!unit) continue;
            if (unit->CurrentAttackers > static_cast<int32_t>(pass)) continue;
            const NPCBehaviourType* kind = unit->GetBehaviouType();
            if (kind && (kind->Type == NPCTypes::AirWithContinueFire || kind->Type == NPCTypes::AirWithStaticFire) &&
                melee) {
                best = d;
                break;
            }
            result = at;
            searcher.TargetAI_B = unit;
            searcher.AssignAttacker(at, unit);
            best = d;
        }
    }
    return result;
}

void LiteralSearchBench(benchmark::State& state, int32_t units, bool allBusy) {
    Rosters& rosters = SetUp(units);
    if (!rosters.manager) {
        state.SkipWithError("the battle could not be set up");
        return;
    }
    NPCManager& manager = *rosters.manager;
    const int32_t busy = static_cast<int32_t>(manager.TeamA_NPC.size());
    std::vector<int32_t> saved;
    for (const NPCs& enemy : manager.TeamB_NPC) {
        saved.push_back(enemy.AI->CurrentAttackers);
        if (allBusy) enemy.AI->CurrentAttackers = busy;
    }
    size_t next = 0;
    for (auto _ : state) {
        NPCBehaviour& unit = *manager.TeamA_NPC[next].AI;
        next = (next + 1) % manager.TeamA_NPC.size();
        unit.ClearAttackerList();
        benchmark::DoNotOptimize(LiteralSearch(manager.TeamA_NPC, manager.TeamB_NPC, unit.transform().position(), unit));
    }
    for (size_t i = 0; i < saved.size(); ++i) manager.TeamB_NPC[i].AI->CurrentAttackers = saved[i];
    state.counters["searches/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TargetSearch_120v120_AsSetUp(benchmark::State& state) { Search(state, 120, false); }
void BM_TargetSearch_Literal_120v120_AsSetUp(benchmark::State& state) { LiteralSearchBench(state, 120, false); }
void BM_TargetSearch_Literal_120v120_AllBusy(benchmark::State& state) { LiteralSearchBench(state, 120, true); }
void BM_TargetSearch_120v120_AllBusy(benchmark::State& state) { Search(state, 120, true); }
void BM_TargetSearch_2000v2000_AsSetUp(benchmark::State& state) { Search(state, 2000, false); }
void BM_TargetSearch_2000v2000_AllBusy(benchmark::State& state) { Search(state, 2000, true); }
void BM_TargetSearch_Literal_2000v2000_AsSetUp(benchmark::State& state) { LiteralSearchBench(state, 2000, false); }

BENCHMARK(BM_TargetSearch_120v120_AsSetUp);
BENCHMARK(BM_TargetSearch_120v120_AllBusy);
BENCHMARK(BM_TargetSearch_Literal_120v120_AsSetUp);
BENCHMARK(BM_TargetSearch_Literal_120v120_AllBusy);
// Set up once for the three (several seconds).
BENCHMARK(BM_TargetSearch_2000v2000_AsSetUp);
BENCHMARK(BM_TargetSearch_2000v2000_AllBusy);
BENCHMARK(BM_TargetSearch_Literal_2000v2000_AsSetUp);

}  // namespace

BENCHMARK_MAIN();
