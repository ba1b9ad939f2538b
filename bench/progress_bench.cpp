// What the progress layer costs: a save (digest + atomic write), a load with
// its digest check, the first catalogue load and a character query.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "GameMetaSystem/GameMeta.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "progress/GameStartup.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace {

using namespace skirmish;

// A data folder of its own with a started game (the shipped catalogue's roster).
struct BenchProgress {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "skirmish-progress-bench";
    BenchProgress() {
        ProcessContext::Reset();
        Log::SetLevel(LogLevel::Off);
        std::filesystem::create_directories(folder);
        Storage::SetPersistentDataPath(folder);
        ZRN_SaveLoad::DeleteProgress();
        StartUpProgress();
    }
    ~BenchProgress() { std::filesystem::remove_all(folder); }
};

void SaveProgress(benchmark::State& state) {
    BenchProgress progress;
    for (auto _ : state) ZRN_SaveLoad::SaveProgress();
    state.counters["entries"] = static_cast<double>(SaveData::Instance()->CharacterIDs.size());
}
BENCHMARK(SaveProgress);

void LoadProgress(benchmark::State& state) {
    BenchProgress progress;
    for (auto _ : state) {
        SaveData::SetInstance(std::make_shared<SaveData>());
        ZRN_SaveLoad::LoadProgress();
    }
}
BENCHMARK(LoadProgress);

void FirstCatalogueLoad(benchmark::State& state) {
    Log::SetLevel(LogLevel::Off);
    size_t characters = 0;
    for (auto _ : state) {
        ProcessContext::Reset();  // drops the asset cache too: materials and icons load again
        characters = GameMeta::GetMetaList().size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(FirstCatalogueLoad);

void GetCharacterMeta(benchmark::State& state) {
    ProcessContext::Reset();
    const int characters = static_cast<int>(GameMeta::GetMetaList().size());
    int id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GameMeta::GetCharacterMeta(id, 0));
        id = (id + 1) % characters;
    }
}
BENCHMARK(GetCharacterMeta);

}  // namespace

BENCHMARK_MAIN();
