// The target search over 120 v 120 rosters: searches and candidate checks per
// second. A search over N own units and M enemies may check up to (N + 1) x M
// candidates; "as set up" uses the attacker counts the units hold after their
// own first searches, "all busy" gives every enemy a count that only the last
// pass admits, so every pass runs in full. The literal variants run the
// search as the rules write it down, for comparison.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>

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

Rosters& SetUp120v120() {
    static Rosters rosters = [] {
        Log::SetLevel(LogLevel::Off);
        Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / "skirmish-bench-search");
        BattleOptions options;
        options.teamA = "Knights:Footman*120";
        options.teamB = "Orcs:Grunt*120";
        std::string error;
        Rosters r;
        auto plan = PlanBattle(options, error);
        if (plan) r.world = SetUpBattle(*plan, error);
        r.manager = NPCManager::Instance();
        return r;
    }();
    return rosters;
}

void Search(benchmark::State& state, bool allBusy) {
    Rosters& rosters = SetUp120v120();
    if (!rosters.manager) {
        state.SkipWithError("the 120 v 120 battle could not be set up");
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

// The search exactly as the rules write it down, pass by pass, over the roster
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

void LiteralSearchBench(benchmark::State& state, bool allBusy) {
    Rosters& rosters = SetUp120v120();
    if (!rosters.manager) {
        state.SkipWithError("the 120 v 120 battle could not be set up");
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

void BM_TargetSearch_120v120_AsSetUp(benchmark::State& state) { Search(state, false); }
void BM_TargetSearch_Literal_120v120_AsSetUp(benchmark::State& state) { LiteralSearchBench(state, false); }
void BM_TargetSearch_Literal_120v120_AllBusy(benchmark::State& state) { LiteralSearchBench(state, true); }
void BM_TargetSearch_120v120_AllBusy(benchmark::State& state) { Search(state, true); }

BENCHMARK(BM_TargetSearch_120v120_AsSetUp);
BENCHMARK(BM_TargetSearch_120v120_AllBusy);
BENCHMARK(BM_TargetSearch_Literal_120v120_AsSetUp);
BENCHMARK(BM_TargetSearch_Literal_120v120_AllBusy);

}  // namespace

BENCHMARK_MAIN();
