// The physics floor: Bullet alone with the bodies and contacts of a battle,
// for 240, 1,000 and 4,000 units, walking (no contacts) and pressing (two
// armies pushing into each other). Game seconds per wall second at the
// World's fixed step; no battle of as many units can run faster.

#include <benchmark/benchmark.h>

#include "support/PhysicsFloor.h"

namespace {

void BM_PhysicsFloor(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    const bool pressing = state.range(1) != 0;
    skirmish::bench::FloorFigures figures;
    for (auto _ : state) figures = skirmish::bench::RunPhysicsFloor(units, pressing, 10.0);
    state.SetLabel(pressing ? "pressing" : "walking");
    state.counters["game_s_per_wall_s"] = figures.gameSecondsPerWallSecond;
    state.counters["ms_per_step"] = figures.millisecondsPerStep;
    state.counters["touching_pairs"] = figures.touchingManifolds;
}

BENCHMARK(BM_PhysicsFloor)
    ->ArgsProduct({{240, 1000, 4000}, {0, 1}})
    ->ArgNames({"units", "pressing"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
