// Cost of the frame loop itself: per 1,000 behaviours with Update, and per
// 1,000 routine resumes.

#include <benchmark/benchmark.h>

#include "platform/World.h"

using namespace skirmish;

namespace {

class Spinner : public Behaviour {
public:
    SKIRMISH_COMPONENT(Spinner, Behaviour)
    float angle = 0;
    // deltaTime keeps the work to one read and one add per behaviour, so the figure is mostly the
    // loop's own cost.
    void Update() override { angle += world()->time.deltaTime; }
};

class Waiter : public Behaviour {
public:
    SKIRMISH_COMPONENT(Waiter, Behaviour)
    WaitForSeconds wait{0};  // due every frame: every frame resumes every routine
    int resumes = 0;
    // The loop has no exit, so a single StartRoutine lasts for the whole run. As a member
    // coroutine it reaches wait and resumes through this, so its Waiter must outlive it.
    Routine Loop() {
        while (true) {
            ++resumes;
            co_await wait;
        }
    }
};

}  // namespace

SKIRMISH_FIELDS(Spinner, angle)
SKIRMISH_FIELDS(Waiter)

static void FrameWithUpdatingBehaviours(benchmark::State& state) {
    World world;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) world.CreateGameObject("spinner").AddComponent<Spinner>();
    // The first frame runs untimed, so one-off work on fresh objects stays out of the figure.
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    // kIsRate with kInvert reports seconds divided by this value. With 10,000 behaviours each
    // iteration adds 10, so a frame's time is divided by ten.
    state.counters["time_per_1000_behaviours"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithUpdatingBehaviours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void FrameWithResumingRoutines(benchmark::State& state) {
    World world;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto& waiter = world.CreateGameObject("waiter").AddComponent<Waiter>();
        waiter.StartRoutine(waiter.Loop());
    }
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    // The divisor assumes one resume per waiter per frame. A longer wait would make the reported
    // time too low.
    state.counters["time_per_1000_resumes"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithResumingRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
