// Drawing cost of a battle at 1280x720 at each quality level: gathering the
// frame from the world and drawing it (shadow map, instanced meshes, sky,
// beams, particles). Frames follow each other as in the window: a frame is
// gathered on its own thread while the calling thread sends the one before,
// after finishing the picture before that (a window's buffer swap waits for
// it), so the time is the whole frame's. The CPU column is the main thread's
// processor time (vertices, triangle set-up), of which `draw_main_cpu_ms` is
// sending the frame (culling, vertices, set-up); `finish_wait_ms` is how long
// it waits for the rasteriser threads to fill the picture before;
// `gather_ms` and `gather_cpu_ms` are the gathering's wall-clock time and its
// thread's processor time (its helpers' not counted), `gather_wait_ms` how
// long the sent frame still waits for it; `all_threads_cpu_ms` is the
// processor time of every thread (rasteriser and gathering ones too), the
// frame's whole work, which a busy machine does not inflate as it does the
// wall-clock figures;
// `serial_ms` is one frame gathered, drawn and finished on its own. Needs a
// display: run it under `xvfb-run -s "-screen 0 1280x720x24"` to measure
// Mesa's llvmpipe; LP_NUM_THREADS sets its rasteriser threads.
//
// 120 v 120 is a real sandbox battle two seconds after the play button;
// 1,000 v 1,000 is that battle with every unit copied (the sandbox caps a
// team at 120), so the units are the real templates with their real parts.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

#include "battle/BattleSetup.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/rendering/QualitySettings.h"
#include "units/NPCBehaviour.h"
#include "viewer/FrameGatherer.h"
#include "viewer/FrameScene.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/SceneRenderer.h"
#include "viewer/Viewer.h"
#include "viewer/Window.h"

using namespace skirmish;
using namespace skirmish::viewer;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::unique_ptr<World> StartedBattle() {
    BattleOptions options;
    std::string error;
    if (!ParseBattleOptions("--a Knights*120 --b Orcs*120", options, error)) return nullptr;
    options.seed = 3;
    options.seedGiven = true;
    BattlePlan plan;
    std::unique_ptr<World> world = StartSandboxBattle(options, plan, error);
    if (!world) return nullptr;
    world->RunFor(2);
    return world;
}

// Copies every unit until each team has `unitsPerTeam`, each copy further back on its own side.
void GrowArmies(World& world, int unitsPerTeam) {
    std::vector<NPCBehaviour*> originals = world.FindObjectsOfType<NPCBehaviour>();
    int teamA = 0, teamB = 0;
    for (NPCBehaviour* unit : originals) (unit->Team == NPCTeams::TeamA ? teamA : teamB)++;
    for (int copy = 1; teamA < unitsPerTeam || teamB < unitsPerTeam; ++copy) {
        for (NPCBehaviour* unit : originals) {
            bool isA = unit->Team == NPCTeams::TeamA;
            int& count = isA ? teamA : teamB;
            if (count >= unitsPerTeam) continue;
            Transform& pose = unit->transform();
            Vector3 offset{static_cast<float>((copy % 3) - 1) * 30.0f, 0, (isA ? -8.0f : 8.0f) * static_cast<float>(copy / 3 + 1)};
            world.Instantiate(unit->gameObject(), pose.position() + offset, pose.rotation());
            ++count;
        }
    }
}

// Processor time of the whole program: every thread's, rasteriser threads included.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void DrawBattle(benchmark::State& state) {
    if (!HasDisplay()) {
        state.SkipWithError(kNoDisplayMessage);
        return;
    }
    Log::SetLevel(LogLevel::Off);
    std::string error;
    // One window for the whole program: opening SDL's video again and again
    // under Xvfb fails now and then.
    static std::unique_ptr<Window> window = Window::Open({kWidth, kHeight, "viewer_bench", true}, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    SceneRenderer renderer;
    if (!renderer.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    OffscreenTarget target(kWidth, kHeight);
    std::unique_ptr<World> world = StartedBattle();
    if (!world) {
        state.SkipWithError("the battle could not be set up");
        return;
    }
    GrowArmies(*world, static_cast<int>(state.range(0)));
    // After the battle's start-up, which applies the saved choice.
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(1)));
    FrameScene frame;
    // A few frames on their own first: the programs are built, and the
    // serial figure is taken.
    constexpr int kSerialFrames = 20;
    double serialSeconds = 0;
    for (int i = 0; i < kSerialFrames + 2; ++i) {
        auto start = std::chrono::steady_clock::now();
        CollectFrameScene(*world, kWidth, kHeight, std::nullopt, frame);
        renderer.Draw(frame, target.framebuffer());
        glFinish();
        if (i >= 2) serialSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Each round gathers the next frame on its own thread while the calling
    // thread finishes the picture before (a window's buffer swap waits for
    // it) and sends the gathered frame, as the window does.
    FrameScene nextFrame;
    FrameGatherer gatherer;
    double gatherSeconds = 0, gatherThreadSeconds = 0, gatherWaitSeconds = 0, drawThreadSeconds = 0, finishSeconds = 0;
    glFinish();
    double processStart = ProcessSeconds();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        gatherer.Start(*world, kWidth, kHeight, std::nullopt, nextFrame);
        glFinish();
        auto finished = std::chrono::steady_clock::now();
        finishSeconds += std::chrono::duration<double>(finished - start).count();
        double threadStart = ThreadSeconds();
        renderer.Draw(frame, target.framebuffer());
        glFlush();
        drawThreadSeconds += ThreadSeconds() - threadStart;
        auto sent = std::chrono::steady_clock::now();
        gatherer.Wait();
        gatherWaitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        gatherSeconds += gatherer.lastSeconds();
        gatherThreadSeconds += gatherer.lastThreadSeconds();
        std::swap(frame, nextFrame);
    }
    glFinish();
    double iterations = static_cast<double>(state.iterations());
    state.counters["all_threads_cpu_ms"] = 1000 * (ProcessSeconds() - processStart) / iterations;
    state.counters["serial_ms"] = 1000 * serialSeconds / kSerialFrames;
    state.counters["gather_ms"] = 1000 * gatherSeconds / iterations;
    state.counters["gather_cpu_ms"] = 1000 * gatherThreadSeconds / iterations;
    state.counters["gather_wait_ms"] = 1000 * gatherWaitSeconds / iterations;
    state.counters["draw_main_cpu_ms"] = 1000 * drawThreadSeconds / iterations;
    state.counters["finish_wait_ms"] = 1000 * finishSeconds / iterations;
    state.counters["renderers"] = frame.rendererCount;
    state.counters["objects"] = static_cast<double>(world->objectCount());
    state.counters["instances_drawn"] = static_cast<double>(renderer.instancesDrawnLastFrame());
    state.counters["batches"] = static_cast<double>(frame.batches.size());
    state.counters["draw_calls"] = renderer.drawCallsLastFrame();
    state.counters["triangles"] = static_cast<double>(renderer.trianglesDrawnLastFrame());
}

}  // namespace

// Quality levels 0, 2 and 4 are the game's three steps (4 is a new
// player's); 1, 3 and 5 exist for the platform's own scale.
BENCHMARK(DrawBattle)
    ->ArgNames({"units_per_team", "quality"})
    ->ArgsProduct({{120, 1000}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_MAIN();
