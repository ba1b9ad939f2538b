// A headless 120 v 120 battle of ground units from the play button to the
// results panel: game seconds simulated per wall second, frames per second and
// the peak resident memory of the process (getrusage ru_maxrss).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>

#include "battle/BattleSetup.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "platform/World.h"

namespace {

using namespace skirmish;

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_Battle_120v120(benchmark::State& state) {
    Log::SetLevel(LogLevel::Off);
    Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / "skirmish-bench-battle");
    double gameSeconds = 0, decidedSeconds = 0, wallSeconds = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / "skirmish-bench-battle");
        BattleOptions options;
        options.teamA = "Knights:Footman*60,Paladin*60";
        options.teamB = "Orcs:Grunt*50,Wolfrider*40,Juggernaut*30";
        options.seed = 42;
        std::string error;
        BattlePlan plan;
        std::unique_ptr<World> world = StartSandboxBattle(options, plan, error);
        if (!world) {
            state.SkipWithError(error.c_str());
            return;
        }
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
}

BENCHMARK(BM_Battle_120v120)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
