// Cost of the presentation services per frame: animators posing a
// six-part humanoid, running tweens, and rendering a sound clip to PCM.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/tween/Tween.h"

using namespace skirmish;

namespace {

// Each key is a time followed by three values. The last key of every track equals its first, so
// the 0.8 s loop has no jump. Paths are relative to the object with the Animator and must match
// the names BuildHumanoid gives: the arms are under Body, the legs directly under the root.
const char* const WalkController = R"({
  "clips": { "walk": { "loop": true, "smooth": true, "tracks": [
    { "path": "Body", "property": "position", "keys": [[0, 0,1,0], [0.4, 0,1.05,0], [0.8, 0,1,0]] },
    { "path": "Body/Head", "property": "rotation", "keys": [[0, 0,-5,0], [0.4, 0,5,0], [0.8, 0,-5,0]] },
    { "path": "Body/ArmL", "property": "rotation", "keys": [[0, 30,0,0], [0.4, -30,0,0], [0.8, 30,0,0]] },
    { "path": "Body/ArmR", "property": "rotation", "keys": [[0, -30,0,0], [0.4, 30,0,0], [0.8, -30,0,0]] },
    { "path": "LegL", "property": "rotation", "keys": [[0, -25,0,0], [0.4, 25,0,0], [0.8, -25,0,0]] },
    { "path": "LegR", "property": "rotation", "keys": [[0, 25,0,0], [0.4, -25,0,0], [0.8, 25,0,0]] } ] } },
  "states": [ { "name": "Walk", "clip": "walk" } ]
})";

// No file is opened here: the JSON is the string above, and the path and name only give the
// controller an identity. Malformed JSON would throw from parse.
AssetRef<AnimatorController> Walk() {
    LoadContext ctx;
    ctx.file = "animations/bench.json";
    return AssetRef<AnimatorController>(AnimatorController::LoadAsset(Json::parse(WalkController), ctx),
                                        "animations/bench");
}

// Renaming or moving a part here means changing the matching track path as well, or that track has
// nothing to pose.
void BuildHumanoid(World& world, const AssetRef<AnimatorController>& controller) {
    GameObject& unit = world.CreateGameObject("Unit");
    GameObject& body = world.CreateGameObject("Body", &unit.transform());
    for (const char* part : {"Head", "ArmL", "ArmR"}) world.CreateGameObject(part, &body.transform());
    for (const char* part : {"LegL", "LegR"}) world.CreateGameObject(part, &unit.transform());
    unit.AddComponent<Animator>().controller = controller;
}

}  // namespace

static void FrameWithWalkingHumanoids(benchmark::State& state) {
    World world;
    // One controller is loaded and handed to every humanoid, so parsing is neither repeated nor
    // timed.
    auto controller = Walk();
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) BuildHumanoid(world, controller);
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    // With 200 animators each iteration adds 0.2, so the frame time is multiplied by five to give
    // the figure for 1,000.
    state.counters["time_per_1000_animators"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithWalkingHumanoids)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

static void FrameWithRunningTweens(benchmark::State& state) {
    World world;
    const auto count = static_cast<int>(state.range(0));
    std::vector<Transform*> targets;
    for (int i = 0; i < count; ++i) targets.push_back(&world.CreateGameObject("Panel").transform());
    // A duration of 1e9 seconds means no tween finishes during the run, so every timed frame
    // updates all of them.
    for (Transform* target : targets) Tween::Scale(*target, Vector3::one(), 1e9f).SetEase(Ease::OutBounce);
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    state.counters["time_per_1000_tweens"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithRunningTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

static void RenderOneSecondClip(benchmark::State& state) {
    AudioClip clip;
    // The benchmark argument is the enum value as an integer; the registration below casts it the
    // other way.
    clip.waveform = static_cast<Waveform>(state.range(0));
    clip.frequencyHz = 220;
    // The pitch falls from 220 to 55 Hz, two octaves, so the frequency changes throughout the
    // clip.
    clip.endFrequencyHz = 55;
    clip.durationSeconds = 1;
    // The rendered samples are not used otherwise, so DoNotOptimize keeps the work from being
    // removed.
    for (auto _ : state) benchmark::DoNotOptimize(RenderClip(clip));
    state.SetLabel(EnumName(clip.waveform));
}
BENCHMARK(RenderOneSecondClip)->Arg(static_cast<int>(Waveform::Sine))->Arg(static_cast<int>(Waveform::Noise))
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
