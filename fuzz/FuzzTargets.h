#pragma once
// What each fuzz target does with one input, shared by the libFuzzer programs
// (the `fuzz` preset) and the regression test that replays every stored
// input in the normal suite. Each returns 0; a fault shows as a crash or a
// sanitizer report, never as a return value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skirmish::fuzz {

// The character table through the whole import: reader, conversion, asset check.
int CsvImport(const uint8_t* data, size_t size);
// The bytes as the save file at start-up: load, digest check, catalogue sync.
int SaveLoader(const uint8_t* data, size_t size);
// The bytes as a scene or template file: parsed, built, added to a world, one frame run.
int SceneLoading(const uint8_t* data, size_t size);
// The bytes as an input script, run on a small scene for a few seconds.
int InputScript(const uint8_t* data, size_t size);
// The bytes as the options of a sandbox battle, planned against the catalogue.
int BattleOptions(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/regressions
    int (*run)(const uint8_t* data, size_t size);
};
const std::vector<Target>& Targets();

}  // namespace skirmish::fuzz
