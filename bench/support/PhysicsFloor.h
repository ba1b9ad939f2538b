#pragma once
// The physics floor of a battle: Bullet alone, set up the way PhysicsWorld
// sets it up (dbvt broadphase, sequential-impulse solver, one capsule inside a
// compound shape per unit, compounds meeting through the one-object algorithm
// the physics world registers, height and rotations frozen, each body's own
// gravity, the units at cell height so that they do not touch the ground, the
// ground a static box) and every unit moved every step as a move request
// moves it. Nothing of the game runs, so no battle can be cheaper than this.
//
// Walking: two armies walk away from each other, no unit touches another.
// Pressing: two armies push into each other from the first step, the fronts
// overlapping at their meeting line and every rank pushing on the one ahead.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/physics/Broadphase.h"
#include "platform/physics/CompoundPairAlgorithm.h"

namespace skirmish::bench {

// Seconds of processor time this process has used: on a machine shared with
// other work, the time the program really ran (wall time also counts waiting).
inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct FloorFigures {
    double gameSecondsPerWallSecond = 0;
    double gameSecondsPerCpuSecond = 0;
    double millisecondsPerStep = 0;
    int touchingManifolds = 0;  // at the last step
};

inline FloorFigures RunPhysicsFloor(int units, bool pressing, double gameSeconds) {
    constexpr float kStep = 0.02f;             // the fixed step of a World
    constexpr float kRadius = 0.35f;           // a foot soldier's capsule
    constexpr float kHeight = 1.9f;
    constexpr float kSpeed = 3.5f;             // world units per second
    constexpr float kSpacing = 1.5f;           // a pressing crowd; marching armies keep 3
    constexpr float kDrag = 2.0f;
    constexpr float kFriction = 0.6f;

    struct AcceptAll final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            return a->m_clientObject != b->m_clientObject;
        }
    } filter;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    physics_detail::CompoundPairAlgorithm::CreateFunc compoundPair;
    physics_detail::UseCompoundPairAlgorithm(dispatcher, configuration, compoundPair);
    physics_detail::Broadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));
    world.setForceUpdateAllAabbs(false);

    btBoxShape groundShape(btVector3(200, 0.5f, 200));
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    ground.setFriction(kFriction);
    world.addCollisionObject(&ground);

    const float damping = std::clamp(1.0f - std::pow(1.0f + kDrag * kStep, -1.0f / kStep), 0.0f, 1.0f);
    std::vector<std::unique_ptr<btCapsuleShape>> capsules;
    std::vector<std::unique_ptr<btCompoundShape>> compounds;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<float> headings;  // +1 walks towards +z, -1 towards -z
    std::vector<float> stops;     // pressing: how far from the meeting line a unit pushes
    const int perTeam = std::max(1, units / 2);
    const int columns = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(perTeam)) * 1.5));
    for (int i = 0; i < units; ++i) {
        const bool teamA = i < perTeam;
        const int slot = teamA ? i : i - perTeam;
        const float x = (static_cast<float>(slot % columns) - columns / 2.0f) * kSpacing;
        const float rank = static_cast<float>(slot / columns);
        // Fronts half a metre apart when pressing, back to back when walking.
        const float z = (pressing ? 0.6f : 0.0f) + kRadius + rank * kSpacing;
        const float heading = teamA ? (pressing ? 1.0f : -1.0f) : (pressing ? -1.0f : 1.0f);
        const btVector3 origin(x, kHeight * 0.5f + 0.05f, teamA ? -z : z);

        capsules.push_back(std::make_unique<btCapsuleShape>(kRadius, kHeight - 2 * kRadius));
        compounds.push_back(std::make_unique<btCompoundShape>(false));
        compounds.back()->addChildShape(btTransform::getIdentity(), capsules.back().get());
        btVector3 inertia;
        capsules.back()->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, compounds.back().get(), inertia);
        info.m_friction = kFriction;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody& body = *bodies.back();
        body.setWorldTransform(btTransform(btQuaternion::getIdentity(), origin));
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setLinearFactor(btVector3(1, 0, 1));
        body.setAngularFactor(btVector3(0, 0, 0));
        body.updateInertiaTensor();
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, -9.81f, 0));
        body.setDamping(damping, 0);
        body.setCcdMotionThreshold(kRadius);
        body.setCcdSweptSphereRadius(kRadius * 0.8f);
        world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        headings.push_back(heading);
        stops.push_back(0.5f * kRadius + rank * 1.9f * kRadius);
    }

    const int steps = std::max(1, static_cast<int>(gameSeconds / kStep));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (int step = 0; step < steps; ++step) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& body = *bodies[i];
            btTransform moved = body.getWorldTransform();
            btVector3 origin = moved.getOrigin() + btVector3(0, 0, headings[i] * kSpeed * kStep);
            // Pressing armies close up rank behind rank, the fronts overlapping at the meeting
            // line, and keep pushing there instead of walking through each other.
            if (pressing) origin.setZ(headings[i] > 0 ? std::min(origin.z(), -stops[i]) : std::max(origin.z(), stops[i]));
            moved.setOrigin(origin);
            body.setWorldTransform(moved);
            body.setInterpolationWorldTransform(moved);
            body.activate(true);
        }
        world.stepSimulation(kStep, 0, kStep);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuStart;

    FloorFigures figures;
    figures.gameSecondsPerWallSecond = steps * kStep / wall;
    figures.gameSecondsPerCpuSecond = steps * kStep / cpu;
    figures.millisecondsPerStep = 1000.0 * wall / steps;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        if (dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0) ++figures.touchingManifolds;
    for (auto& body : bodies) world.removeRigidBody(body.get());
    world.removeCollisionObject(&ground);
    return figures;
}

// The floor of `units` units beside a battle's `battleCpuRate` (game seconds
// per second of processor time): both floors and how many times the pressing
// floor the battle costs (by processor time, which other work on the machine
// does not inflate).
inline void ReportFloor(benchmark::State& state, int units, double battleCpuRate) {
    const FloorFigures walking = RunPhysicsFloor(units, false, 20.0);
    const FloorFigures pressing = RunPhysicsFloor(units, true, 20.0);
    state.counters["floor_walking_game_s_per_cpu_s"] = walking.gameSecondsPerCpuSecond;
    state.counters["floor_pressing_game_s_per_cpu_s"] = pressing.gameSecondsPerCpuSecond;
    state.counters["cost_vs_pressing_floor"] = battleCpuRate > 0 ? pressing.gameSecondsPerCpuSecond / battleCpuRate : 0;
}

}  // namespace skirmish::bench
