// The step's contact solving shared among threads gives Bullet's own result, bit
// for bit: a plain Bullet world and one solving through IslandSolver step the
// same scene side by side.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/WorkerPool.h"
#include "platform/physics/IslandSolver.h"

using skirmish::WorkerPool;
using skirmish::physics_detail::IslandSolver;

namespace {

// Builds the same scene in two Bullet worlds, one that solves contacts by itself and one that
// hands them to IslandSolver first, steps both side by side and compares the bits of all bodies
// after each step. Scene owns a world with its shapes and bodies, and StateOf turns it into a list
// of numbers. The shared thread count is set before the scenes are built and put back in TearDown.
// Counts from lastBatches() are gathered along the way, since equal results prove little if the
// work was not shared.
constexpr float kStep = 0.02f;

struct SharedWorld final : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    IslandSolver islands;
    // When Solve returns false the base class solves the step instead, so a step is solved in
    // exactly one of the two ways.
    void solveConstraints(btContactSolverInfo& info) override {
        if (!islands.Solve(*this, info)) btDiscreteDynamicsWorld::solveConstraints(info);
    }
};

enum class Layout { Piles, Crowd, PilesSweptByAKinematicBar };

// One Bullet world and what lives in it, built the same way every time.
struct Scene {
    // The world is handed pointers to the four members above it, so they must be declared before
    // it and outlive it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape ground{btVector3(60, 0.5f, 60)};
    btSphereShape ball{0.5f};
    btBoxShape crate{btVector3(0.4f, 0.4f, 0.4f)};
    btBoxShape bar{btVector3(0.3f, 0.5f, 12)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* sweeper = nullptr;

    Scene(bool shared, Layout layout) {
        if (shared) world = std::make_unique<SharedWorld>(&dispatcher, &broadphase, &solver, &configuration);
        else world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
        world->setGravity(btVector3(0, -9.81f, 0));
        // Iterations stop once a batch's residual is this small, so that what
        // is solved together changes the result.
        world->getSolverInfo().m_leastSquaresResidualThreshold = 1e-4f;
        Add(ground, 0, btVector3(0, -0.5f, 0));
        if (layout == Layout::Crowd) {
            // A packed square that presses in on itself: one island of a thousand bodies.
            for (int x = 0; x < 32; ++x)
                for (int z = 0; z < 32; ++z) {
                    // Balls of radius 0.5 placed 1 apart just touch, from -15.5 to 15.5 on both
                    // axes.
                    btRigidBody& body = Add(ball, 1, btVector3(x - 15.5f, 0.5f, z - 15.5f));
                    // Speed grows with distance from the middle and points inwards: a ball at x =
                    // -15.5 starts with +4.65 along x.
                    body.setLinearVelocity(btVector3(-0.3f * (x - 15.5f), 0, -0.3f * (z - 15.5f)));
                }
            return;
        }
        // Small piles of balls and crates well apart: many islands, gathered by
        // Bullet into several batches.
        for (int px = 0; px < 8; ++px)
            for (int pz = 0; pz < 8; ++pz)
                for (int k = 0; k < 6; ++k) {
                    // Three levels of two, with piles 4 apart: in the first pile k = 5 gives x =
                    // -13.1, y = 2.5, z = -13.8.
                    const btVector3 at(px * 4.0f - 14 + (k % 2) * 0.9f, 0.5f + (k / 2) * 1.0f, pz * 4.0f - 14 + (k % 3) * 0.1f);
                    // The cast gives both branches a common type; a box and a sphere shape have
                    // none of their own.
                    Add(k % 2 ? crate : static_cast<btCollisionShape&>(ball), 1, at);
                }
        if (layout == Layout::PilesSweptByAKinematicBar) {
            sweeper = &Add(bar, 0, btVector3(-16, 0.5f, 0));
            sweeper->setCollisionFlags(sweeper->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // A bar that fell asleep would no longer count as moving, so Bullet is told to keep it
            // active.
            sweeper->setActivationState(DISABLE_DEACTIVATION);
        }
    }
    // Bodies are destroyed before the world, as members go in reverse order, so the world must let
    // go of them first.
    ~Scene() {
        for (auto& body : bodies) world->removeRigidBody(body.get());
    }

    btRigidBody& Add(btCollisionShape& shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        // Mass 0 keeps zero inertia, which makes the body static in Bullet.
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = 0.6f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world->addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    void Step(int step) {
        if (sweeper) {
            // Code moves the bar across the piles; Bullet finds its speed from the move.
            btTransform pose = sweeper->getWorldTransform();
            // Worked out from the step number, so both worlds get the same bits; 0.05 in 0.02
            // seconds is 2.5 units per second.
            pose.setOrigin(btVector3(-16 + 0.05f * step, 0.5f, 0));
            sweeper->setWorldTransform(pose);
        }
        // With no substeps allowed, Bullet takes one step of exactly the time given instead of
        // saving up remainders.
        world->stepSimulation(kStep, 0, kStep);
    }
};

// Every body's pose and speed as bits (the fourth lane of Bullet's vectors left out).
std::vector<uint32_t> StateOf(const Scene& scene) {
    std::vector<uint32_t> bits;
    // Comparing bits tells 0 from -0 and lets equal NaNs match, which comparing floats would not.
    const auto put = [&](const btVector3& v) {
        for (int i = 0; i < 3; ++i) bits.push_back(std::bit_cast<uint32_t>(v[i]));
    };
    for (const auto& body : scene.bodies) {
        const btTransform& pose = body->getWorldTransform();
        put(pose.getOrigin());
        for (int row = 0; row < 3; ++row) put(pose.getBasis()[row]);
        put(body->getLinearVelocity());
        put(body->getAngularVelocity());
        bits.push_back(static_cast<uint32_t>(body->getActivationState()));
    }
    return bits;
}

struct SharingCase {
    std::string name;
    Layout layout;
    int threads;
    int steps;
};

void PrintTo(const SharingCase& c, std::ostream* out) { *out << c.name; }

class IslandSolverTest : public ::testing::TestWithParam<SharingCase> {
protected:
    // The thread count is shared by the whole process; TearDown also runs when an ASSERT has ended
    // the test early.
    void TearDown() override { WorkerPool::SetSharedThreads(WorkerPool::DefaultThreads()); }
};

TEST_P(IslandSolverTest, SharedSolvingMatchesBulletsOwnBitForBit) {
    const SharingCase& c = GetParam();
    WorkerPool::SetSharedThreads(c.threads);
    Scene own(false, c.layout);
    Scene shared(true, c.layout);
    const IslandSolver& islands = static_cast<SharedWorld&>(*shared.world).islands;
    size_t mostBatches = 0, inOrderSteps = 0, sharedBodySteps = 0, sharedRowSteps = 0;
    for (int step = 0; step < c.steps; ++step) {
        own.Step(step);
        shared.Step(step);
        // Compared inside ASSERT_TRUE, so a failure prints the step and not the 19 numbers of each
        // body.
        ASSERT_TRUE(StateOf(own) == StateOf(shared)) << "bodies part at step " << step;
        mostBatches = std::max(mostBatches, islands.lastBatches().batches);
        inOrderSteps += islands.lastBatches().inOrder > 0;
        sharedBodySteps += islands.lastBatches().sharedBodySteps;
        sharedRowSteps += islands.lastBatches().sharedContactRows;
    }
    // The scene took the way it is meant to show.
    switch (c.layout) {
        case Layout::Piles:
            EXPECT_GE(mostBatches, 3u) << "islands were solved in several batches";
            EXPECT_EQ(inOrderSteps, 0u);
            break;
        case Layout::Crowd:
            // More than half the steps must have shared work: over 100 of 200, or over 50 of 100.
            EXPECT_GT(sharedBodySteps, static_cast<size_t>(c.steps / 2)) << "the one large island shared its body steps";
            EXPECT_GT(sharedRowSteps, static_cast<size_t>(c.steps / 2)) << "and set up its contact rows in pieces";
            break;
        case Layout::PilesSweptByAKinematicBar:
            EXPECT_GE(mostBatches, 3u);
            EXPECT_GT(inOrderSteps, 20u) << "batches touching the bar were solved one after another";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, IslandSolverTest,
    ::testing::Values(SharingCase{"ManyIslandsTwoThreads", Layout::Piles, 2, 300},
                      SharingCase{"ManyIslandsFourThreads", Layout::Piles, 4, 300},
                      SharingCase{"OneCrowdFourThreads", Layout::Crowd, 4, 200},
                      SharingCase{"OneCrowdThreeThreads", Layout::Crowd, 3, 100},
                      SharingCase{"KinematicBarAcrossIslandsFourThreads", Layout::PilesSweptByAKinematicBar, 4, 400}),
    [](const ::testing::TestParamInfo<SharingCase>& info) { return info.param.name; });

}  // namespace
