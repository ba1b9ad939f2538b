#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/GameObject.h"
#include "platform/Layers.h"
#include "platform/WorkerPool.h"
#include "platform/physics/BodyCompound.h"
#include "platform/physics/CapsuleBoxAlgorithm.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/CompoundPairAlgorithm.h"
#include "platform/physics/IslandSolver.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Dispatcher.h"
#include "platform/physics/ObjectFields.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/WheelCollider.h"

namespace skirmish {

using namespace physics_detail;

namespace {

// Contacts closer than this start a touch; a touch lasts while Bullet keeps the
// contact (its breaking distance, 0.02). The gap avoids enter/leave flicker of resting bodies.
constexpr float kTouchStartDistance = 0.01f;
constexpr float kFriction = 0.6f;
// Bullet treats a mass of 0 as an immovable object, so a simulated body is never given less than
// this.
constexpr float kMinimumMass = 1e-9f;
// Floor for radii and half extents: a collider scaled to zero still yields a shape with some
// volume.
constexpr float kMinimumExtent = 1e-4f;
// Rays "without limit" still need an end point for Bullet.
constexpr float kLongestRay = 5000.0f;

// A signature of the transforms from `transform` up to (not including) `stopAt`
// and of their pose versions: it changes whenever code moves or re-parents
// anything in between.
uint64_t ChainVersion(const Transform& transform, const Transform* stopAt = nullptr) {
    // Each link is mixed in by xor and multiply, so the result depends on the order of the chain
    // as well as on its members.
    uint64_t signature = 14695981039346656037ull;
    for (const Transform* t = &transform; t && t != stopAt; t = t->parent()) {
        // The address is mixed in beside the version, so re-parenting to a transform that happens
        // to have the same version still changes the signature.
        signature = (signature ^ reinterpret_cast<uintptr_t>(t)) * 1099511628211ull;
        signature = (signature ^ t->poseVersion()) * 1099511628211ull;
    }
    return signature;
}

// ChainVersion up to `stopAt` and of the whole chain, in one walk up: the
// signature is built from the bottom, so the whole chain's continues the part's.
void ChainVersions(const Transform& transform, const Transform* stopAt, uint64_t& part, uint64_t& whole) {
    uint64_t signature = 14695981039346656037ull;
    bool stopped = false;
    for (const Transform* t = &transform; t; t = t->parent()) {
        if (t == stopAt) {
            part = signature;
            stopped = true;
        }
        signature = (signature ^ reinterpret_cast<uintptr_t>(t)) * 1099511628211ull;
        signature = (signature ^ t->poseVersion()) * 1099511628211ull;
    }
    whole = signature;
    if (!stopped) part = signature;
}

btTransform PoseToBullet(Vector3 position, Quaternion rotation) {
    return btTransform(physics_detail::ToBullet(rotation), physics_detail::ToBullet(position));
}

// Mirrored objects have negative scale, while Bullet shapes need positive sizes.
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Bakes size and scale into a shape centred on its own origin. `shape.center` is not applied here;
// SyncTransforms adds it when it places the shape in the world or in a compound.
std::unique_ptr<btCollisionShape> BuildShape(const ColliderShape& shape, Vector3 lossyScale) {
    Vector3 scale = Abs(lossyScale);
    switch (shape.kind) {
        case ColliderShape::Kind::Box: {
            // Bullet takes half extents: size (2, 1, 0.01) at scale 1 becomes (1, 0.5, 0.005), and
            // the margin below then drops from 0.04 to 0.0025.
            Vector3 half = Vector3::Max(Abs(Vector3::Scale(shape.size, scale)) * 0.5f,
                                        Vector3{kMinimumExtent, kMinimumExtent, kMinimumExtent});
            auto box = std::make_unique<btBoxShape>(physics_detail::ToBullet(half));
            // Bullet keeps its margin inside the box; a thin box needs a thinner margin.
            box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ColliderShape::Kind::Sphere:
        case ColliderShape::Kind::Wheel:
            // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale
            // (1, 2, 1) becomes 1. Wheels get a sphere as well, but SyncTransforms puts it neither
            // into a compound nor into the world.
            return std::make_unique<btSphereShape>(
                std::max(kMinimumExtent, std::fabs(shape.radius) * std::max({scale.x, scale.y, scale.z})));
        case ColliderShape::Kind::Capsule: {
            // 0, 1 and 2 select the X, Y and Z axis; other values are clamped to the nearest of
            // them so that `scale[axis]` stays in range.
            int axis = std::clamp(shape.direction, 0, 2);
            // The radius follows the larger scale of the two axes across the capsule; the scale
            // along the capsule affects its length alone.
            float radius =
                std::max(kMinimumExtent, std::fabs(shape.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]));
            // Bullet wants the length between the cap centres, not the full height. Height 2 with
            // radius 0.5 gives 1; height 1 with radius 0.5 gives 0, which is a sphere.
            float cylinder = std::max(0.0f, std::fabs(shape.height) * scale[axis] - 2 * radius);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
    }
    // Reached just for a kind outside the cases above, so callers still get a shape rather than
    // null.
    return std::make_unique<btSphereShape>(0.5f);
}

// Volume of the bounding box, not of the shape itself: a sphere of radius 0.5 counts as 1. It
// serves as a weight for the centre of mass, and the floor keeps the sum of weights above zero.
float Volume(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 size = hi - lo;
    return std::max(1e-9f, size.x() * size.y() * size.z());
}

// Bullet's damping is the fraction of speed lost per second; drag here slows
// by 1 / (1 + drag * dt) per step.
float DampingFor(float drag, float stepSeconds) {
    // Without drag there is nothing to convert, and a step of zero would divide by zero below.
    if (drag <= 0 || stepSeconds <= 0) return 0;
    // Bullet multiplies speed by (1 - damping)^dt. With drag 1 and dt 0.02 this gives 1 -
    // 1.02^-50, about 0.63, and 0.37^0.02 is again 1 / 1.02 for the step.
    return std::clamp(1.0f - std::pow(1.0f + drag * stepSeconds, -1.0f / stepSeconds), 0.0f, 1.0f);
}

// The first slot from `from` on (below `count`) whose flag is clear: walks over
// thousands of parked or idle entries pass them eight at a time.
size_t NextClear(const std::vector<uint8_t>& flags, size_t from, size_t count) {
    for (; from + 8 <= count; from += 8) {
        uint64_t eight;
        std::memcpy(&eight, flags.data() + from, sizeof eight);
        if ((eight - 0x0101010101010101ull) & ~eight & 0x8080808080808080ull) break;  // a clear one among them
    }
    while (from < count && flags[from]) ++from;
    return from;
}

// Gives null for objects that carry no record, such as the temporary query object of
// OverlapSphere; callers must check.
ObjectRecord* RecordOf(const btCollisionObject* object) {
    return object ? static_cast<ObjectRecord*>(object->getUserPointer()) : nullptr;
}

// A trigger told the one body that can use it is tested against that body alone.
bool NoticesBody(const ObjectRecord& trigger, const Rigidbody* body) {
    const Rigidbody* only = trigger.collider ? trigger.collider->triggerBody.get() : nullptr;
    return !only || only == body;
}

// Decides which pairs of Bullet objects are looked at, at all.
struct PairFilter final : btOverlapFilterCallback {
    // Points at the table in Impl, so rows rewritten by SyncTransforms take effect without
    // registering the filter again.
    const std::array<uint32_t, 32>* ignoredWith = nullptr;

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        auto* a = RecordOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
        auto* b = RecordOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
        if (!a || !b) return true;
        if (a->body && a->body == b->body) return false;  // parts of one body
        if (!a->body && !b->body) return false;           // nothing moves, nothing to report
        if (!a->isTrigger && !b->isTrigger && a->staticOrKinematic && b->staticOrKinematic) return false;
        // A trigger is only tested against what can use it.
        if (a->isTrigger && !(a->noticedLayers & b->layerBits)) return false;
        if (b->isTrigger && !(b->noticedLayers & a->layerBits)) return false;
        if ((a->isTrigger && !NoticesBody(*a, b->body)) || (b->isTrigger && !NoticesBody(*b, a->body))) return false;
        bool layersKnown = a->layer >= 0 && a->layer < 32 && b->layer >= 0 && b->layer < 32;
        return !(layersKnown && ((*ignoredWith)[static_cast<size_t>(a->layer)] & (1u << b->layer)));
    }
};

uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

// The layers of a body's solid parts: what a trigger sees of the body.
uint32_t BodyLayerBits(const std::vector<Collider*>& children) {
    uint32_t bits = 0;
    for (const Collider* child : children) bits |= LayerBit(child->gameObject().layer);
    return bits;
}

// Reads the layer from the collider's own object rather than from the record, because the parts of
// one compound may sit on different layers.
bool LayerAccepted(LayerMask mask, const Collider* collider) {
    return collider && mask.Contains(collider->gameObject().layer);
}

// Bullet's world, knowing its rigid bodies and its settled statics.
//
// Before each step Bullet lets every awake kinematic body work out its speed
// from how far code moved it, looking through every object of the world for
// them. Each body's reckoning is its own, so going through the bodies alone
// does the same.
//
// At each step Bullet's walks over every object (bounds of the awake ones, the
// islands' bookkeeping) visit the large field's thousands of cells only to find
// them asleep, or to write into them what they already hold. Beside Bullet's
// object array and in its order, the world keeps which objects are settled: a
// static collider (not a body) asleep whose island bookkeeping already reads as
// those walks leave it. Nothing wakes a static collider and only those walks
// write its bookkeeping, so it stays settled while it is in the world, and the
// walks pass it over.
struct DynamicsWorld final : btDiscreteDynamicsWorld {
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration);
    std::vector<btRigidBody*> rigidBodies;  // those in the world, in no particular order
    std::vector<uint8_t> settled;           // per entry of Bullet's object array
    IslandSolver islandSolver;

    void addCollisionObject(btCollisionObject* object, int group, int mask) override {
        const int before = m_collisionObjects.size();
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
        if (m_collisionObjects.size() > before) settled.push_back(0);
    }
    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        List(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        List(body);
    }
    void removeCollisionObject(btCollisionObject* object) override {
        if (!btRigidBody::upcast(object)) ForgetEntry(object);  // bodies are forgotten by removeRigidBody
        btDiscreteDynamicsWorld::removeCollisionObject(object);
    }
    void removeRigidBody(btRigidBody* body) override {
        if (const int slot = body->getUserIndex3(); slot >= 0 && slot < static_cast<int>(rigidBodies.size()) &&
                                                    rigidBodies[static_cast<size_t>(slot)] == body) {
            rigidBodies[static_cast<size_t>(slot)] = rigidBodies.back();
            rigidBodies[static_cast<size_t>(slot)]->setUserIndex3(slot);
            rigidBodies.pop_back();
            body->setUserIndex3(-1);
        }
        ForgetEntry(body);
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }

    // Whether this step's sweeps left manifolds (only bodies of convex shape sweep).
    bool HasSweepManifolds() const { return m_predictiveManifolds.size() > 0; }

    void saveKinematicState(btScalar timeStep) override {
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < rigidBodies.size(); ++i) {
            if (i + kAhead < rigidBodies.size())
                __builtin_prefetch(CollisionObjectFields::ActivationField(*rigidBodies[i + kAhead]));
            btRigidBody* body = rigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
    // Bullet works out every moving body's next pose here only to sweep those of
    // convex shape; every body of ours is a compound, so for them all that is left
    // of the step is the reset of the hit fraction.
    void createPredictiveContacts(btScalar timeStep) override {
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            if (m_nonStaticRigidBodies[i]->getCollisionShape()->isConvex())
                createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
            else
                m_nonStaticRigidBodies[i]->setHitFraction(1.f);
        }
    }
    // Bullet's own solving, its island batches shared among threads (see IslandSolver).
    void solveConstraints(btContactSolverInfo& solverInfo) override {
        if (!islandSolver.Solve(*this, solverInfo)) btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    }
    // Bullet's bodies' own steps, each shared among the worker pool's threads: every
    // body's is Bullet's, in Bullet's order, and reads and writes that body alone.
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
    // The bounds of the awake objects are worked out shared, in Bullet's way; the
    // broadphase takes them one by one in Bullet's order, as its tree is one for all.
    void updateAabbs() override;

private:
    // An object's new bounds, and the proxy to give them to (none: Bullet's own update).
    struct ObjectBounds {
        btCollisionObject* object = nullptr;
        btBroadphaseProxy* proxy = nullptr;
        const btDbvtNode* leaf = nullptr;  // the proxy's in the tree, when the broadphase is one
        btVector3 low, high;
    };
    const bool treeBroadphase;
    ObjectBounds BoundsOf(btCollisionObject& object) const;
    std::vector<std::vector<ObjectBounds>> boundsPerChunk;  // the step's, kept for their storage
    std::vector<size_t> firstSweeping;                      // per chunk of bodies

    // A body knows its place in the list (its third user index, which nothing else
    // uses), so that a battle's thousands of deaths do not search the list each.
    void List(btRigidBody* body) {
        if (!body->getCollisionShape()) return;  // Bullet adds no body without one
        body->setUserIndex3(static_cast<int>(rigidBodies.size()));
        rigidBodies.push_back(body);
    }
    // Bullet takes an object out of its array by moving the last one into its place.
    void ForgetEntry(const btCollisionObject* object) {
        int index = object->getWorldArrayIndex();
        if (index < 0 || index >= m_collisionObjects.size() || m_collisionObjects[index] != object)
            index = m_collisionObjects.findLinearSearch(const_cast<btCollisionObject*>(object));
        if (index >= m_collisionObjects.size()) return;
        settled[static_cast<size_t>(index)] = settled.back();
        settled.pop_back();
    }
};

// The bodies' loops of a step are a few hundred nanoseconds a body: a world of a
// few hundred bodies keeps each loop on the calling thread.
constexpr size_t kBodiesPerChunk = 256;
// The object array's entries include the settled ones, which the walk passes eight at a time.
constexpr size_t kObjectsPerChunk = 512;

btRigidBody** BodiesOf(btAlignedObjectArray<btRigidBody*>& bodies) {
    return bodies.size() > 0 ? &bodies[0] : nullptr;
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    if (static_cast<size_t>(m_nonStaticRigidBodies.size()) <= kBodiesPerChunk)
        return btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
    btRigidBody** bodies = BodiesOf(m_nonStaticRigidBodies);
    WorkerPool::Shared().ForEachChunk(static_cast<size_t>(m_nonStaticRigidBodies.size()), kBodiesPerChunk,
                                      [&](size_t begin, size_t end, size_t) {
        for (size_t i = begin; i < end; ++i) {
            if (i + 4 < end) __builtin_prefetch(CollisionObjectFields::ActivationField(*bodies[i + 4]));
            btRigidBody& body = *bodies[i];
            if (body.isStaticOrKinematicObject()) continue;
            // Velocities are the solver's; here only damping and the pose they lead to.
            body.applyDamping(timeStep);
            body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
        }
    });
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    const size_t count = static_cast<size_t>(m_nonStaticRigidBodies.size());
    WorkerPool& pool = WorkerPool::Shared();
    // Bullet's restitution of speculative contacts reaches across bodies: its own walk
    // then, and for a walk that one thread would do alone.
    if (m_applySpeculativeContactRestitution || count <= kBodiesPerChunk || pool.threads() == 1)
        return btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    btRigidBody** bodies = BodiesOf(m_nonStaticRigidBodies);
    // A convex body moving beyond its threshold sweeps its path through the world,
    // which it must find as Bullet's walk leaves it: the bodies before it moved, the
    // ones after it not yet. From the first body that might sweep on, Bullet's own
    // walk goes on alone; every body of a battle is a compound, which never sweeps.
    size_t shared = count;
    if (getDispatchInfo().m_useContinuous) {
        firstSweeping.assign(WorkerPool::ChunkCount(count, kBodiesPerChunk), count);
        pool.ForEachChunk(count, kBodiesPerChunk, [&](size_t begin, size_t end, size_t chunk) {
            for (size_t i = begin; i < end; ++i) {
                const btRigidBody& body = *bodies[i];
                if (!body.isStaticOrKinematicObject() && body.getCcdSquareMotionThreshold() != 0 &&
                    body.getCollisionShape()->isConvex()) {
                    firstSweeping[chunk] = i;
                    break;
                }
            }
        });
        shared = *std::min_element(firstSweeping.begin(), firstSweeping.end());
    }
    pool.ForEachChunk(shared, kBodiesPerChunk, [&](size_t begin, size_t end, size_t) {
        btTransform predicted;
        for (size_t i = begin; i < end; ++i) {
            if (i + 4 < end) __builtin_prefetch(CollisionObjectFields::ActivationField(*bodies[i + 4]));
            btRigidBody& body = *bodies[i];
            body.setHitFraction(1.f);
            if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
            body.predictIntegratedTransform(timeStep, predicted);
            body.proceedToTransform(predicted);
        }
    });
    if (shared < count) integrateTransformsInternal(bodies + shared, static_cast<int>(count - shared), timeStep);
}

// Bullet's bounds of an object (see btCollisionWorld::updateSingleAabb): its shape
// where it is, widened by the contact threshold, and for a moving body also where
// it is about to be. The arithmetic is Bullet's own inline vector code (plain
// scalar code on this platform, in the library as here), so the bounds come out
// bit for bit as Bullet's. Those Bullet would not hand to the broadphase (a
// moving object grown absurdly large, or not finite, which Bullet takes out of
// the simulation and reports) are left to Bullet's own function.
DynamicsWorld::ObjectBounds DynamicsWorld::BoundsOf(btCollisionObject& object) const {
    ObjectBounds bounds;
    bounds.object = &object;
    const btCollisionShape& shape = *object.getCollisionShape();
    shape.getAabb(object.getWorldTransform(), bounds.low, bounds.high);
    const btVector3 contactThreshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    bounds.low -= contactThreshold;
    bounds.high += contactThreshold;
    if (getDispatchInfo().m_useContinuous && object.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !object.isStaticOrKinematicObject()) {
        btVector3 low, high;
        shape.getAabb(object.getInterpolationWorldTransform(), low, high);
        low -= contactThreshold;
        high += contactThreshold;
        bounds.low.setMin(low);
        bounds.high.setMax(high);
    }
    // Bullet's limit is a squared size of 1e12; well below it the two agree whatever the rounding.
    if (object.isStaticObject() || (bounds.high - bounds.low).length2() < btScalar(0.5e12))
        bounds.proxy = object.getBroadphaseHandle();
    if (treeBroadphase && bounds.proxy) bounds.leaf = static_cast<const btDbvtProxy*>(bounds.proxy)->leaf;
    return bounds;
}

void DynamicsWorld::updateAabbs() {
    if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
    const size_t count = settled.size();
    // A world of a few hundred bodies lies in the cache: Bullet's update, object by object.
    if (static_cast<size_t>(m_nonStaticRigidBodies.size()) <= kBodiesPerChunk) {
        for (size_t i = NextClear(settled, 0, count); i < count; i = NextClear(settled, i + 1, count))
            if (btCollisionObject* object = m_collisionObjects[static_cast<int>(i)]; object->isActive())
                updateSingleAabb(object);
        return;
    }
    const size_t chunks = WorkerPool::ChunkCount(count, kObjectsPerChunk);
    if (boundsPerChunk.size() < chunks) boundsPerChunk.resize(chunks);
    WorkerPool::Shared().ForEachChunk(count, kObjectsPerChunk, [&](size_t begin, size_t end, size_t chunk) {
        std::vector<ObjectBounds>& found = boundsPerChunk[chunk];
        found.clear();
        for (size_t i = NextClear(settled, begin, end); i < end; i = NextClear(settled, i + 1, end))
            if (btCollisionObject* object = m_collisionObjects[static_cast<int>(i)]; object->isActive())
                found.push_back(BoundsOf(*object));
    });
    // The tree's update of a leaf starts from its proxy and the leaf, both scattered
    // in memory: they are asked for a few objects ahead.
    constexpr size_t kAhead = 8;
    btBroadphaseInterface& broadphase = *getBroadphase();
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        const std::vector<ObjectBounds>& found = boundsPerChunk[chunk];
        for (size_t k = 0; k < found.size(); ++k) {
            if (k + kAhead < found.size()) {
                const ObjectBounds& ahead = found[k + kAhead];
                if (ahead.proxy) PrefetchBytes(ahead.proxy, sizeof(btDbvtProxy));
                if (ahead.leaf) PrefetchBytes(ahead.leaf, sizeof(btDbvtNode));
            }
            const ObjectBounds& bounds = found[k];
            if (bounds.proxy) broadphase.setAabb(bounds.proxy, bounds.low, bounds.high, m_dispatcher1);
            else updateSingleAabb(bounds.object);
        }
    }
}

// Bullet's island bookkeeping, as Bullet does it, over the objects that are not
// settled; a static collider asleep is settled once its bookkeeping is written.
struct IslandManager final : btSimulationIslandManager {
    explicit IslandManager(DynamicsWorld& world) : world_(world) {}

    void updateActivationState(btCollisionWorld* collisionWorld, btDispatcher* dispatcher) override {
        btCollisionObjectArray& objects = collisionWorld->getCollisionObjectArray();
        const size_t count = world_.settled.size();
        int index = 0;
        for (size_t i = NextClear(world_.settled, 0, count); i < count; i = NextClear(world_.settled, i + 1, count)) {
            btCollisionObject* object = objects[static_cast<int>(i)];
            if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
            object->setCompanionId(-1);
            object->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, collisionWorld);
    }
    void storeIslandActivationState(btCollisionWorld* collisionWorld) override {
        btCollisionObjectArray& objects = collisionWorld->getCollisionObjectArray();
        const size_t count = world_.settled.size();
        int index = 0;
        for (size_t i = NextClear(world_.settled, 0, count); i < count; i = NextClear(world_.settled, i + 1, count)) {
            btCollisionObject* object = objects[static_cast<int>(i)];
            if (!object->isStaticOrKinematicObject()) {
                object->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = static_cast<int>(i);
                object->setCompanionId(-1);
                ++index;
            } else {
                object->setIslandTag(-1);
                object->setCompanionId(-2);
                if (object->isStaticObject() && !btRigidBody::upcast(object) &&
                    object->getActivationState() == ISLAND_SLEEPING)
                    world_.settled[i] = 1;
            }
        }
    }

private:
    DynamicsWorld& world_;
};

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      treeBroadphase(dynamic_cast<btDbvtBroadphase*>(broadphase) != nullptr) {
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    // Freed by Bullet's world as it frees its own.
    m_islandManager = new (btAlignedAlloc(sizeof(IslandManager), 16)) IslandManager(*this);
    m_ownsIslandManager = true;
}

// Closest ray hit whose collider is on an accepted layer (decided per compound child).
struct FilteredRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    LayerMask mask;
    bool ignoreTriggers;
    Collider* collider = nullptr;

    FilteredRayCallback(const btVector3& from, const btVector3& to, LayerMask layerMask, bool skipTriggers)
        : ClosestRayResultCallback(from, to), mask(layerMask), ignoreTriggers(skipTriggers) {}

    // Triggers can be dropped here for the whole object, but layers cannot: a body may mix
    // accepted and rejected children, so that test waits until the child that was hit is known.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* record = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return record && !(ignoreTriggers && record->isTrigger);
    }
    // The returned fraction tells Bullet how far the ray still has to look. A rejected hit returns
    // the current limit unchanged, so colliders behind it can still be found.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        auto* record = RecordOf(result.m_collisionObject);
        // For a compound, Bullet stores the child index in `m_triangleIndex`; an object with a
        // single shape has no shape info and passes -1.
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        Collider* hit = record ? record->ColliderAt(child) : nullptr;
        if (!LayerAccepted(mask, hit)) return m_closestHitFraction;
        // Bullet offers hits no farther than the closest one accepted so far, so the last collider
        // stored here belongs to the fraction and normal kept by the base class.
        collider = hit;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};

// Collects the colliders that overlap a query object. One collider can be added several times,
// once per contact point, and OverlapSphere removes the repeats.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query;
    LayerMask mask;
    bool ignoreTriggers;
    std::vector<Collider*> found;

    OverlapCallback(const btCollisionObject* queryObject, LayerMask layerMask, bool skipTriggers)
        : query(queryObject), mask(layerMask), ignoreTriggers(skipTriggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* record = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return record && !(ignoreTriggers && record->isTrigger);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override {
        // Bullet also reports points that are merely near; a positive distance means that the
        // surfaces do not touch yet.
        if (point.getDistance() > 0) return 0;
        // Bullet may pass the query object on either side, so the other object and its child index
        // have to be picked from the same side.
        bool queryIsFirst = wrap0->getCollisionObject() == query;
        const btCollisionObject* other = queryIsFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
        auto* record = RecordOf(other);
        Collider* hit = record ? record->ColliderAt(queryIsFirst ? index1 : index0) : nullptr;
        if (LayerAccepted(mask, hit)) found.push_back(hit);
        return 0;
    }
};

// Ray from a wheel: the first solid thing that is not the wheel's own body.
struct WheelRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    // The ray starts inside or close to the vehicle's own shapes and would otherwise hit those
    // first.
    const btCollisionObject* ownBody;
    WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* body)
        : ClosestRayResultCallback(from, to), ownBody(body) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* record = RecordOf(object);
        return object != ownBody && record && !record->isTrigger;
    }
};

// What the sync left of a body to do after the bodies it shared among threads.
enum class BodySync : uint8_t { done, whole, bounds };

// A body the step moves, as the pose write-back after it needs it.
struct SteppedBody {
    BodyHandle* handle = nullptr;
    size_t slot = 0;
    bool kinematic = false;
    bool moveRequested = false;
};

struct PairKey {
    int first = 0;  // instance ids, first < second
    int second = 0;
    // Orders by `first`, then `second`. DispatchContacts relies on this to group contacts by
    // sorting and to search the touching list by halving.
    auto operator<=>(const PairKey&) const = default;
};

// One contact point between two colliders, as Bullet keeps it.
// Most pairs go on touching from step to step and need no contact described,
// so a point is only located here; its contact is worked out for a new touch.
struct SeenContact {
    PairKey key;
    Collider* first = nullptr;
    Collider* second = nullptr;
    const btPersistentManifold* manifold = nullptr;
    int point = 0;
    bool swapped = false;  // the manifold's body 0 holds `second`
    bool close = false;    // close enough to start a touch
    uint32_t order = 0;    // as Bullet lists it: ties between a pair's points keep this order
};

// A pair's ids as one number ordered as the pair is: each id's sign bit flipped
// makes signed order unsigned, the first id above the second.
uint64_t PackedKey(PairKey key) {
    const auto unsignedOrder = [](int id) { return static_cast<uint64_t>(static_cast<uint32_t>(id) ^ 0x80000000u); };
    return unsignedOrder(key.first) << 32 | unsignedOrder(key.second);
}

// A seen contact's place in the order of pairs, then of Bullet's list.
struct SortedContact {
    uint64_t key = 0;    // PackedKey of its pair
    uint32_t order = 0;  // SeenContact::order, its index among the seen
    auto operator<=>(const SortedContact&) const = default;
};

// The contact of a seen point, seen from `first`: the normal points towards it.
ContactPoint DescribeContact(const SeenContact& seen) {
    const btManifoldPoint& point = seen.manifold->getContactPoint(seen.point);
    // Bullet's normal points from body 1 towards body 0.
    const Vector3 normal = FromBullet(point.m_normalWorldOnB);
    ContactPoint contact;
    contact.point = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
    contact.normal = seen.swapped ? -normal : normal;
    contact.thisCollider = seen.first;
    contact.otherCollider = seen.second;
    contact.separation = point.getDistance();
    return contact;
}

// Bodies resting on something that goes away must notice it: every body that
// shares a manifold with it wakes. Every manifold of the world is looked at,
// each in a line of its own far from the last: the line holding a manifold's
// objects is asked for some manifolds ahead.
void WakeTouchingByWalk(btCollisionDispatcher& dispatcher, const btCollisionObject* leaving) {
    constexpr int kAhead = 16;
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
        if (m + kAhead < count)
            __builtin_prefetch(&dispatcher.getManifoldByIndexInternal(m + kAhead)->getContactPoint(0) + MANIFOLD_CACHE_SIZE);
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getBody0() == leaving) Wake(manifold->getBody1());
        else if (manifold->getBody1() == leaving) Wake(manifold->getBody0());
    }
}

// The same through the object's own pairs: every manifold between two objects
// belongs to the collision algorithm of their pair (the sweeps' manifolds aside,
// which only bodies of convex shape make). Waking is the same in any order. Where
// an algorithm may hold manifolds it does not list (Bullet's between two
// compounds of its own kind), the walk above is taken.
void WakeTouching(btCollisionDispatcher& dispatcher, physics_detail::PairCache& pairs, bool sweepManifolds,
                  const btCollisionObject* leaving) {
    btBroadphaseProxy* proxy = const_cast<btCollisionObject*>(leaving)->getBroadphaseHandle();
    if (!proxy || sweepManifolds) return WakeTouchingByWalk(dispatcher, leaving);
    thread_local btManifoldArray manifolds;
    bool listed = true;
    pairs.ForEachPairOf(proxy, [&](const btBroadphasePair& pair) {
        if (!listed) return;
        const auto* object0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* object1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        listed = ListManifolds(pair, object0->getCollisionShape()->isCompound() && object1->getCollisionShape()->isCompound(),
                               manifolds);
        for (int m = 0; listed && m < manifolds.size(); ++m) {
            if (manifolds[m]->getBody0() == leaving) Wake(manifolds[m]->getBody1());
            else if (manifolds[m]->getBody1() == leaving) Wake(manifolds[m]->getBody0());
        }
    });
    if (!listed) WakeTouchingByWalk(dispatcher, leaving);
}

// A solid collider that appears around resting bodies must get them moving.
void WakeOverlapping(btCollisionWorld& world, btCollisionObject& arriving) {
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            Wake(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } waker;
    btVector3 lo, hi;
    arriving.getCollisionShape()->getAabb(arriving.getWorldTransform(), lo, hi);
    world.getBroadphase()->aabbTest(lo, hi, waker);
}

}  // namespace

// The physics world's view of the components' private state.
struct physics_detail::Access {
// Marks the colliders below `object` for a new owner search. The flag drives SyncTransforms, while
// the queue entry makes SyncForQuery sync even if this frame was synced already. Colliders without
// a handle are skipped, as Add queues them when they join.
static void QueueSubtreeColliders(GameObject& object, std::vector<Ref<Collider>>& queue) {
    for (Collider* collider : object.GetComponentsInChildren<Collider>(true)) {
        if (!collider->handle_) continue;
        collider->handle_->needsResolve = true;
        queue.emplace_back(collider);
    }
}

// Takes the collider out of its body's lists and compound. It finds the compound child by
// `handle.shape`, so it must run before that shape is replaced or freed and before `handle.owner`
// is overwritten.
static void DetachFromOwner(ColliderHandle& handle, Collider& collider) {
    if (!handle.owner || !handle.owner->handle_) {
        handle.owner = nullptr;
        return;
    }
    BodyHandle& body = *handle.owner->handle_;
    auto& attached = body.attached;
    // `attached` holds all colliders that belong to the body, triggers and wheels included;
    // `children` holds just those whose shape is in the compound.
    attached.erase(std::remove(attached.begin(), attached.end(), &collider), attached.end());
    auto& children = body.children;
    auto child = std::find(children.begin(), children.end(), &collider);
    if (child != children.end()) {
        children.erase(child);
        // The compound must not keep a shape this collider is about to free, and its
        // children must stay in the order of `children` for contacts and queries.
        btCompoundShape& compound = *body.compound;
        // Bullet fills the gap of a removed child with the last one: taking A out of A, B, C
        // leaves C, B, while `children` reads B, C. Emptying the compound and refilling it keeps
        // the two in step.
        std::vector<std::pair<btTransform, btCollisionShape*>> kept;
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (compound.getChildShape(i) != handle.shape.get())
                kept.emplace_back(compound.getChildTransform(i), compound.getChildShape(i));
        while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
        for (auto& [childTransform, childShape] : kept) compound.addChildShape(childTransform, childShape);
        body.shapeDirty = true;
    }
    handle.owner = nullptr;
}

// Searches from the collider's own object upwards, so the nearest body wins. Bodies without a
// handle are passed over and an outer one may take the collider; null means that it stands in the
// world by itself.
static Rigidbody* FindOwner(const Collider& collider) {
    for (const Transform* t = &collider.transform(); t; t = t->parent())
        for (auto& component : t->gameObject().components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()))
                if (body->handle_) return body;
    return nullptr;
}

// Move requests: a kinematic body sweeps (Bullet derives its velocity from the
// move), a simulated one is placed.
static void ApplyMoveRequests(Rigidbody& body) {
    auto& pending = body.pending_;
    if (!pending.hasMovePosition && !pending.hasMoveRotation) return;
    BodyHandle& handle = *body.handle_;
    btRigidBody& rigid = *handle.rigidBody;
    const btTransform& frame = rigid.getWorldTransform();
    // The current turn and the centre's offset are each worked out once, and only
    // when the request leaves them in use.
    const Vector3 scaledCenter = Vector3::Scale(handle.transform->lossyScale(), handle.appliedCenterOfMass);
    const bool keepsRotation = !pending.hasMoveRotation;
    const Quaternion current =
        keepsRotation || !pending.hasMovePosition ? FromBullet(frame.getRotation()) : Quaternion::identity();
    const Quaternion rotation = keepsRotation ? current : pending.moveRotation;
    const Vector3 centerOffset = rotation * scaledCenter;
    const Vector3 origin = pending.hasMovePosition ? pending.movePosition
                           : FromBullet(frame.getOrigin()) - (keepsRotation ? centerOffset : current * scaledCenter);
    const btTransform target = PoseToBullet(origin + centerOffset, rotation);
    rigid.setWorldTransform(target);
    if (!body.isKinematic) rigid.setInterpolationWorldTransform(target);
    rigid.activate(true);
}

// Turns what was gathered since the last step into one change of velocity. Kinematic bodies ignore
// it, and the caller clears `pending_` after the step.
static void ApplyPendingForces(Rigidbody& body, float stepSeconds) {
    auto& p = body.pending_;
    btRigidBody& rigid = *body.handle_->rigidBody;
    // Continuous inputs are multiplied by the step, sudden ones are not. A force of 10 for 0.02 s
    // is a momentum of 0.2, which speeds up a mass of 2 by 0.1.
    Vector3 linear = p.velocityChange + p.acceleration * stepSeconds;
    Vector3 momentum = p.impulse + p.force * stepSeconds;
    Vector3 angular = p.angularVelocityChange + p.angularAcceleration * stepSeconds;
    Vector3 angularMomentum = p.angularImpulse + p.torque * stepSeconds;
    bool any = linear != Vector3::zero() || momentum != Vector3::zero() || angular != Vector3::zero() ||
               angularMomentum != Vector3::zero();
    // Leaving early when nothing is pending also lets a sleeping body sleep on, since the end of
    // this method wakes it.
    if (!any || body.isKinematic) return;
    btVector3 deltaV = physics_detail::ToBullet(linear) + physics_detail::ToBullet(momentum) * rigid.getInvMass();
    // The factor is 0 on frozen axes, so a push cannot get round the body's constraints.
    rigid.setLinearVelocity(rigid.getLinearVelocity() + deltaV * rigid.getLinearFactor());
    // `angular` is already a change of spin, whereas `angularMomentum` still has to pass through
    // the inertia, taken in world space because the torques are.
    btVector3 deltaW = physics_detail::ToBullet(angular) +
                       rigid.getInvInertiaTensorWorld() * physics_detail::ToBullet(angularMomentum);
    rigid.setAngularVelocity(rigid.getAngularVelocity() + deltaW * rigid.getAngularFactor());
    rigid.activate(true);
}

static void ClearPending(Rigidbody& body) { body.pending_ = {}; }

// A ray down from the wheel finds the ground; spring, motor, brake and side grip push the body there.
static void DriveWheel(WheelCollider& wheel, btDiscreteDynamicsWorld& dynamics, float stepSeconds, int wheelsOnBody) {
    // Cleared first, so that each early return below leaves the wheel in the air.
    wheel.grounded_ = false;
    ColliderHandle& handle = *wheel.handle_;
    Rigidbody* body = handle.owner;
    if (!body || !body->handle_ || !body->handle_->inWorld || body->isKinematic) return;
    btRigidBody& rigid = *body->handle_->rigidBody;
    const Transform& bodyTransform = body->transform();
    // The suspension works along the body's up axis, whatever way the wheel's own transform is
    // turned.
    Vector3 up = bodyTransform.up();
    Vector3 centre = wheel.transform().TransformPoint(wheel.center);
    // The ray reaches from the wheel centre to the bottom of a fully extended wheel: travel 0.2
    // and radius 0.3 give 0.5.
    float reach = wheel.suspensionDistance + wheel.radius;
    btVector3 from = physics_detail::ToBullet(centre);
    btVector3 to = physics_detail::ToBullet(centre - up * reach);
    WheelRayCallback ray(from, to, &rigid);
    dynamics.rayTest(from, to, ray);
    if (!ray.hasHit()) return;

    wheel.grounded_ = true;
    Vector3 contact = FromBullet(ray.m_hitPointWorld);
    wheel.groundPoint_ = contact;
    btVector3 arm = ray.m_hitPointWorld - rigid.getCenterOfMassPosition();
    // Velocity of the body at the contact point, including the part that comes from its rotation.
    Vector3 pointVelocity = FromBullet(rigid.getVelocityInLocalPoint(arm));

    // The hit fraction runs from 0 to 1 over `reach`. A hit at 0.8 of 0.5 leaves the spring
    // compressed by 0.1.
    float compression = reach - ray.m_closestHitFraction * reach;
    // Positive while the body sinks towards the ground, so the damper then adds to the spring and
    // resists the fall.
    float closingSpeed = -Vector3::Dot(pointVelocity, up);
    // Clamped at zero because the suspension can push the body off the ground but must not pull it
    // down during rebound.
    float support = std::max(0.0f, wheel.suspensionSpring.spring * compression +
                                       wheel.suspensionSpring.damper * closingSpeed);

    Quaternion steer = Quaternion::AngleAxis(wheel.steerAngle, up);
    // Steering turns the direction about `up`; projecting and normalizing keeps it a unit vector
    // in the wheel's ground plane.
    Vector3 forward = Vector3::ProjectOnPlane(steer * bodyTransform.forward(), up).normalized();
    Vector3 side = Vector3::Cross(up, forward);
    float forwardSpeed = Vector3::Dot(pointVelocity, forward);
    float sideSpeed = Vector3::Dot(pointVelocity, side);
    // The mass is split evenly over the wheels, grounded or not, so the share stays the same when
    // one of them lifts.
    float massShare = body->mass / static_cast<float>(std::max(1, wheelsOnBody));

    float drive = wheel.radius > 0 ? wheel.motorTorque / wheel.radius : 0;
    if (wheel.brakeTorque > 0 && wheel.radius > 0) {
        // The second limit is the force that stops this wheel's share of the mass within one step:
        // speed 1, share 250 and step 0.02 give 12500. A stronger brake would throw the vehicle
        // backwards.
        float brake = std::min(wheel.brakeTorque / wheel.radius, std::fabs(forwardSpeed) * massShare / stepSeconds);
        drive -= std::copysign(brake, forwardSpeed);
    }
    // Tyre grip: take out half the sideways sliding per step, no more than the load can hold.
    float grip = -0.5f * sideSpeed * massShare / stepSeconds;
    // The weight of the share is added to the spring force, so a grounded wheel keeps some side
    // grip even when its suspension carries nothing.
    float gripLimit = support + massShare * 9.81f;
    grip = std::clamp(grip, -gripLimit, gripLimit);

    // The suspension pushes at the tyre; the tyre's own forces act at the height of the
    // centre of mass, so driving and cornering do not rock the body over.
    rigid.applyForce(physics_detail::ToBullet(up * support), arm);
    // Removes the part of the arm along `up`, which leaves a point level with the centre of mass.
    // Forces there can still turn the body about `up`, but lose their lever for pitch and roll.
    btVector3 level = arm - physics_detail::ToBullet(up) * arm.dot(physics_detail::ToBullet(up));
    rigid.applyForce(physics_detail::ToBullet(forward * drive + side * grip), level);
    rigid.activate(true);
}
};

// ---------------------------------------------------------------------------

struct PhysicsWorld::Impl {
    PairFilter filter;  // outlives the broadphase that calls it
    btDefaultCollisionConfiguration configuration;
    CapsuleBoxAlgorithm::CreateFunc capsuleBox[2];  // outlive the dispatcher that calls them
    CompoundPairAlgorithm::CreateFunc compoundPair;
    Dispatcher dispatcher{&configuration};
    physics_detail::Broadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    // One row per layer, where a set bit marks a layer that is ignored; PairFilter reads it.
    std::array<uint32_t, 32> ignoredWith{};
    // The start value is there to differ from the real matrix version, so that the first
    // SyncTransforms fills the table.
    uint64_t matrixVersion = UINT64_MAX;

    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    // Per collider and body slot: whether it is parked (its Transform::ParkedKind, or
    // 0). Bullet holds what a parked entry is: its chain has not moved since
    // (Transform::ParkedChainMoves()), it is not queued, a body's parts have not
    // changed and none of its settings nor its object's layer was written (they
    // unpark it as they are written), so the sync passes over it. Static colliders
    // park always; the parts of bodies and the bodies only while no parked body
    // moved since the last sync (a placed army waiting for the battle), so that a
    // battle, where every unit moves at every step, does not park them just to
    // unpark them at the next; a part on its body's own object, which moves only
    // with the body, parks always (its chain counts only new scales and parents).
    std::vector<uint8_t> colliderParked;
    std::vector<uint8_t> bodyParked;
    // Per body slot: a parked kinematic body at rest (speed exactly zero before and
    // after the last step) with nothing requested of it. Bullet never moves it and
    // keeps its speed at zero, so the step's walks over the bodies pass it by until
    // code writes to it (settings, motion, forces) or it is unparked.
    std::vector<uint8_t> bodyIdle;
    Vector3 gravityParkedWith;  // bodies were parked under this gravity
    uint64_t sceneryMovesSeen = 0;
    uint64_t scaleMovesSeen = 0;
    uint64_t bodyMovesSeen = 0;

    // Wakes the bodies that share a manifold with `leaving`.
    void WakeTouching(const btCollisionObject* leaving) {
        ::skirmish::WakeTouching(dispatcher, broadphase.pairs, dynamics.HasSweepManifolds(), leaving);
    }
    void UnparkBody(const Rigidbody* body) {
        if (body && body->handle_ && body->handle_->slot < bodyParked.size() && bodies[body->handle_->slot] == body) {
            bodyParked[body->handle_->slot] = 0;
            bodyIdle[body->handle_->slot] = 0;
        }
    }
    std::vector<WheelCollider*> wheels;
    std::vector<Ref<ConstantForce>> constantForces;
    std::vector<Ref<Collider>> resolveQueue;
    std::vector<PairKey> touching;  // sorted
    float lastStepSeconds = 0.02f;
    std::vector<SteppedBody> stepped;  // the bodies of the step under way (see FixedStep)
    std::vector<std::vector<std::pair<size_t, BodySync>>> bodiesLeft;  // per chunk, by the sync's workers
    std::vector<std::vector<SteppedBody>> steppedPerChunk;             // the step's, kept for their storage
    std::vector<SortedContact> sortedContacts;  // the step's, kept for their storage
    std::vector<std::vector<SeenContact>> seenByChunk;  // the step's contacts as each chunk of manifolds found them

    Impl() {
        filter.ignoredWith = &ignoredWith;
        UseCapsuleBoxAlgorithm(dispatcher, configuration, capsuleBox);
        UseCompoundPairAlgorithm(dispatcher, configuration, compoundPair);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        dynamics.setGravity(btVector3(0, 0, 0));  // each body gets its own gravity
        // Bullet refreshes the bounds of active objects each step; static and
        // sleeping ones moved by code are refreshed by SyncTransforms.
        dynamics.setForceUpdateAllAabbs(false);
    }
};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}

// Each Remove shortens its list, which ends the loops. Colliders go first, so they can take their
// shapes out of compounds that still exist.
PhysicsWorld::~PhysicsWorld() {
    // Components outliving the module keep their settings but lose their handles.
    while (!impl_->colliders.empty()) Remove(*impl_->colliders.back());
    while (!impl_->bodies.empty()) Remove(*impl_->bodies.back());
}

// Null when there is no current world or when that world has no physics module.
PhysicsWorld* PhysicsWorld::Current() {
    World* world = World::Current();
    return world ? world->FindModule<PhysicsWorld>() : nullptr;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::touchingPairCount() const { return impl_->touching.size(); }
size_t PhysicsWorld::parkedCount() const {
    const auto parked = [](const std::vector<uint8_t>& flags) {
        return static_cast<size_t>(std::count_if(flags.begin(), flags.end(), [](uint8_t flag) { return flag != 0; }));
    };
    return parked(impl_->colliderParked) + parked(impl_->bodyParked);
}

// ---------------------------------------------------------------------------
// Membership

namespace {

// Moves the last element into the gap and tells it its new index: removing slot 0 of A, B, C gives
// C, B. The element leaving may be that last one, so its handle must still exist during the call.
template <typename T>
void SwapRemove(std::vector<T*>& list, size_t slot, auto setSlot) {
    if (slot >= list.size()) return;
    list[slot] = list.back();
    setSlot(list[slot], slot);
    list.pop_back();
}

// The parked state of a slot follows its entry, as SwapRemove moves the last one into it.
void SwapRemoveFlag(std::vector<uint8_t>& flags, size_t slot) {
    if (slot >= flags.size()) return;
    flags[slot] = flags.back();
    flags.pop_back();
}

// Zero with every sign bit clear: what Bullet keeps for a kinematic body nothing moves.
bool ExactlyZero(Vector3 v) {
    const Vector3 zero{};
    return std::memcmp(&v, &zero, sizeof v) == 0;
}

}  // namespace

void PhysicsWorld::Add(Rigidbody& body) {
    if (body.handle_) return;
    auto handle = std::make_unique<BodyHandle>();
    handle->world = this;
    handle->slot = impl_->bodies.size();
    handle->compound = std::make_unique<BodyCompound>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, handle->compound.get());
    info.m_friction = kFriction;
    handle->rigidBody = std::make_unique<btRigidBody>(info);
    handle->transform = &body.transform();
    handle->record.body = &body;
    handle->record.children = &handle->children;
    handle->rigidBody->setUserPointer(&handle->record);
    body.handle_ = std::move(handle);
    impl_->bodies.push_back(&body);
    impl_->bodyParked.push_back(0);
    impl_->bodyIdle.push_back(0);
    body.WatchSettings();
    // Colliders below now belong to this body (or to a nearer one).
    Access::QueueSubtreeColliders(body.gameObject(), impl_->resolveQueue);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    if (!body.handle_ || body.handle_->world != this) return;
    BodyHandle& handle = *body.handle_;
    if (handle.inWorld) {
        body.velocity_ = FromBullet(handle.rigidBody->getLinearVelocity());
        body.angularVelocity_ = FromBullet(handle.rigidBody->getAngularVelocity());
        impl_->dispatcher.leaving = handle.rigidBody.get();  // what it touched wakes
        impl_->dynamics.removeRigidBody(handle.rigidBody.get());
        impl_->dispatcher.leaving = nullptr;
    }
    for (Collider* collider : handle.attached) {
        if (!collider->handle_) continue;
        collider->handle_->owner = nullptr;
        collider->handle_->record.body = nullptr;
        collider->handle_->built = false;  // its shape lived in this body's compound
        collider->handle_->needsResolve = true;
        impl_->resolveQueue.emplace_back(collider);
    }
    SwapRemoveFlag(impl_->bodyParked, handle.slot);
    SwapRemoveFlag(impl_->bodyIdle, handle.slot);
    SwapRemove(impl_->bodies, handle.slot, [](Rigidbody* b, size_t slot) { b->handle_->slot = slot; });
    body.handle_.reset();
}

void PhysicsWorld::Add(Collider& collider) {
    if (collider.handle_) return;
    auto handle = std::make_unique<ColliderHandle>();
    handle->world = this;
    handle->slot = impl_->colliders.size();
    handle->record.collider = &collider;
    handle->transform = &collider.transform();
    collider.handle_ = std::move(handle);
    impl_->colliders.push_back(&collider);
    impl_->colliderParked.push_back(0);
    collider.WatchSettings();
    impl_->resolveQueue.emplace_back(&collider);
    if (auto* wheel = dynamic_cast<WheelCollider*>(&collider)) impl_->wheels.push_back(wheel);
}

void PhysicsWorld::Remove(Collider& collider) {
    if (!collider.handle_ || collider.handle_->world != this) return;
    ColliderHandle& handle = *collider.handle_;
    if (handle.object) {
        if (!handle.builtTrigger) impl_->dispatcher.leaving = handle.object.get();  // what it touched wakes
        impl_->dynamics.removeCollisionObject(handle.object.get());
        impl_->dispatcher.leaving = nullptr;
    }
    if (handle.owner && handle.owner->handle_) {
        impl_->WakeTouching(handle.owner->handle_->rigidBody.get());
        handle.owner->handle_->rigidBody->activate(true);
    }
    impl_->UnparkBody(handle.owner);
    Access::DetachFromOwner(handle, collider);
    SwapRemoveFlag(impl_->colliderParked, handle.slot);
    SwapRemove(impl_->colliders, handle.slot, [](Collider* c, size_t slot) { c->handle_->slot = slot; });
    if (auto* wheel = dynamic_cast<WheelCollider*>(&collider)) {
        auto& wheels = impl_->wheels;
        wheels.erase(std::remove(wheels.begin(), wheels.end(), wheel), wheels.end());
        wheel->grounded_ = false;
    }
    // Pairs end with the collider, so coming back fires enter again.
    int id = collider.GetInstanceID();
    auto& touching = impl_->touching;
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [id](const PairKey& k) { return k.first == id || k.second == id; }),
                   touching.end());
    collider.handle_.reset();
}

void PhysicsWorld::SettingsWritten(const Rigidbody& body) { impl_->UnparkBody(&body); }

void PhysicsWorld::SettingsWritten(const Collider& collider) {
    if (collider.handle_ && collider.handle_->world == this) impl_->colliderParked[collider.handle_->slot] = 0;
}

void PhysicsWorld::Add(ConstantForce& force) {
    // Adding the same force twice would make it push twice per step.
    for (auto& existing : impl_->constantForces)
        if (existing.get() == &force) return;
    impl_->constantForces.emplace_back(&force);
}

void PhysicsWorld::Remove(ConstantForce& force) {
    auto& forces = impl_->constantForces;
    // Entries whose component no longer exists are swept out on the way.
    forces.erase(std::remove_if(forces.begin(), forces.end(),
                                [&](const Ref<ConstantForce>& f) { return !f || f.get() == &force; }),
                 forces.end());
}

// ---------------------------------------------------------------------------
// Step 1: bring Bullet up to date with the scene

namespace {

// True for colliders whose shape belongs in the body's compound. Triggers need an object of their
// own and wheels need none, even when they have an owner.
bool IsSolidPart(const Collider& collider, const Rigidbody* owner) {
    return owner && !collider.isTrigger && !dynamic_cast<const WheelCollider*>(&collider);
}

Vector3 FreezeMask(RigidbodyConstraints constraints, RigidbodyConstraints x, RigidbodyConstraints y,
                   RigidbodyConstraints z) {
    // The result is multiplied into velocity, so 0 freezes an axis: with `y` alone set it is (1,
    // 0, 1).
    return {HasAny(constraints, x) ? 0.0f : 1.0f, HasAny(constraints, y) ? 0.0f : 1.0f,
            HasAny(constraints, z) ? 0.0f : 1.0f};
}

Vector3 LinearFactor(RigidbodyConstraints c) {
    return FreezeMask(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                      RigidbodyConstraints::FreezePositionZ);
}

Vector3 AngularFactor(RigidbodyConstraints c) {
    return FreezeMask(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                      RigidbodyConstraints::FreezeRotationZ);
}

// Code that sets the centre of mass every step from a moving marker produces
// rounding noise; only a real shift rebuilds the body.
bool CenterOfMassMoved(Vector3 wanted, Vector3 applied) { return (wanted - applied).sqrMagnitude() > 1e-10f; }

// Where Bullet keeps the body: at its centre of mass, turned like the transform.
btTransform BodyFrame(const Rigidbody& body, Vector3 centerOfMassLocal) {
    // TransformPoint takes the transform's scale into account for the position, while the frame
    // itself carries none; scale is baked into the shapes instead.
    const Transform& t = body.transform();
    return PoseToBullet(t.TransformPoint(centerOfMassLocal), t.rotation());
}

}  // namespace

void PhysicsWorld::SyncScene(bool stepFollows) {
    Impl& impl = *impl_;
    // Bullet recomputes the bounds of every awake object at the start of its step.
    auto refreshBounds = [&](btCollisionObject& object) {
        if (!stepFollows || !object.isActive()) impl.dynamics.updateSingleAabb(&object);
    };

    if (impl.matrixVersion != Layers::CollisionMatrixVersion()) {
        impl.matrixVersion = Layers::CollisionMatrixVersion();
        for (int a = 0; a < 32; ++a) {
            uint32_t row = 0;
            for (int b = 0; b < 32; ++b)
                if (Layers::CollisionIgnored(a, b)) row |= 1u << b;
            impl.ignoredWith[static_cast<size_t>(a)] = row;
        }
        auto& objects = impl.dynamics.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) impl.dynamics.refreshBroadphaseProxy(objects[i]);
    }

    auto queue = std::move(impl.resolveQueue);
    impl.resolveQueue.clear();
    for (auto& ref : queue)
        if (Collider* c = ref.get(); c && c->handle_) {
            c->handle_->needsResolve = true;
            if (c->handle_->world == this) impl.colliderParked[c->handle_->slot] = 0;
        }
    // Something in a parked chain moved: every entry parked of that kind is looked at again.
    using ParkedKind = Transform::ParkedKind;
    const auto unparkColliders = [&](ParkedKind kind) {
        for (uint8_t& parked : impl.colliderParked)
            if (parked == static_cast<uint8_t>(kind)) parked = 0;
    };
    if (impl.sceneryMovesSeen != Transform::ParkedChainMoves(ParkedKind::scenery)) {
        unparkColliders(ParkedKind::scenery);
        impl.sceneryMovesSeen = Transform::ParkedChainMoves(ParkedKind::scenery);
    }
    if (impl.scaleMovesSeen != Transform::ParkedChainMoves(ParkedKind::scale)) {
        unparkColliders(ParkedKind::scale);
        impl.scaleMovesSeen = Transform::ParkedChainMoves(ParkedKind::scale);
    }
    const bool bodiesStill = impl.bodyMovesSeen == Transform::ParkedChainMoves(ParkedKind::body);
    if (!bodiesStill || gravity_ != impl.gravityParkedWith) {
        unparkColliders(ParkedKind::body);
        std::fill(impl.bodyParked.begin(), impl.bodyParked.end(), 0);
        std::fill(impl.bodyIdle.begin(), impl.bodyIdle.end(), 0);
        impl.bodyMovesSeen = Transform::ParkedChainMoves(ParkedKind::body);
        impl.gravityParkedWith = gravity_;
    }

    // Colliders: owner, shape, pose.
    // Thousands of colliders, most unchanged: the walk waits on memory, so the
    // next ones are asked for ahead of their turn.
    // Each collider leads to its handle, then its transform and object, then the
    // transform's parent: each step is asked for a few turns after the one before.
    // A parked one is not visited at all.
    constexpr size_t kAhead = 24;
    const size_t colliderCount = impl.colliders.size();
    const auto parked = [&](size_t slot) { return impl.colliderParked[slot] != 0; };
    for (size_t i = NextClear(impl.colliderParked, 0, colliderCount); i < colliderCount;
         i = NextClear(impl.colliderParked, i + 1, colliderCount)) {
        Collider* collider = impl.colliders[i];
        if (i + kAhead < colliderCount && !parked(i + kAhead)) __builtin_prefetch(impl.colliders[i + kAhead]);
        if (const size_t j = i + 2 * kAhead / 3; j < colliderCount && !parked(j))
            __builtin_prefetch(impl.colliders[j]->handle_.get());
        if (const size_t j = i + kAhead / 3; j < colliderCount && !parked(j)) {
            const Collider* ahead = impl.colliders[j];
            __builtin_prefetch(&ahead->gameObject());
            __builtin_prefetch(ahead->handle_->transform);
        }
        if (const size_t j = i + kAhead / 6; j < colliderCount && !parked(j))
            if (const Transform* parent = impl.colliders[j]->handle_->transform->parent()) __builtin_prefetch(parent);
        collider->parked_ = false;
        ColliderHandle& handle = *collider->handle_;
        const Transform& t = *handle.transform;
        uint64_t relative = 0, full = 0;
        ChainVersions(t, handle.owner ? &handle.owner->transform() : nullptr, relative, full);
        Rigidbody* owner = handle.owner;
        if (handle.needsResolve || relative != handle.syncedRelativeVersion) {
            owner = Access::FindOwner(*collider);
            handle.needsResolve = false;
            ChainVersions(t, owner ? &owner->transform() : nullptr, relative, full);
        }
        bool moved = full != handle.syncedFullVersion;
        ColliderShape shape = collider->shape();
        Vector3 scale = handle.builtScale;
        if (moved || !handle.built) scale = t.lossyScale();

        bool rebuild = !handle.built || owner != handle.owner || shape != handle.builtShape ||
                       collider->isTrigger != handle.builtTrigger || scale != handle.builtScale;
        if (rebuild) {
            if (handle.object) {
                if (!handle.builtTrigger) impl.WakeTouching(handle.object.get());
                impl.dynamics.removeCollisionObject(handle.object.get());
            }
            handle.object.reset();
            impl.UnparkBody(handle.owner);
            impl.UnparkBody(owner);
            Access::DetachFromOwner(handle, *collider);
            handle.shape = BuildShape(shape, scale);
            handle.builtShape = shape;
            handle.builtScale = scale;
            handle.builtTrigger = collider->isTrigger;
            handle.built = true;
            handle.owner = owner;
            handle.record.body = owner;
            handle.record.isTrigger = collider->isTrigger;
            handle.record.layer = collider->gameObject().layer;
            handle.record.layerBits = LayerBit(handle.record.layer);
            handle.record.noticedLayers = collider->isTrigger ? collider->triggerLayers.get().value : 0xFFFFFFFFu;
            handle.appliedLayer = handle.record.layer;
            handle.appliedTriggerLayers = collider->triggerLayers.get().value;
            if (owner) owner->handle_->attached.push_back(collider);
            bool isWheel = shape.kind == ColliderShape::Kind::Wheel;
            if (IsSolidPart(*collider, owner)) {
                owner->handle_->children.push_back(collider);
                owner->handle_->shapeDirty = true;
            } else if (!isWheel) {
                handle.object = std::make_unique<btCollisionObject>();
                handle.object->setCollisionShape(handle.shape.get());
                handle.object->setUserPointer(&handle.record);
                handle.object->setFriction(kFriction);
                handle.object->setWorldTransform(PoseToBullet(t.TransformPoint(shape.center), t.rotation()));
                if (collider->isTrigger) {
                    // Not static: a trigger must notice bodies that are resting (asleep) or kinematic.
                    handle.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
                    handle.object->forceActivationState(DISABLE_DEACTIVATION);
                    handle.record.staticOrKinematic = false;
                } else {
                    handle.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                    // Asleep: only code moves it, and such a move refreshes its bounds.
                    handle.object->forceActivationState(ISLAND_SLEEPING);
                    handle.record.staticOrKinematic = true;
                }
                impl.dynamics.addCollisionObject(handle.object.get(), btBroadphaseProxy::DefaultFilter,
                                                 btBroadphaseProxy::AllFilter);
                if (!collider->isTrigger) WakeOverlapping(impl.dynamics, *handle.object);
            }
        } else if (moved && handle.object) {
            // Bodies resting on a static collider moved by code must follow; triggers hold nothing up.
            if (!handle.builtTrigger) impl.WakeTouching(handle.object.get());
            handle.object->setWorldTransform(PoseToBullet(t.TransformPoint(shape.center), t.rotation()));
            refreshBounds(*handle.object);
        } else if (relative != handle.syncedRelativeVersion && IsSolidPart(*collider, owner)) {
            owner->handle_->shapeDirty = true;  // moved within its body
            impl.UnparkBody(owner);
        }
        handle.syncedRelativeVersion = relative;
        handle.syncedFullVersion = full;

        int layer = collider->gameObject().layer;
        bool noticedChanged = collider->isTrigger && collider->triggerLayers.get().value != handle.appliedTriggerLayers;
        if (layer != handle.appliedLayer || noticedChanged) {
            handle.appliedLayer = layer;
            handle.appliedTriggerLayers = collider->triggerLayers.get().value;
            handle.record.layer = layer;
            handle.record.layerBits = LayerBit(layer);
            handle.record.noticedLayers = collider->isTrigger ? collider->triggerLayers.get().value : 0xFFFFFFFFu;
            if (handle.object) {
                impl.dynamics.refreshBroadphaseProxy(handle.object.get());
            } else if (owner && owner->handle_ && owner->handle_->inWorld) {
                // A solid part on another layer changes what triggers see of its body.
                BodyHandle& body = *owner->handle_;
                uint32_t bits = BodyLayerBits(body.children);
                if (bits != body.record.layerBits) {
                    body.record.layerBits = bits;
                    impl.dynamics.refreshBroadphaseProxy(body.rigidBody.get());
                }
            }
        }

        // Bullet now holds what this collider is: until its chain moves, it is queued
        // or a setting changes, the next syncs would find nothing to do. A solid part
        // or wheel on its body's own object lies where the body is, wherever code or
        // the step takes the body: only a new scale or parent in its chain changes
        // what the sync would find, so it stays parked while its body moves.
        const bool followsBody = handle.owner && !handle.object && &t == &handle.owner->transform();
        const ParkedKind kind = followsBody      ? ParkedKind::scale
                                : handle.owner ? ParkedKind::body
                                               : ParkedKind::scenery;
        if (handle.built && (followsBody || (handle.owner ? bodiesStill : handle.object != nullptr))) {
            impl.colliderParked[i] = static_cast<uint8_t>(kind);
            collider->parked_ = true;
            const_cast<Transform&>(t).MarkParkedChain(kind);
        }
    }

    // Bodies: compound, mass, settings, pose.
    const size_t bodyCount = impl.bodies.size();
    // The body, then its handle and object, then Bullet's body and the transform,
    // then the transform's parent: each asked for a few turns after what leads to it.
    const auto askAhead = [&](size_t i, size_t end) __attribute__((always_inline)) {
        if (const size_t j = i + kAhead; j < end && !impl.bodyParked[j]) PrefetchBytes(impl.bodies[j], sizeof(Rigidbody));
        if (const size_t j = i + 2 * kAhead / 3; j < end && !impl.bodyParked[j]) {
            const Rigidbody* ahead = impl.bodies[j];
            PrefetchBytes(ahead->handle_.get(), sizeof(BodyHandle));
            __builtin_prefetch(&ahead->gameObject());
        }
        if (const size_t j = i + kAhead / 3; j < end && !impl.bodyParked[j]) {
            const Rigidbody* ahead = impl.bodies[j];
            // A body moved by code has both poses, the revision and the activation written.
            const btRigidBody* rigid = ahead->handle_->rigidBody.get();
            PrefetchBytes(rigid, 2 * sizeof(btTransform) + 16);
            __builtin_prefetch(CollisionObjectFields::ActivationField(*rigid));
            __builtin_prefetch(CollisionObjectFields::RevisionField(*rigid));
            PrefetchBytes(&ahead->transform(), sizeof(Transform));
        }
        if (const size_t j = i + kAhead / 6; j < end && !impl.bodyParked[j])
            if (const Transform* parent = impl.bodies[j]->transform().parent()) __builtin_prefetch(parent);
    };
    // What the sync does for the body in slot i. On a worker (`shared`) it does only
    // what reads and writes that body alone, and says what it left: the whole of it
    // (the body leaves or rejoins Bullet's world, its parts or settings change) or
    // the bounds (which the broadphase's tree takes), for the caller to do after.
    const auto syncBody = [&](size_t i, bool shared) __attribute__((always_inline)) -> BodySync {
        Rigidbody* body = impl.bodies[i];
        body->parked_ = false;
        BodyHandle& handle = *body->handle_;
        // Bullet holds what this body is: until its chain moves, its parts change or a
        // setting does, the next syncs would find nothing to do.
        const auto park = [&] {
            if (!bodiesStill || !handle.inWorld || handle.shapeDirty) return;
            impl.bodyParked[i] = static_cast<uint8_t>(ParkedKind::body);
            body->parked_ = true;
            body->transform().MarkParkedChain(ParkedKind::body);
        };
        const bool partsChanged = handle.shapeDirty;
        Vector3 centerOfMass = body->customCenterOfMass_ ? body->centerOfMass_ : handle.autoCenterOfMass;
        float mass = std::max(body->mass.get(), kMinimumMass);
        bool kinematicChanged = handle.inWorld && body->isKinematic != handle.appliedKinematic;
        bool settingsChanged = kinematicChanged || mass != handle.appliedMass ||
                               body->constraints != handle.appliedConstraints ||
                               body->useGravity != handle.appliedUseGravity || gravity_ != handle.appliedGravity ||
                               body->drag != handle.appliedDrag || body->angularDrag != handle.appliedAngularDrag ||
                               CenterOfMassMoved(centerOfMass, handle.appliedCenterOfMass);
        int layer = body->gameObject().layer;
        uint64_t version = ChainVersion(body->transform());
        bool moved = version != handle.syncedVersion;
        if (!handle.shapeDirty && !settingsChanged && !moved && layer == handle.appliedLayer && handle.inWorld) {
            park();
            return BodySync::done;
        }

        btRigidBody& rigid = *handle.rigidBody;
        bool readd = !handle.inWorld || handle.shapeDirty || kinematicChanged || layer != handle.appliedLayer;
        if (shared && (readd || handle.shapeDirty || settingsChanged)) return BodySync::whole;
        if (readd && handle.inWorld) {
            impl.dynamics.removeRigidBody(&rigid);
            handle.inWorld = false;
        }

        if (handle.shapeDirty) {
            // Centre of mass from the colliders, weighted by their volume.
            Vector3 weighted;
            float totalVolume = 0;
            for (Collider* child : handle.children) {
                float volume = Volume(*child->handle_->shape);
                weighted += child->transform().TransformPoint(child->handle_->builtShape.center) * volume;
                totalVolume += volume;
            }
            handle.autoCenterOfMass =
                totalVolume > 0 ? body->transform().InverseTransformPoint(weighted / totalVolume) : Vector3::zero();
            centerOfMass = body->customCenterOfMass_ ? body->centerOfMass_ : handle.autoCenterOfMass;
        }
        if (handle.shapeDirty || CenterOfMassMoved(centerOfMass, handle.appliedCenterOfMass)) {
            handle.appliedCenterOfMass = centerOfMass;
            btTransform frameInverse = BodyFrame(*body, centerOfMass).inverse();
            btCompoundShape& compound = *handle.compound;
            while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
            for (Collider* child : handle.children) {
                const Transform& ct = child->transform();
                btTransform world = PoseToBullet(ct.TransformPoint(child->handle_->builtShape.center), ct.rotation());
                compound.addChildShape(frameInverse * world, child->handle_->shape.get());
            }
            compound.recalculateLocalAabb();
            handle.shapeDirty = false;
            moved = true;  // the frame moved with the centre of mass
        }

        // Mass and response; a body only moved by code keeps them.
        if (readd || settingsChanged) {
            if (body->isKinematic) {
                rigid.setCollisionFlags((rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                        ~btCollisionObject::CF_STATIC_OBJECT);
                rigid.setMassProps(0, btVector3(0, 0, 0));
                // Asleep while nothing moves it (a placed army waiting for the battle costs
                // Bullet nothing); every move wakes it.
                if (rigid.getActivationState() == DISABLE_DEACTIVATION) rigid.forceActivationState(ACTIVE_TAG);
                rigid.activate(true);
            } else {
                rigid.setCollisionFlags(rigid.getCollisionFlags() &
                                        ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
                btVector3 inertia(mass / 6, mass / 6, mass / 6);  // a unit cube when there is no shape
                btCompoundShape& compound = *handle.compound;
                if (compound.getNumChildShapes() == 1) compound.getChildShape(0)->calculateLocalInertia(mass, inertia);
                else if (compound.getNumChildShapes() > 1) compound.calculateLocalInertia(mass, inertia);
                rigid.setMassProps(mass, inertia);
                if (rigid.getActivationState() == DISABLE_DEACTIVATION) rigid.forceActivationState(ACTIVE_TAG);
                if (kinematicChanged) rigid.activate(true);
                if (kinematicChanged) {
                    // Leaving kinematic mode starts from rest, not from the last kinematic sweep.
                    rigid.setLinearVelocity(btVector3(0, 0, 0));
                    rigid.setAngularVelocity(btVector3(0, 0, 0));
                }
            }
            rigid.setLinearFactor(physics_detail::ToBullet(LinearFactor(body->constraints)));
            rigid.setAngularFactor(physics_detail::ToBullet(AngularFactor(body->constraints)));
            // Bullet's factors only mask forces and impulses; a speed the body had on an
            // axis when that axis was frozen would carry it along that axis for ever.
            rigid.setLinearVelocity(rigid.getLinearVelocity() * rigid.getLinearFactor());
            rigid.setAngularVelocity(rigid.getAngularVelocity() * rigid.getAngularFactor());
            rigid.updateInertiaTensor();
            // A body that cannot turn has no gyroscopic term to work out at every step.
            const bool turns = AngularFactor(body->constraints) != Vector3::zero();
            rigid.setFlags(turns ? rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                 : (rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            rigid.setGravity(body->useGravity ? physics_detail::ToBullet(gravity_) : btVector3(0, 0, 0));
            rigid.setDamping(DampingFor(body->drag, impl.lastStepSeconds), DampingFor(body->angularDrag, impl.lastStepSeconds));
            // Fast small bodies (projectiles) sweep instead of tunnelling.
            btVector3 lo, hi;
            handle.compound->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 extent = hi - lo;
            float smallest = handle.compound->getNumChildShapes() > 0 ? std::min({extent.x(), extent.y(), extent.z()}) : 0;
            rigid.setCcdMotionThreshold(smallest > 0 ? smallest * 0.5f : 0);
            rigid.setCcdSweptSphereRadius(smallest * 0.4f);
        }

        handle.record.layer = layer;
        // A part moved to another layer updates these itself (in the collider walk).
        if (readd || partsChanged) handle.record.layerBits = BodyLayerBits(handle.children);
        handle.record.staticOrKinematic = body->isKinematic;
        handle.appliedKinematic = body->isKinematic;
        handle.appliedMass = mass;
        handle.appliedConstraints = body->constraints;
        handle.appliedUseGravity = body->useGravity;
        handle.appliedGravity = gravity_;
        handle.appliedDrag = body->drag;
        handle.appliedAngularDrag = body->angularDrag;
        handle.appliedLayer = layer;

        if (moved) {
            btTransform frame = BodyFrame(*body, handle.appliedCenterOfMass);
            rigid.setWorldTransform(frame);
            rigid.setInterpolationWorldTransform(frame);
            rigid.activate(true);
            handle.syncedVersion = version;
        }
        if (readd) {
            impl.dynamics.addRigidBody(&rigid, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            handle.inWorld = true;
            if (!handle.motionRestored) {
                // Motion set while the body was outside the simulation (or copied from a template).
                handle.motionRestored = true;
                if (!body->isKinematic) {
                    rigid.setLinearVelocity(physics_detail::ToBullet(body->velocity_) * rigid.getLinearFactor());
                    rigid.setAngularVelocity(physics_detail::ToBullet(body->angularVelocity_) * rigid.getAngularFactor());
                }
            }
        } else if (shared && (!stepFollows || !rigid.isActive())) {
            return BodySync::bounds;
        } else {
            refreshBounds(rigid);
        }
        park();
        return BodySync::done;
    };
    // In a battle every unit has moved since the last step and most only moved:
    // the workers share those. What each leaves is done after, in the bodies'
    // order, as all of it would be on one thread; what they did touched their
    // bodies alone (and parks nothing, as nothing parks while bodies move), so
    // none of it reads or writes what is done after, and coming first changes nothing.
    if (!stepFollows || bodiesStill || bodyCount <= kBodiesPerChunk || WorkerPool::Shared().threads() == 1) {
        for (size_t i = NextClear(impl.bodyParked, 0, bodyCount); i < bodyCount;
             i = NextClear(impl.bodyParked, i + 1, bodyCount)) {
            askAhead(i, bodyCount);
            syncBody(i, false);
        }
        return;
    }
    auto& left = impl.bodiesLeft;
    const size_t chunks = WorkerPool::ChunkCount(bodyCount, kBodiesPerChunk);
    if (left.size() < chunks) left.resize(chunks);
    WorkerPool::Shared().ForEachChunk(bodyCount, kBodiesPerChunk, [&](size_t begin, size_t end, size_t chunk) {
        left[chunk].clear();
        for (size_t i = NextClear(impl.bodyParked, begin, end); i < end; i = NextClear(impl.bodyParked, i + 1, end)) {
            askAhead(i, end);
            if (const BodySync what = syncBody(i, true); what != BodySync::done) left[chunk].push_back({i, what});
        }
    });
    for (size_t chunk = 0; chunk < chunks; ++chunk)
        for (const auto& [i, what] : left[chunk]) {
            if (what == BodySync::whole) syncBody(i, false);
            else refreshBounds(*impl.bodies[i]->handle_->rigidBody);
        }
}

// ---------------------------------------------------------------------------
// The step

void PhysicsWorld::FixedStep(float fixedDeltaTime) {
    Impl& impl = *impl_;
    if (fixedDeltaTime <= 0) return;
    impl.lastStepSeconds = fixedDeltaTime;

    // 1. what changed since the last step
    SyncScene(true);

    // 2. move requests, then forces
    for (auto& ref : impl.constantForces) {
        ConstantForce* push = ref.get();
        if (!push) continue;
        Rigidbody* body = push->GetComponent<Rigidbody>();
        if (!body || !body->handle_) continue;
        Quaternion rotation = body->transform().rotation();
        body->AddForce(push->force + rotation * push->relativeForce);
        body->AddTorque(push->torque + rotation * push->relativeTorque);
    }
    std::unordered_map<Rigidbody*, int> wheelsPerBody;
    for (WheelCollider* wheel : impl.wheels)
        if (wheel->handle_->owner) ++wheelsPerBody[wheel->handle_->owner];
    for (WheelCollider* wheel : impl.wheels)
        Access::DriveWheel(*wheel, impl.dynamics, fixedDeltaTime,
                   wheel->handle_->owner ? wheelsPerBody[wheel->handle_->owner] : 1);
    // Inlined by force, or GCC drops the calls (see PrefetchBytes).
    const auto askAhead = [&](size_t i) __attribute__((always_inline)) {
        // Body, handle, then Bullet's body: each asked for a few turns before it is
        // needed (the parts read, which lie in different lines of the big objects).
        constexpr size_t kAhead = 12;
        const size_t count = impl.bodies.size();
        if (i + kAhead < count && !impl.bodyIdle[i + kAhead]) {
            const Rigidbody* ahead = impl.bodies[i + kAhead];
            __builtin_prefetch(&ahead->isKinematic);
            PrefetchBytes(&ahead->pending_, sizeof ahead->pending_);
            __builtin_prefetch(&ahead->handle_);
        }
        if (i + 2 * kAhead / 3 < count && !impl.bodyIdle[i + 2 * kAhead / 3]) {
            const BodyHandle* handle = impl.bodies[i + 2 * kAhead / 3]->handle_.get();
            __builtin_prefetch(&handle->rigidBody);
            __builtin_prefetch(&handle->appliedCenterOfMass);
            __builtin_prefetch(&handle->preStepVelocity);
        }
        if (i + kAhead / 3 < count && !impl.bodyIdle[i + kAhead / 3]) {
            const BodyHandle* handle = impl.bodies[i + kAhead / 3]->handle_.get();
            const btRigidBody* rigid = handle->rigidBody.get();
            // A move writes both poses, the revision and the activation.
            PrefetchBytes(&rigid->getWorldTransform(), 2 * sizeof(btTransform));
            __builtin_prefetch(CollisionObjectFields::ActivationField(*rigid));
            __builtin_prefetch(CollisionObjectFields::RevisionField(*rigid));
            __builtin_prefetch(&rigid->getLinearVelocity());
            PrefetchBytes(handle->transform, sizeof(Transform));
        }
    };
    // The bodies this step moves, in their order. The pose write-back after the step
    // goes through the same ones and needs none of the components' own lines: what
    // it reads of them is kept here (nothing runs between the two walks that could
    // change it, and the requests are spent once applied).
    // Each body's requests and forces are its own: the worker pool's threads share
    // the bodies, each chunk listing its own in order, and the lists follow one
    // another in the chunks' order.
    auto& stepped = impl.stepped;
    stepped.clear();
    const auto prepare = [&](size_t begin, size_t end, std::vector<SteppedBody>& into) {
        for (size_t i = NextClear(impl.bodyIdle, begin, end); i < end; i = NextClear(impl.bodyIdle, i + 1, end)) {
            askAhead(i);
            Rigidbody* body = impl.bodies[i];
            BodyHandle& handle = *body->handle_;
            const bool moveRequested = body->pending_.hasMovePosition || body->pending_.hasMoveRotation;
            Access::ApplyMoveRequests(*body);
            Access::ApplyPendingForces(*body, fixedDeltaTime);
            Access::ClearPending(*body);
            handle.preStepVelocity = FromBullet(handle.rigidBody->getLinearVelocity());
            into.push_back({&handle, i, body->isKinematic, moveRequested});
        }
    };
    WorkerPool& pool = WorkerPool::Shared();
    const size_t bodyCount = impl.bodies.size();
    if (bodyCount <= kBodiesPerChunk || pool.threads() == 1) {
        prepare(0, bodyCount, stepped);
    } else {
        auto& steppedPerChunk = impl.steppedPerChunk;
        const size_t chunks = WorkerPool::ChunkCount(bodyCount, kBodiesPerChunk);
        if (steppedPerChunk.size() < chunks) steppedPerChunk.resize(chunks);
        pool.ForEachChunk(bodyCount, kBodiesPerChunk, [&](size_t begin, size_t end, size_t chunk) {
            steppedPerChunk[chunk].clear();
            prepare(begin, end, steppedPerChunk[chunk]);
        });
        for (size_t chunk = 0; chunk < chunks; ++chunk)
            stepped.insert(stepped.end(), steppedPerChunk[chunk].begin(), steppedPerChunk[chunk].end());
    }

    // 3. one Bullet step of exactly the fixed time
    impl.dynamics.stepSimulation(fixedDeltaTime, 0, fixedDeltaTime);

    // 4. poses back to the transforms
    // Inlined by force, or GCC drops the calls (see PrefetchBytes).
    const auto askAheadStepped = [&](size_t k) __attribute__((always_inline)) {
        constexpr size_t kAhead = 12;
        const size_t count = stepped.size();
        if (k + kAhead < count) {
            const BodyHandle* handle = stepped[k + kAhead].handle;
            __builtin_prefetch(&handle->rigidBody);
            __builtin_prefetch(&handle->appliedCenterOfMass);
            __builtin_prefetch(&handle->preStepVelocity);
        }
        if (k + kAhead / 2 < count) {
            const BodyHandle* handle = stepped[k + kAhead / 2].handle;
            const btRigidBody* rigid = handle->rigidBody.get();
            PrefetchBytes(&rigid->getWorldTransform(), sizeof(btTransform));
            __builtin_prefetch(CollisionObjectFields::ActivationField(*rigid));
            PrefetchBytes(handle->transform, sizeof(Transform));
        }
        if (k + kAhead / 4 < count)
            if (const Transform* parent = stepped[k + kAhead / 4].handle->transform->parent()) __builtin_prefetch(parent);
    };
    for (size_t k = 0; k < stepped.size(); ++k) {
        askAheadStepped(k);
        const SteppedBody& step = stepped[k];
        BodyHandle& handle = *step.handle;
        btRigidBody& rigid = *handle.rigidBody;
        if (step.kinematic && !step.moveRequested) {
            impl.bodyIdle[step.slot] = impl.bodyParked[step.slot] && ExactlyZero(handle.preStepVelocity) &&
                                       ExactlyZero(FromBullet(rigid.getLinearVelocity()));
            continue;
        }
        if (!step.kinematic && !rigid.isActive()) continue;
        const btTransform& frame = rigid.getWorldTransform();
        Quaternion rotation = FromBullet(frame.getRotation()).normalized();
        Transform& t = *handle.transform;
        Vector3 centerOffset = rotation * Vector3::Scale(t.lossyScale(), handle.appliedCenterOfMass);
        t.SetPositionAndRotation(FromBullet(frame.getOrigin()) - centerOffset, rotation);
        handle.syncedVersion = ChainVersion(t);
        // The body's solid parts and wheels now have a new chain too; the next sync finds
        // them where they were within the body and leaves them be.
    }

    // 5. contacts
    DispatchContacts();
    lastSyncFrame_ = world_.time.frameCount;
}

// ---------------------------------------------------------------------------
// Contacts

namespace {

// A new touch waiting to be reported. Colliders are held as Ref because a callback for an earlier
// event may destroy them.
struct ContactEvent {
    Ref<Collider> first;
    Ref<Collider> second;
    bool trigger = false;
    std::vector<ContactPoint> contacts;  // seen from `first`
    Vector3 firstVelocity;
    Vector3 secondVelocity;
};

// Every behaviour of the collider's object, and of its body's object when that is another one.
std::vector<Ref<Behaviour>> Listeners(Collider& collider, Rigidbody* body) {
    // A snapshot of Refs: callbacks may add or remove components, which would upset a loop over
    // the live list.
    std::vector<Ref<Behaviour>> listeners;
    auto collect = [&](GameObject& object) {
        for (auto& component : object.components())
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) listeners.emplace_back(behaviour);
    };
    collect(collider.gameObject());
    if (body && &body->gameObject() != &collider.gameObject()) collect(body->gameObject());
    return listeners;
}

Collision Describe(Collider& other, Rigidbody* otherBody, std::vector<ContactPoint> contacts, Vector3 relativeVelocity) {
    Collision collision;
    collision.collider = &other;
    collision.gameObject = &other.gameObject();
    collision.rigidbody = otherBody;
    collision.transform = &other.transform();
    collision.contacts = std::move(contacts);
    collision.relativeVelocity = relativeVelocity;
    return collision;
}

}  // namespace

void PhysicsWorld::DispatchContacts() {
    Impl& impl = *impl_;

    // Every contact Bullet keeps, grouped by pair of colliders. The manifolds are
    // read in chunks on the worker threads, each chunk into its own list; the lists
    // joined in chunk order hold the contacts in Bullet's order, as one walk would.
    const int manifoldCount = impl.dispatcher.getNumManifolds();
    constexpr size_t kManifoldsPerChunk = 512;
    WorkerPool& workers = WorkerPool::Shared();
    const size_t chunks = WorkerPool::ChunkCount(static_cast<size_t>(manifoldCount), kManifoldsPerChunk);
    if (impl.seenByChunk.size() < chunks) impl.seenByChunk.resize(chunks);
    // Each manifold leads through its objects, their records and the bodies' part
    // lists to the colliders, all scattered: each is asked for a few manifolds
    // ahead, once what leads to it has arrived. Inlined by force, or GCC drops
    // the prefetches (see PrefetchBytes).
    const auto askAhead = [&](int m) __attribute__((always_inline)) {
        constexpr int kAhead = 10;
        const auto manifoldAt = [&](int k) { return impl.dispatcher.getManifoldByIndexInternal(k); };
        if (m + kAhead < manifoldCount) {
            const btManifoldPoint* points = &manifoldAt(m + kAhead)->getContactPoint(0);
            __builtin_prefetch(points + MANIFOLD_CACHE_SIZE);  // its objects and point count
        }
        if (m + 8 < manifoldCount)
            for (const btCollisionObject* object : {manifoldAt(m + 8)->getBody0(), manifoldAt(m + 8)->getBody1()})
                __builtin_prefetch(CollisionObjectFields::UserPointerField(*object));
        if (m + 6 < manifoldCount)
            for (const btCollisionObject* object : {manifoldAt(m + 6)->getBody0(), manifoldAt(m + 6)->getBody1()})
                if (const ObjectRecord* record = RecordOf(object)) PrefetchBytes(record, sizeof(ObjectRecord));
        if (m + 4 < manifoldCount) {
            const btPersistentManifold* ahead = manifoldAt(m + 4);
            for (const btCollisionObject* object : {ahead->getBody0(), ahead->getBody1()})
                if (const ObjectRecord* record = RecordOf(object); record && record->children)
                    __builtin_prefetch(record->children->data());
            PrefetchBytes(&ahead->getContactPoint(0), sizeof(btManifoldPoint));
        }
        if (m + 2 < manifoldCount)
            for (const btCollisionObject* object : {manifoldAt(m + 2)->getBody0(), manifoldAt(m + 2)->getBody1()})
                if (const ObjectRecord* record = RecordOf(object))
                    __builtin_prefetch(record->collider ? record->collider
                                       : record->children && !record->children->empty() ? record->children->front()
                                                                                         : nullptr);
    };
    workers.ForEachChunk(static_cast<size_t>(manifoldCount), kManifoldsPerChunk, [&](size_t first, size_t end, size_t chunk) {
        std::vector<SeenContact>& found = impl.seenByChunk[chunk];
        found.clear();
        for (int m = static_cast<int>(first); m < static_cast<int>(end); ++m) {
            askAhead(m);
            btPersistentManifold* manifold = impl.dispatcher.getManifoldByIndexInternal(m);
            ObjectRecord* record0 = RecordOf(manifold->getBody0());
            ObjectRecord* record1 = RecordOf(manifold->getBody1());
            if (!record0 || !record1) continue;
            bool trigger = record0->isTrigger || record1->isTrigger;
            for (int i = 0; i < manifold->getNumContacts(); ++i) {
                const btManifoldPoint& point = manifold->getContactPoint(i);
                Collider* collider0 = record0->ColliderAt(point.m_index0);
                Collider* collider1 = record1->ColliderAt(point.m_index1);
                if (!collider0 || !collider1 || collider0 == collider1) continue;
                float distance = point.getDistance();
                if (trigger && distance > 0) continue;  // a trigger needs a real overlap
                bool swapped = collider0->GetInstanceID() > collider1->GetInstanceID();
                SeenContact seenContact;
                seenContact.first = swapped ? collider1 : collider0;
                seenContact.second = swapped ? collider0 : collider1;
                seenContact.key = {seenContact.first->GetInstanceID(), seenContact.second->GetInstanceID()};
                seenContact.close = distance < kTouchStartDistance;
                seenContact.manifold = manifold;
                seenContact.point = i;
                seenContact.swapped = swapped;
                found.push_back(seenContact);
            }
        }
    });
    size_t seenCount = 0;
    for (size_t chunk = 0; chunk < chunks; ++chunk) seenCount += impl.seenByChunk[chunk].size();
    std::vector<SeenContact> seen;
    seen.reserve(seenCount);
    for (size_t chunk = 0; chunk < chunks; ++chunk)
        for (SeenContact& contact : impl.seenByChunk[chunk]) {
            contact.order = static_cast<uint32_t>(seen.size());
            seen.push_back(contact);
        }
    // Grouped by pair, each pair's points as Bullet lists them: the order sorted is
    // that of (pair, place in the list), with the pair's two ids packed into one
    // number that sorts as they do, so that small entries move, not the contacts.
    auto& sorted = impl.sortedContacts;
    sorted.clear();
    sorted.reserve(seen.size());
    for (const SeenContact& contact : seen) sorted.push_back({PackedKey(contact.key), contact.order});
    std::sort(sorted.begin(), sorted.end());

    // A pair starts touching when close enough and stays so while Bullet keeps a contact.
    std::vector<PairKey> touching;
    touching.reserve(impl.touching.size() + 16);
    std::vector<ContactEvent> events;
    size_t known = 0;  // walks the last step's touching pairs alongside, both being sorted
    const auto seenAt = [&](size_t index) -> const SeenContact& { return seen[sorted[index].order]; };
    for (size_t begin = 0; begin < sorted.size();) {
        const SeenContact& pair = seenAt(begin);
        size_t end = begin + 1;
        bool close = pair.close;
        for (; end < sorted.size() && sorted[end].key == sorted[begin].key; ++end) close = close || seenAt(end).close;
        size_t pairBegin = begin;
        begin = end;
        while (known < impl.touching.size() && impl.touching[known] < pair.key) ++known;
        bool wasTouching = known < impl.touching.size() && impl.touching[known] == pair.key;
        if (!close && !wasTouching) continue;
        touching.push_back(pair.key);
        if (wasTouching) continue;

        ColliderHandle& firstHandle = *pair.first->handle_;
        ColliderHandle& secondHandle = *pair.second->handle_;
        ContactEvent event;
        event.trigger = firstHandle.builtTrigger || secondHandle.builtTrigger;
        // Two colliders that never move report nothing to each other.
        if (event.trigger && !firstHandle.owner && !secondHandle.owner) continue;
        event.first = pair.first;
        event.second = pair.second;
        if (!event.trigger)
            for (size_t i = pairBegin; i < end; ++i) event.contacts.push_back(DescribeContact(seenAt(i)));
        if (firstHandle.owner) event.firstVelocity = firstHandle.owner->handle_->preStepVelocity;
        if (secondHandle.owner) event.secondVelocity = secondHandle.owner->handle_->preStepVelocity;
        events.push_back(std::move(event));
    }
    impl.touching = std::move(touching);

    // Callbacks last: they may switch colliders off or remove objects. A collider
    // switched off by an earlier callback of this step takes no further part.
    for (ContactEvent& event : events) {
        Collider* first = event.first.get();
        Collider* second = event.second.get();
        if (!first || !second || !first->handle_ || !second->handle_) continue;
        Rigidbody* firstBody = first->handle_->owner;
        Rigidbody* secondBody = second->handle_->owner;
        auto firstListeners = Listeners(*first, firstBody);
        auto secondListeners = Listeners(*second, secondBody);
        if (event.trigger) {
            for (auto& listener : firstListeners)
                if (Behaviour* b = listener.get(); b && event.second) b->OnTriggerEnter(*event.second.get());
            for (auto& listener : secondListeners)
                if (Behaviour* b = listener.get(); b && event.first) b->OnTriggerEnter(*event.first.get());
            continue;
        }
        std::vector<ContactPoint> mirrored = event.contacts;
        for (ContactPoint& contact : mirrored) {
            contact.normal = -contact.normal;
            std::swap(contact.thisCollider, contact.otherCollider);
        }
        Collision forFirst =
            Describe(*second, secondBody, std::move(event.contacts), event.secondVelocity - event.firstVelocity);
        Collision forSecond =
            Describe(*first, firstBody, std::move(mirrored), event.firstVelocity - event.secondVelocity);
        for (auto& listener : firstListeners)
            if (Behaviour* b = listener.get(); b && event.second) b->OnCollisionEnter(forFirst);
        for (auto& listener : secondListeners)
            if (Behaviour* b = listener.get(); b && event.first) b->OnCollisionEnter(forSecond);
    }
}

// ---------------------------------------------------------------------------
// Queries

void PhysicsWorld::SyncForQuery() {
    // One sync per frame is enough unless colliders are waiting in the queue. Transforms moved
    // after that sync show up in queries from the next step or frame.
    if (lastSyncFrame_ == world_.time.frameCount && impl_->resolveQueue.empty()) return;
    SyncTransforms();
    lastSyncFrame_ = world_.time.frameCount;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                           QueryTriggerInteraction triggers) {
    Vector3 direction = ray.direction.normalized();
    // Written as a negation so that a NaN distance is refused too. `hit` stays untouched whenever
    // the method returns false.
    if (direction == Vector3::zero() || !(maxDistance > 0)) return false;
    SyncForQuery();
    float length = std::isfinite(maxDistance) ? maxDistance : kLongestRay;
    btVector3 from = physics_detail::ToBullet(ray.origin);
    btVector3 to = physics_detail::ToBullet(ray.origin + direction * length);
    FilteredRayCallback callback(from, to, layerMask, triggers == QueryTriggerInteraction::Ignore);
    impl_->dynamics.rayTest(from, to, callback);
    if (!callback.hasHit() || !callback.collider) return false;
    Collider* collider = callback.collider;
    hit.point = FromBullet(callback.m_hitPointWorld);
    hit.normal = FromBullet(callback.m_hitNormalWorld).normalized();
    // The fraction counts along the ray that was really cast: 0.25 of a length of 40 is 10. For an
    // infinite distance, that length is kLongestRay.
    hit.distance = callback.m_closestHitFraction * length;
    hit.collider = collider;
    hit.rigidbody = collider->handle_ ? collider->handle_->owner : nullptr;
    // A hit on a part of a body reports the transform of the body; `hit.collider` still names the
    // part.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &collider->transform();
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 centre, float radius, LayerMask layerMask,
                                                   QueryTriggerInteraction triggers) {
    // Turns away negative and NaN radii; a radius of 0 passes and is raised to the minimum extent
    // below.
    if (!(radius >= 0)) return {};
    SyncForQuery();
    btSphereShape sphere(std::max(radius, kMinimumExtent));
    // A temporary object that is not added to the world. It carries no record, and OverlapCallback
    // recognizes it by its address.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(PoseToBullet(centre, Quaternion::identity()));
    OverlapCallback callback(&query, layerMask, triggers == QueryTriggerInteraction::Ignore);
    impl_->dynamics.contactTest(&query, callback);
    auto& found = callback.found;
    // Sorting by id gives a repeatable order and puts repeats next to each other, as std::unique
    // needs: 7, 3, 7 becomes 3, 7.
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace skirmish
