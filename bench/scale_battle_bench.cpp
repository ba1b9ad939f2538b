// Battles of foot soldiers at 30, 120, 432, 1,000 and 2,000 a side (the
// standard field up to 120, the large one above): the set-up time (loading
// the scene and placing every unit by touch, up to the play button; on the
// large field by a held drag per character, a frame a unit, as `battle` does), game
// seconds per wall second over at most a minute of battle, the peak resident
// memory so far (sizes run smallest first, so each figure is that size's
// peak), and the physics floor of as many units beside them. Pinned to one
// core it runs on one thread; given four (`taskset -c 3-6`), its physics
// shares the work among four.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

#include "battle/BattleSetup.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "platform/World.h"
#include "support/BattleBench.h"
#include "support/PhysicsFloor.h"

namespace {

using namespace skirmish;

void BM_ScaleBattle(benchmark::State& state) {
    Log::SetLevel(LogLevel::Off);
    const int perSide = static_cast<int>(state.range(0));
    double setupSeconds = 0, setupCpuSeconds = 0, gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        BattleOptions options;
        options.teamA = fmt::format("Knights:Footman*{}", perSide);
        options.teamB = fmt::format("Orcs:Grunt*{}", perSide);
        options.seed = 42;
        options.field = perSide > 120 ? "large" : "standard";
        options.maxTimeSeconds = 60;
        BattlePlan plan;
        const auto setupStart = std::chrono::steady_clock::now();
        const double setupCpuStart = bench::ProcessCpuSeconds();
        std::unique_ptr<World> world = bench::StartBenchBattle(state, options, "skirmish-bench-scale", plan);
        if (!world) return;
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
        setupCpuSeconds = bench::ProcessCpuSeconds() - setupCpuStart;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::ProcessCpuSeconds();
        BattleResult result = RunBattle(*world, plan);
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = bench::ProcessCpuSeconds() - cpuStart;
        gameSeconds = result.simulatedSeconds;
        benchmark::DoNotOptimize(result);
    }
    state.counters["setup_s"] = setupSeconds;
    state.counters["setup_cpu_s"] = setupCpuSeconds;
    state.counters["game_s"] = gameSeconds;
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["game_s_per_cpu_s"] = gameSeconds / cpuSeconds;
    state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
    // The physics may share its work among threads (as many as the cores it is
    // given, up to four): the battle's time is then the wall clock's, since the
    // processor time adds up every thread's.
    const int threads = WorkerPool::Shared().threads();
    state.counters["threads"] = threads;
    bench::ReportFloor(state, 2 * perSide, gameSeconds / (threads > 1 ? wallSeconds : cpuSeconds));
}

BENCHMARK(BM_ScaleBattle)->Arg(30)->Arg(120)->Arg(432)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
