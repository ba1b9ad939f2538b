// A headless 120 v 120 battle of mixed armies: foot soldiers and cavalry
// beside archers, catapults, mages, beam casters, a carrier with its planes and
// dragons. Measures game seconds simulated per wall second, the projectiles in
// flight at the busiest frame and the peak resident memory (getrusage).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "battle/BattleSetup.h"
#include "support/BattleBench.h"
#include "support/PhysicsFloor.h"
#include "battle/NPCManager.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/World.h"
#include "units/NPCProjectileBullet.h"

namespace {

using namespace skirmish;
using bench::PeakResidentMegabytes;

int ProjectilesInFlight(World& world) {
    ObjectPool& pool = world.Module<PoolManager>().Pool("Projectiles");
    int flying = 0;
    for (NPCProjectileBullet* shot : world.FindObjectsOfType<NPCProjectileBullet>())
        if (pool.IsSpawned(shot->gameObject())) ++flying;
    return flying;
}

void BM_MixedBattle_120v120(benchmark::State& state) {
    Log::SetLevel(LogLevel::Off);
    double gameSeconds = 0, wallSeconds = 0, frames = 0;
    int peakProjectiles = 0, units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BattleOptions options;
        options.teamA = "Knights:Footman*30,Paladin*10,Longbowman*36,Trebuchet*10,Wizard*30,Airship*4";
        options.teamB = "Orcs:Grunt*30,Wolfrider*10,Javelineer*36,Shaman*30,Juggernaut*6,Wyvern*8";
        options.seed = 42;
        options.maxTimeSeconds = 300;
        BattlePlan plan;
        std::unique_ptr<World> world = bench::StartBenchBattle(state, options, "skirmish-bench-mixed", plan);
        if (!world) return;
        NPCManager* manager = NPCManager::Instance();
        units = manager ? manager->TeamACount + manager->TeamBCount : 0;
        state.ResumeTiming();

        // Frame by frame (rather than RunBattle) so that every frame's
        // projectiles are counted; the counting is left out of the timing.
        const float frameSeconds = 1.0f / plan.fps;
        const double start = world->time.time;
        auto wallStart = std::chrono::steady_clock::now();
        std::chrono::duration<double> counting{0};
        while (world->time.time - start < options.maxTimeSeconds && manager && manager->TeamACount > 0 &&
               manager->TeamBCount > 0) {
            world->Step(frameSeconds);
            frames += 1;
            auto countStart = std::chrono::steady_clock::now();
            peakProjectiles = std::max(peakProjectiles, ProjectilesInFlight(*world));
            counting += std::chrono::steady_clock::now() - countStart;
        }
        wallSeconds += (std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart) - counting).count();
        gameSeconds += world->time.time - start;
        benchmark::DoNotOptimize(manager->TeamACount);
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["frames_per_wall_s"] = frames / wallSeconds;
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["units_at_start"] = units;
    state.counters["peak_projectiles_in_flight"] = peakProjectiles;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    bench::ReportFloor(state, units, gameSeconds / wallSeconds);
}

BENCHMARK(BM_MixedBattle_120v120)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
