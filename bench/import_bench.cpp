// What the catalogue import costs on a large table: 100,000 rows read,
// converted and checked by loading the asset back, as `skirmish import` does.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "GameMetaSystem/CatalogueImport.h"
#include "GameMetaSystem/WritingScriptableObject.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"

namespace {

using namespace skirmish;

// `rows` table rows, `rowsPerCharacter` upgrade levels per character id.
std::filesystem::path WriteTable(int rows, int rowsPerCharacter) {
    auto path = std::filesystem::temp_directory_path() / fmt::format("skirmish-import-bench-{}-{}.csv", rows, rowsPerCharacter);
    std::ofstream out(path, std::ios::binary);
    out << "CharacterID,Army,Name,Type,Upgrades,Health,Damage,Speed,Range,AttackDelay,Coins,Gems\r\n";
    for (int row = 0; row < rows; ++row) {
        const int id = row / rowsPerCharacter + 1;
        const int level = row % rowsPerCharacter + 1;
        out << fmt::format("{},Knights,\"Character {}\",Melee,{},{},{:.1f},3.5,5,1.5,{},{}\r\n", id, id, level,
                           150 + 10 * level, 20 + 2.4 * level, 100 + 15 * level, 25 * (level - 1));
    }
    return path;
}

void ImportTable(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int rowsPerCharacter = static_cast<int>(state.range(1));
    const auto table = WriteTable(rows, rowsPerCharacter);
    Log::SetLevel(LogLevel::Off);
    size_t characters = 0;
    for (auto _ : state) {
        ProcessContext::Reset();
        auto asset = CatalogueImport::Import(table.string(), "");
        std::string text = CatalogueImport::CheckedAssetText(*asset, "bench.json");
        characters = asset->MetaData.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["rows"] = rows;
    state.counters["characters"] = static_cast<double>(characters);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(table);
}
// 100,000 rows as 25,000 characters of four levels, and as 100,000 characters of one.
BENCHMARK(ImportTable)->Args({100000, 4})->Args({100000, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
