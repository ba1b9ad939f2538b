// The narrowphase shared among threads must leave everything as one thread
// leaves it: a crowd of compounds of every kind of child walks over a ground
// box and raised tiles, sinks into them, passes through triggers, gains and
// loses children and leaves the world and comes back, for several hundred
// steps, once on one thread and once cut into many small chunks among four.
// At every step the manifolds must be the same, in the same order and pool
// places, point for point, as must each pair's algorithm's place in its pool,
// and no thread may have made or freed anything while the pairs were shared.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <LinearMath/btPoolAllocator.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/WorkerPool.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/CapsuleBoxAlgorithm.h"
#include "platform/physics/CompoundPairAlgorithm.h"
#include "platform/physics/Dispatcher.h"

namespace skirmish::physics_detail {
namespace {

// Everything Bullet keeps of one manifold point, and whose manifold it is where.
struct TracedPoint {
    int manifold, slot, index, body0, body1;
    float positionOnA[3], positionOnB[3], normalOnB[3], localA[3], localB[3];
    float distance;
    int lifeTime, part0, part1, index0, index1;
};

void Copy(const btVector3& v, float (&out)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = v[i];
}

// Place in its pool, or -1 for memory the pool had no room for.
int SlotIn(btPoolAllocator& pool, const void* memory) {
    if (!pool.validPtr(const_cast<void*>(memory))) return -1;
    return static_cast<int>((static_cast<const unsigned char*>(memory) - pool.getPoolAddress()) / pool.getElementSize());
}

btDefaultCollisionConstructionInfo SmallPools() {
    // Small enough that a busy step runs out and goes to the heap.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 48;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 96;
    return info;
}

struct Crowd {
    btDefaultCollisionConfiguration configuration{SmallPools()};
    Dispatcher dispatcher{&configuration};
    CapsuleBoxAlgorithm::CreateFunc capsuleBox[2];
    CompoundPairAlgorithm::CreateFunc compoundPair;
    Broadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btCapsuleShape capsule{0.3f, 1.0f};
    btCapsuleShapeX lying{0.25f, 0.7f};
    btBoxShape box{btVector3(0.25f, 0.4f, 0.25f)};
    btSphereShape sphere{0.35f};
    btBoxShape ground{btVector3(12, 0.5f, 12)};
    btBoxShape tile{btVector3(1.5f, 0.2f, 1.5f)};
    btBoxShape bladeShape{btVector3(0.1f, 0.6f, 0.8f)};
    btSphereShape auraShape{1.2f};
    std::vector<std::unique_ptr<btCompoundShape>> compounds;
    std::vector<std::unique_ptr<btCollisionObject>> objects;  // bodies first, then the rest
    size_t bodyCount = 0;

    Crowd(WorkerPool& pool, size_t pairsPerChunk) {
        dispatcher.pool = &pool;
        dispatcher.pairsPerChunk = pairsPerChunk;
        UseCapsuleBoxAlgorithm(dispatcher, configuration, capsuleBox);
        UseCompoundPairAlgorithm(dispatcher, configuration, compoundPair);
        // Units of one capsule, riders of a capsule and a box, balls, carts of three.
        const std::vector<std::vector<std::pair<btCollisionShape*, btVector3>>> layouts = {
            {{&capsule, {0, 0.8f, 0}}},
            {{&capsule, {0, 0.8f, 0}}, {&box, {0.5f, 0.4f, 0}}},
            {{&capsule, {0, 0.8f, 0}}},
            {{&sphere, {0, 0.35f, 0}}},
            {{&lying, {0, 0.3f, 0}}, {&sphere, {0, 1.0f, 0.2f}}, {&box, {-0.6f, 0.4f, 0}}},
        };
        for (int k = 0; k < 90; ++k) {
            compounds.push_back(std::make_unique<btCompoundShape>(false));
            for (const auto& [shape, at] : layouts[static_cast<size_t>(k) % layouts.size()])
                compounds.back()->addChildShape(btTransform(btQuaternion::getIdentity(), at), shape);
            Add(compounds.back().get(), btTransform::getIdentity(), 0);
        }
        bodyCount = objects.size();
        Add(&ground, btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}), btCollisionObject::CF_STATIC_OBJECT);
        for (float x : {-3.0f, 3.0f})
            for (float z : {-3.0f, 3.0f})
                Add(&tile, btTransform(btQuaternion::getIdentity(), {x, 0.1f, z}), btCollisionObject::CF_STATIC_OBJECT);
        // A blade and an aura: triggers, told of overlaps without contact response.
        Add(&bladeShape, btTransform::getIdentity(), btCollisionObject::CF_NO_CONTACT_RESPONSE);
        Add(&auraShape, btTransform::getIdentity(), btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }

    void Add(btCollisionShape* shape, const btTransform& pose, int flags) {
        objects.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject& object = *objects.back();
        object.setCollisionShape(shape);
        object.setWorldTransform(pose);
        object.setCollisionFlags(flags);
        object.setUserIndex(static_cast<int>(objects.size()) - 1);
        world.addCollisionObject(&object);
    }

    // Bodies circle through one another, each on its own path and turning; every
    // seventh sinks deep into what it walks on now and then.
    void Pose(int step) {
        const float t = 0.02f * static_cast<float>(step);
        for (size_t k = 0; k < bodyCount; ++k) {
            const float phase = 0.7f * static_cast<float>(k);
            const float radius = 1.0f + 0.45f * static_cast<float>(k % 11);
            const float sink = k % 7 == 0 ? 0.45f * (1 + std::sin(1.7f * t + phase)) : 0.0f;
            const btVector3 at(radius * std::cos(0.9f * t + phase), 0.03f * static_cast<float>(k % 3) - sink,
                               radius * std::sin(0.6f * t + 1.3f * phase));
            const btQuaternion turn(btVector3(0, 1, 0), 0.4f * t * static_cast<float>(k % 5 + 1));
            objects[k]->setWorldTransform(btTransform(turn, at));
        }
        objects[bodyCount + 5]->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 1, 0), 2 * t), {3 * std::cos(t), 0.8f, 3 * std::sin(t)}));
        objects[bodyCount + 6]->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), {-2 * std::cos(0.5f * t), 0.5f, 4 * std::sin(0.5f * t)}));
    }

    // Compounds gain and lose children as bodies' colliders come and go, and
    // bodies leave the world and come back.
    void Reshape(int step) {
        const btTransform up(btQuaternion::getIdentity(), {0.4f, 1.4f, 0});
        if (step == 60) compounds[0]->addChildShape(up, &sphere);
        if (step == 90) compounds[1]->removeChildShapeByIndex(1);
        if (step == 120) compounds[4]->addChildShape(up, &box);
        if (step == 150) compounds[0]->removeChildShapeByIndex(0);
        if (step == 170) compounds[3]->addChildShape(up, &capsule);
        for (size_t k : {size_t{12}, size_t{31}, size_t{47}}) {
            if (step == 200 + static_cast<int>(k)) world.removeCollisionObject(objects[k].get());
            if (step == 260 + static_cast<int>(k)) world.addCollisionObject(objects[k].get());
        }
    }

    std::vector<TracedPoint> Trace() {
        btPoolAllocator& pool = *configuration.getPersistentManifoldPool();
        std::vector<TracedPoint> trace;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            TracedPoint empty{};
            empty.manifold = m;
            empty.slot = SlotIn(pool, manifold);
            empty.index = manifold->m_index1a;
            empty.body0 = manifold->getBody0()->getUserIndex();
            empty.body1 = manifold->getBody1()->getUserIndex();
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

    // Each pair's algorithm, by its place in the pool (-2: none yet).
    std::vector<int> AlgorithmSlots() {
        btPoolAllocator& pool = *configuration.getCollisionAlgorithmPool();
        std::vector<int> slots;
        btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p)
            slots.push_back(pairs[p].m_algorithm ? SlotIn(pool, pairs[p].m_algorithm) : -2);
        slots.push_back(pool.getFreeCount());
        slots.push_back(configuration.getPersistentManifoldPool()->getFreeCount());
        return slots;
    }
};

bool Same(const TracedPoint& a, const TracedPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Dispatcher, SharedNarrowphaseLeavesManifoldsPoolsAndPairsAsOneThreadDoes) {
    WorkerPool one(1), four(4);
    Crowd alone(one, kPairsPerChunk), shared(four, 5);
    int sharedSteps = 0, pointsSeen = 0, heapManifolds = 0, deepOverlaps = 0;
    for (int step = 0; step < 400; ++step) {
        for (Crowd* crowd : {&alone, &shared}) {
            crowd->Reshape(step);
            crowd->Pose(step);
            crowd->world.performDiscreteCollisionDetection();
        }
        const std::vector<TracedPoint> expected = alone.Trace(), actual = shared.Trace();
        ASSERT_EQ(expected.size(), actual.size()) << "at step " << step;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(Same(expected[i], actual[i]))
                << "at step " << step << ", entry " << i << " (manifold " << expected[i].manifold << " of bodies "
                << expected[i].body0 << "-" << expected[i].body1 << " against " << actual[i].body0 << "-"
                << actual[i].body1 << ")";
        ASSERT_EQ(alone.AlgorithmSlots(), shared.AlgorithmSlots()) << "at step " << step;
        ASSERT_EQ(shared.dispatcher.strayChanges(), 0u) << "at step " << step;

        sharedSteps += shared.broadphase.getOverlappingPairCache()->getNumOverlappingPairs() > 40;
        for (const TracedPoint& point : expected) {
            pointsSeen += point.lifeTime >= 0;
            heapManifolds += point.lifeTime < 0 && point.slot < 0;
            deepOverlaps += point.lifeTime >= 0 && point.distance < -0.2f;
        }
    }
    // The walk must have been cut into many chunks, and the crowd pressed, run the
    // pools dry and sunk into the ground for the comparison to mean anything.
    EXPECT_GT(sharedSteps, 350);
    EXPECT_GT(pointsSeen, 20000);
    EXPECT_GT(heapManifolds, 1000);
    EXPECT_GT(deepOverlaps, 100);
}

}  // namespace
}  // namespace skirmish::physics_detail
