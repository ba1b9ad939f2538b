// A headless 120 v 120 battle of ground units from the play button to the
// results panel: game seconds simulated per wall second, frames per second and
// the peak resident memory of the process (getrusage ru_maxrss), and beside
// them the physics floor of as many units (Bullet alone, walking and pressing,
// measured right after the battle in the same run) with the battle's cost as a
// multiple of the pressing floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "battle/BattleSetup.h"
#include "support/BattleBench.h"
#include "support/PhysicsFloor.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace {

using namespace skirmish;
using bench::PeakResidentMegabytes;

void BM_Battle_120v120(benchmark::State& state) {
    Log::SetLevel(LogLevel::Off);
    double gameSeconds = 0, decidedSeconds = 0, wallSeconds = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BattleOptions options;
        options.teamA = "Knights:Footman*60,Paladin*60";
        options.teamB = "Orcs:Grunt*50,Wolfrider*40,Juggernaut*30";
        options.seed = 42;
        BattlePlan plan;
        std::unique_ptr<World> world = bench::StartBenchBattle(state, options, "skirmish-bench-battle", plan);
        if (!world) return;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        BattleResult result = RunBattle(*world, plan);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += result.simulatedSeconds;
        frames += static_cast<double>(result.frames);
        decidedSeconds += result.durationSeconds;
        benchmark::DoNotOptimize(result);
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["frames_per_wall_s"] = frames / wallSeconds;
    state.counters["battle_s"] = decidedSeconds / static_cast<double>(state.iterations());
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    bench::ReportFloor(state, 240, gameSeconds / wallSeconds);
}

BENCHMARK(BM_Battle_120v120)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
