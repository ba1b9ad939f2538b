// The one-object algorithm between two compounds against Bullet's two layers of
// compound algorithms, step by step through a crowd of bodies that meet, press
// and part, and whose compounds gain and lose children on the way: the
// manifolds must come out the same, in the same order, point for point, and
// each pair's algorithm must know whether it keeps one.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/CompoundPairAlgorithm.h"

using namespace skirmish::physics_detail;

namespace {

// Everything Bullet keeps of one manifold point, and whose manifold it is.
struct TracedPoint {
    int manifold, body0, body1;
    float positionOnA[3], positionOnB[3], normalOnB[3], localA[3], localB[3];
    float distance, impulse;
    int lifeTime, part0, part1, index0, index1;
};

void Copy(const btVector3& v, float (&out)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = v[i];
}

struct Crowd {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    CompoundPairAlgorithm::CreateFunc compoundPair;
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btCapsuleShape capsule{0.4f, 1.2f};
    btCapsuleShapeX lying{0.3f, 0.8f};
    btBoxShape box{btVector3(0.3f, 0.5f, 0.3f)};
    btSphereShape sphere{0.45f};
    std::vector<std::unique_ptr<btCompoundShape>> compounds;
    std::vector<std::unique_ptr<btCollisionObject>> bodies;

    explicit Crowd(bool onePairAlgorithm) {
        if (onePairAlgorithm) UseCompoundPairAlgorithm(dispatcher, configuration, compoundPair);
        // One child (units), two and three children (riders, carts), spheres
        // (whose algorithm keeps a manifold from its making on).
        const std::vector<std::vector<std::pair<btCollisionShape*, btVector3>>> layouts = {
            {{&capsule, {0, 1, 0}}},
            {{&capsule, {0, 1, 0}}},
            {{&capsule, {0, 0.9f, 0}}, {&box, {0.6f, 0.5f, 0}}},
            {{&sphere, {0, 0.5f, 0}}},
            {{&lying, {0, 0.4f, 0}}, {&sphere, {0, 1.2f, 0.2f}}, {&box, {-0.7f, 0.5f, 0}}},
            {{&sphere, {0, 0.5f, 0}}},
            {{&capsule, {0, 1, 0}}},
        };
        for (const auto& layout : layouts) {
            compounds.push_back(std::make_unique<btCompoundShape>(false));
            for (const auto& [shape, at] : layout)
                compounds.back()->addChildShape(btTransform(btQuaternion::getIdentity(), at), shape);
            bodies.push_back(std::make_unique<btCollisionObject>());
            bodies.back()->setCollisionShape(compounds.back().get());
            world.addCollisionObject(bodies.back().get());
        }
    }

    // Bodies circle through one another, each on its own path and turning.
    void Pose(int step) {
        for (size_t k = 0; k < bodies.size(); ++k) {
            const float t = 0.02f * static_cast<float>(step);
            const float phase = 0.9f * static_cast<float>(k);
            const float radius = 0.4f + 0.25f * static_cast<float>(k % 3);
            btVector3 at(radius * std::cos(1.3f * t + phase), 0.05f * static_cast<float>(k % 2),
                         radius * std::sin(0.7f * t + 2 * phase));
            btQuaternion turn(btVector3(0, 1, 0), 0.5f * t * static_cast<float>(k + 1));
            bodies[k]->setWorldTransform(btTransform(turn, at));
        }
    }

    // Compounds change between steps: a child added, one taken away, as a body's
    // colliders come and go.
    void Reshape(int step) {
        if (step == 60) compounds[1]->addChildShape(btTransform(btQuaternion::getIdentity(), {0.5f, 1.5f, 0}), &sphere);
        if (step == 90) compounds[2]->removeChildShapeByIndex(1);
        if (step == 120) compounds[4]->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 0.2f, -0.6f}), &box);
        if (step == 150) compounds[1]->removeChildShapeByIndex(0);
    }

    std::vector<TracedPoint> Trace() {
        std::vector<TracedPoint> trace;
        auto id = [&](const btCollisionObject* body) {
            for (size_t k = 0; k < bodies.size(); ++k)
                if (bodies[k].get() == body) return static_cast<int>(k);
            return -1;
        };
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            TracedPoint empty{};
            empty.manifold = m;
            empty.body0 = id(manifold->getBody0());
            empty.body1 = id(manifold->getBody1());
            empty.lifeTime = -1;
            trace.push_back(empty);  // a manifold without points counts too
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                TracedPoint traced = empty;
                Copy(point.getPositionWorldOnA(), traced.positionOnA);
                Copy(point.getPositionWorldOnB(), traced.positionOnB);
                Copy(point.m_normalWorldOnB, traced.normalOnB);
                Copy(point.m_localPointA, traced.localA);
                Copy(point.m_localPointB, traced.localB);
                traced.distance = point.getDistance();
                traced.impulse = point.getAppliedImpulse();
                traced.lifeTime = point.getLifeTime();
                traced.part0 = point.m_partId0;
                traced.part1 = point.m_partId1;
                traced.index0 = point.m_index0;
                traced.index1 = point.m_index1;
                trace.push_back(traced);
            }
        }
        return trace;
    }
};

bool Same(const TracedPoint& a, const TracedPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CompoundPairAlgorithm, KeepsTheManifoldsOfBulletsCompoundLayersStepByStep) {
    Crowd bullet(false), ours(true);
    int touchingSteps = 0, pointsSeen = 0, heldSteps = 0;
    for (int step = 0; step < 200; ++step) {
        for (Crowd* crowd : {&bullet, &ours}) {
            crowd->Reshape(step);
            crowd->Pose(step);
            crowd->world.performDiscreteCollisionDetection();
        }
        const std::vector<TracedPoint> expected = bullet.Trace(), actual = ours.Trace();
        ASSERT_EQ(expected.size(), actual.size()) << "at step " << step;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(Same(expected[i], actual[i]))
                << "at step " << step << ", entry " << i << " (manifold " << expected[i].manifold << " of bodies "
                << expected[i].body0 << "-" << expected[i].body1 << " against " << actual[i].body0 << "-"
                << actual[i].body1 << ")";
        // Each pair's algorithm knows whether it keeps a manifold, empty or not.
        btBroadphasePairArray& pairs = ours.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
            const auto* algorithm = CompoundPairAlgorithm::Of(pairs[p].m_algorithm);
            if (!algorithm) continue;
            const void* a = pairs[p].m_pProxy0->m_clientObject;
            const void* b = pairs[p].m_pProxy1->m_clientObject;
            bool listed = false;
            for (int m = 0; m < ours.dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* manifold = ours.dispatcher.getManifoldByIndexInternal(m);
                listed = listed || (manifold->getBody0() == a && manifold->getBody1() == b) ||
                         (manifold->getBody0() == b && manifold->getBody1() == a);
            }
            ASSERT_EQ(algorithm->HoldsManifold(), listed) << "at step " << step << ", pair " << p;
            heldSteps += listed;
        }
        int points = 0;
        for (const TracedPoint& point : expected) points += point.lifeTime >= 0;
        touchingSteps += points > 0;
        pointsSeen += points;
    }
    // The crowd must have pressed together for the comparison to mean anything.
    EXPECT_GT(touchingSteps, 150);
    EXPECT_GT(pointsSeen, 1000);
    EXPECT_GT(heldSteps, 150);
}

}  // namespace
