// Physics step and query costs at battle sizes.
//   physics_bench --benchmark_filter=Step
// Units stand as capsules on a ground box and walk by move requests, as they do in battle.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using namespace skirmish;

namespace {

constexpr float kStep = 0.02f;

struct Battlefield {
    World world;
    std::vector<Rigidbody*> units;

    explicit Battlefield(int unitCount) {
        GameObject& ground = world.CreateGameObject("Ground");
        // The box is 1 high, so a centre at -0.5 puts its top at y = 0. Capsules 2 high centred at
        // y = 1 then start just touching it.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {400, 1, 400};
        // Rounding the root up gives a nearly square grid that holds everyone: 240 units make 16
        // per row, 1,000 make 32 and 4,000 make 64.
        int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(unitCount))));
        for (int i = 0; i < unitCount; ++i) {
            GameObject& unit = world.CreateGameObject("Unit");
            unit.layer = i % 2 == 0 ? Layers::TeamA : Layers::TeamB;
            // Subtracting half the row width centres the grid. For 1,000 units x runs from -24 to
            // 22.5, and neighbours 1.5 apart with radius 0.4 have a gap of 0.7.
            float x = static_cast<float>(i % perRow) * 1.5f - perRow * 0.75f;
            float z = static_cast<float>(i / perRow) * 1.5f - perRow * 0.75f;
            unit.transform().SetPosition({x, 1.0f, z});
            auto& capsule = unit.AddComponent<CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 2.0f;
            auto& body = unit.AddComponent<Rigidbody>();
            // Without this, contacts could tip the capsules over and the bodies would no longer
            // stand like units.
            body.constraints = RigidbodyConstraints::FreezeRotation;
            units.push_back(&body);
        }
        for (int i = 0; i < 25; ++i) world.Step(kStep);  // settle on the ground
    }

    // Every unit walks half a metre per second, turning round every second.
    void Walk(int stepIndex) {
        // Fifty steps of 0.02 s make one second: steps 0 to 49 go towards +z and 50 to 99 come
        // back, so the grid never drifts off the ground.
        float direction = (stepIndex / 50) % 2 == 0 ? 1.0f : -1.0f;
        for (Rigidbody* unit : units)
            unit->MovePosition(unit->transform().position() + Vector3{0, 0, direction * 0.5f * kStep});
    }
};

void BM_StepWalkingCapsules(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        // The move requests come before the step that carries them out; each asks for 0.01 m.
        field.Walk(step++);
        field.world.Step(kStep);
    }
    state.counters["bodies"] = static_cast<double>(field.units.size());
}
BENCHMARK(BM_StepWalkingCapsules)->Arg(240)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_StepRestingCapsules(benchmark::State& state) {
    // The same field without move requests, so the gap to the walking benchmark is what movement
    // costs.
    Battlefield field(static_cast<int>(state.range(0)));
    for (auto _ : state) field.world.Step(kStep);
}
BENCHMARK(BM_StepRestingCapsules)->Arg(240)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

std::vector<Vector3> RandomPoints(int count, float halfWidth) {
    // The fixed seed gives the same points on every run, which keeps results comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-halfWidth, halfWidth);
    std::vector<Vector3> points;
    for (int i = 0; i < count; ++i) points.push_back({across(random), 0, across(random)});
    return points;
}

void BM_Raycast100Among1000(benchmark::State& state) {
    Battlefield field(1000);
    auto points = RandomPoints(100, 24);
    // Units alternate between the layers, so this mask leaves 500 of the 1,000 as candidates.
    LayerMask enemies = LayerMask::Only(Layers::TeamB);
    int hits = 0;
    for (auto _ : state) {
        for (Vector3 p : points) {
            RaycastHit hit;
            // The ray starts 30 up and 30 back and falls at 45 degrees, so it reaches p after
            // about 42 m, well inside the 100 m limit.
            hits += Physics::Raycast(Ray{p + Vector3{0, 30, -30}, Vector3{0, -1, 1}.normalized()}, hit, 100.0f, enemies);
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast100Among1000)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere100Among1000(benchmark::State& state) {
    Battlefield field(1000);
    auto points = RandomPoints(100, 24);
    LayerMask enemies = LayerMask::Only(Layers::TeamB);
    size_t found = 0;
    for (auto _ : state) {
        // Raising the centre by 1 puts the sphere at the capsules' mid-height.
        for (Vector3 p : points) found += Physics::OverlapSphere(p + Vector3{0, 1, 0}, 3.0f, enemies).size();
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OverlapSphere100Among1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
