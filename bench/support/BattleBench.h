#pragma once
// What the battle benchmarks share: a fresh process and data folder per run,
// the battle started through the real scene, and the peak memory figure.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/BattleSetup.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "platform/World.h"

namespace skirmish::bench {

inline double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Resets the process context, points the data folder at a temporary one and
// starts the battle; null (and the benchmark marked as failed) if it cannot start.
inline std::unique_ptr<World> StartBenchBattle(benchmark::State& state, const BattleOptions& options,
                                               const std::string& dataFolderName, BattlePlan& plan) {
    ProcessContext::Reset();
    Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / dataFolderName);
    std::string error;
    std::unique_ptr<World> world = StartSandboxBattle(options, plan, error);
    if (!world) state.SkipWithError(error.c_str());
    return world;
}

}  // namespace skirmish::bench
