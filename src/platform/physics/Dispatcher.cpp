#include "platform/physics/Dispatcher.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/WorkerPool.h"
#include "platform/physics/BodyCompound.h"
#include "platform/physics/CapsuleBoxAlgorithm.h"
#include "platform/physics/CompoundPairAlgorithm.h"
#include "platform/physics/ObjectFields.h"

namespace skirmish::physics_detail {

namespace {

const btCollisionObject* ObjectOf(const btBroadphasePair& pair, int side) {
    return static_cast<const btCollisionObject*>((side ? pair.m_pProxy1 : pair.m_pProxy0)->m_clientObject);
}

// A pair's manifold lists, one at a time: one per thread, as the pairs are shared.
btManifoldArray& Scratch() {
    thread_local btManifoldArray scratch;
    return scratch;
}

// Whether the pair's algorithms keep a contact manifold.
bool MayHoldManifold(const btBroadphasePair& pair, bool bothCompounds) {
    if (!pair.m_algorithm) return false;
    if (const auto* compounds = CompoundPairAlgorithm::Of(pair.m_algorithm)) return compounds->HoldsManifold();
    btManifoldArray& manifolds = Scratch();
    return !ListManifolds(pair, bothCompounds, manifolds) || manifolds.size() > 0;
}

// A pair the broadphase keeps (its bounds are padded, and more so in the dbvt
// tree) whose shapes lie farther apart than any contact Bullet would record
// between them, and that holds no contact manifold. Every body here is a
// compound, whose collision algorithms make a manifold only for children whose
// exact bounds meet, so running the narrowphase on such a pair would find,
// keep and free nothing: skipping it changes no contact. A unit standing just
// above the ground is such a pair at every step of a battle.
bool PairIsApart(const btBroadphasePair& pair) {
    const btCollisionObject* object0 = ObjectOf(pair, 0);
    const btCollisionObject* object1 = ObjectOf(pair, 1);
    const btCollisionShape* shape0 = object0->getCollisionShape();
    const btCollisionShape* shape1 = object1->getCollisionShape();
    if (!shape0->isCompound() && !shape1->isCompound()) return false;
    // Pairs in touch are the many; they are told apart first.
    if (MayHoldManifold(pair, shape0->isCompound() && shape1->isCompound())) return false;
    btVector3 lo0, hi0, lo1, hi1;
    shape0->getAabb(object0->getWorldTransform(), lo0, hi0);
    shape1->getAabb(object1->getWorldTransform(), lo1, hi1);
    const btVector3 gapLow = lo1 - hi0, gapHigh = lo0 - hi1;
    const btScalar gap = std::max({gapLow.x(), gapLow.y(), gapLow.z(), gapHigh.x(), gapHigh.y(), gapHigh.z()});
    if (!(gap > 0)) return false;
    // The breaking distance of a manifold between the two is the smaller of their
    // own (the dispatcher's relative threshold), so a gap beyond either one's will
    // do; a compound's is small, the ground's large.
    const btCollisionShape* first = shape0->isCompound() ? shape0 : shape1;
    const btCollisionShape* second = first == shape0 ? shape1 : shape0;
    return gap > first->getContactBreakingThreshold(gContactBreakingThreshold) ||
           gap > second->getContactBreakingThreshold(gContactBreakingThreshold);
}

// Walks `count` pairs, the n-th being at(n), and hands each place n to `visit`,
// with what the pairs lead to asked for ahead of their turn: pair, proxies,
// objects, then their records, shapes and the pair's algorithms and manifolds
// lie scattered in memory. Each thread asks only for pairs of its own walk, as
// another's may be changing theirs.
template <class PairAt, class Visit>
[[gnu::always_inline]] inline void WalkAskingAhead(int count, PairAt at, Visit visit) {
    constexpr int kAhead = 16;
    for (int n = 0; n < count; ++n) {
        if (n + kAhead < count) {
            __builtin_prefetch(at(n + kAhead).m_pProxy0);
            __builtin_prefetch(at(n + kAhead).m_pProxy1);
        }
        if (n + kAhead / 2 < count) {
            const btBroadphasePair& pair = at(n + kAhead / 2);
            for (int side : {0, 1}) {
                const btCollisionObject* ahead = ObjectOf(pair, side);
                __builtin_prefetch(ahead);
                __builtin_prefetch(CollisionObjectFields::ShapeField(*ahead));
            }
            if (pair.m_algorithm) {
                __builtin_prefetch(pair.m_algorithm);
                __builtin_prefetch(reinterpret_cast<const char*>(pair.m_algorithm) + 64);
            }
        }
        if (n + kAhead / 4 < count) {
            const btBroadphasePair& pair = at(n + kAhead / 4);
            for (int side : {0, 1}) {
                const btCollisionObject* ahead = ObjectOf(pair, side);
                // A shape's bounds and a compound's revision lie past its first line,
                // a body compound's kept breaking threshold past its second.
                PrefetchBytes(ahead->getCollisionShape(), sizeof(BodyCompound));
                __builtin_prefetch(ahead->getUserPointer());
            }
            if (const auto* compounds = CompoundPairAlgorithm::Of(pair.m_algorithm)) compounds->AskAhead();
        }
        // A body's compound leads to its children's poses, then to the child shapes.
        if (n + 2 < count)
            for (int side : {0, 1})
                if (const btCollisionShape* shape = ObjectOf(at(n + 2), side)->getCollisionShape(); shape->isCompound())
                    if (const auto& compound = *static_cast<const btCompoundShape*>(shape); compound.getNumChildShapes() > 0) {
                        __builtin_prefetch(&compound.getChildTransform(0));
                        __builtin_prefetch(reinterpret_cast<const char*>(&compound.getChildTransform(0)) + 64);
                    }
        if (n + 1 < count)
            for (int side : {0, 1})
                if (const btCollisionShape* shape = ObjectOf(at(n + 1), side)->getCollisionShape(); shape->isCompound())
                    if (const auto& compound = *static_cast<const btCompoundShape*>(shape); compound.getNumChildShapes() > 0)
                        PrefetchBytes(compound.getChildShape(0), 128);
        visit(n);
    }
}

// A millimetre, and more far from the origin, where a float is coarser.
btScalar SpareFor(const btVector3& low, const btVector3& high) {
    const btVector3 a = low.absolute(), b = high.absolute();
    return 1e-3f + 1e-6f * std::max({a.x(), a.y(), a.z(), b.x(), b.y(), b.z()});
}

// Bullet's algorithm between a compound and another shape, read as its
// processCollision reads itself. Its bounds are worked out here apart from
// Bullet's library, which may round them differently: a test is taken as
// passed when it passes with a millimetre to spare one way, and as failed when
// it fails with one to spare the other way.
struct CompoundAlgorithmFields : btCompoundCollisionAlgorithm {
    static bool KeepsToItsPair(const btCompoundCollisionAlgorithm& algorithm, const btCollisionObjectWrapper* body0,
                               const btCollisionObjectWrapper* body1, btScalar reach) {
        const auto& children = algorithm.*(&CompoundAlgorithmFields::m_childCollisionAlgorithms);
        const bool swapped = algorithm.*(&CompoundAlgorithmFields::m_isSwapped);
        const btCollisionObjectWrapper* compoundSide = swapped ? body1 : body0;
        const btCollisionObjectWrapper* otherSide = swapped ? body0 : body1;
        const auto& compound = *static_cast<const btCompoundShape*>(compoundSide->getCollisionShape());
        if (compound.getUpdateRevision() != algorithm.*(&CompoundAlgorithmFields::m_compoundShapeRevision))
            return false;
        if (children.size() == 0) return true;
        // A child tree, a filter on child pairs and queries with a reach (which make
        // and free an algorithm for each child) are left to the calling thread.
        if (compound.getDynamicAabbTree() || gCompoundChildShapePairCallback || reach > 0 ||
            children.size() != compound.getNumChildShapes())
            return false;

        btVector3 otherLow, otherHigh;
        otherSide->getCollisionShape()->getAabb(otherSide->getWorldTransform(), otherLow, otherHigh);
        for (int i = 0; i < children.size(); ++i) {
            const btTransform pose = compoundSide->getWorldTransform() * compound.getChildTransform(i);
            btVector3 low, high;
            compound.getChildShape(i)->getAabb(pose, low, high);
            const btScalar spare = SpareFor(low, high);
            const btVector3 wider(spare, spare, spare);
            if (children[i] && !TestAabbAgainstAabb2(low + wider, high - wider, otherLow, otherHigh)) return false;
            if (!TestAabbAgainstAabb2(low - wider, high + wider, otherLow, otherHigh)) continue;
            if (!children[i]) return false;
            const btCollisionObjectWrapper childWrap(compoundSide, compound.getChildShape(i),
                                                     compoundSide->getCollisionObject(), pose, -1, i);
            if (!physics_detail::KeepsToItsPair(children[i], &childWrap, otherSide, reach)) return false;
        }
        return true;
    }
};

}  // namespace

bool KeepsToItsPair(btCollisionAlgorithm* algorithm, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1, btScalar reach) {
    const std::type_info& kind = typeid(*algorithm);
    if (kind == typeid(CompoundPairAlgorithm))
        return static_cast<const CompoundPairAlgorithm*>(algorithm)->KeepsToItsPair(body0, body1, reach);
    if (kind == typeid(CapsuleBoxAlgorithm))
        return static_cast<const CapsuleBoxAlgorithm*>(algorithm)->KeepsToItsPair(body0, body1);
    // Bullet's convex algorithm makes its manifold at its first test, and nothing after.
    if (kind == typeid(btConvexConvexAlgorithm))
        return static_cast<btConvexConvexAlgorithm*>(algorithm)->getManifold() != nullptr;
    if (kind == typeid(btCompoundCollisionAlgorithm))
        return CompoundAlgorithmFields::KeepsToItsPair(*static_cast<const btCompoundCollisionAlgorithm*>(algorithm),
                                                      body0, body1, reach);
    return false;
}

Dispatcher::Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
    setNearCallback(NearCallback);
}

// Made or freed while the pairs are shared, a thing is one KeepsToItsPair missed:
// it is done under the lock, so that nothing races, and counted.
template <class Change>
auto Dispatcher::Guarded(Change change) {
    if (!pairsShared_.load(std::memory_order_relaxed)) return change();
    std::lock_guard guard(strayLock_);
    strayChanges_.fetch_add(1, std::memory_order_relaxed);
    return change();
}

void Dispatcher::releaseManifold(btPersistentManifold* manifold) {
    if (leaving && manifold->getBody0() == leaving) Wake(manifold->getBody1());
    else if (leaving && manifold->getBody1() == leaving) Wake(manifold->getBody0());
    Guarded([&] { btCollisionDispatcher::releaseManifold(manifold); });
}

btPersistentManifold* Dispatcher::getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) {
    return Guarded([&] { return btCollisionDispatcher::getNewManifold(body0, body1); });
}

void* Dispatcher::allocateCollisionAlgorithm(int size) {
    return Guarded([&] { return btCollisionDispatcher::allocateCollisionAlgorithm(size); });
}

void Dispatcher::freeCollisionAlgorithm(void* memory) {
    Guarded([&] { btCollisionDispatcher::freeCollisionAlgorithm(memory); });
}

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
    if (info.m_deterministicOverlappingPairs || getNearCallback() != NearCallback) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        return;
    }
    // Bullet's own walk, pair by pair in the cache's order (the near callback never
    // ends a pair).
    btBroadphasePairArray& array = pairs->getOverlappingPairArray();
    const int count = array.size();
    const auto inOrder = [&](int n) -> btBroadphasePair& { return array[n]; };
    WorkerPool& workers = pool ? *pool : WorkerPool::Shared();
    const size_t chunks = WorkerPool::ChunkCount(static_cast<size_t>(count), pairsPerChunk);
    // A step of continuous collision writes each pair's time of impact into the one
    // dispatch info: such a walk stays on this thread.
    if (workers.threads() == 1 || chunks <= 1 || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE) {
        WalkAskingAhead(count, inOrder, [&](int n) { NearCallback(array[n], *this, info); });
        return;
    }

    // Each chunk steps at once the pairs that keep to themselves and leaves the
    // others, which this thread then steps in the array's order (see Dispatcher.h).
    if (leftOver_.size() < chunks) leftOver_.resize(chunks);
    pairsShared_.store(true, std::memory_order_relaxed);
    {
        // Body compounds keep their breaking thresholds only while one thread asks.
        const BodyCompound::SharedReading reading;
        workers.ForEachChunk(static_cast<size_t>(count), pairsPerChunk, [&](size_t begin, size_t end, size_t chunk) {
            std::vector<int>& later = leftOver_[chunk].pairs;
            later.clear();
            const int first = static_cast<int>(begin);
            WalkAskingAhead(
                static_cast<int>(end - begin), [&](int n) -> btBroadphasePair& { return array[first + n]; },
                [&](int n) {
                    btBroadphasePair& pair = array[first + n];
                    if (PairIsApart(pair)) return;
                    auto* object0 = const_cast<btCollisionObject*>(ObjectOf(pair, 0));
                    auto* object1 = const_cast<btCollisionObject*>(ObjectOf(pair, 1));
                    if (!needsCollision(object0, object1)) return;
                    // The wrappers and the reach of Bullet's near callback.
                    const btCollisionObjectWrapper wrap0(nullptr, object0->getCollisionShape(), object0,
                                                         object0->getWorldTransform(), -1, -1);
                    const btCollisionObjectWrapper wrap1(nullptr, object1->getCollisionShape(), object1,
                                                         object1->getWorldTransform(), -1, -1);
                    if (pair.m_algorithm && KeepsToItsPair(pair.m_algorithm, &wrap0, &wrap1, 0))
                        btCollisionDispatcher::defaultNearCallback(pair, *this, info);
                    else
                        later.push_back(first + n);
                });
        });
    }
    pairsShared_.store(false, std::memory_order_relaxed);

    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        const std::vector<int>& later = leftOver_[chunk].pairs;
        WalkAskingAhead(
            static_cast<int>(later.size()), [&](int n) -> btBroadphasePair& { return array[later[n]]; },
            [&](int n) { btCollisionDispatcher::defaultNearCallback(array[later[n]], *this, info); });
    }
}

bool ListManifolds(const btBroadphasePair& pair, bool bothCompounds, btManifoldArray& manifolds) {
    manifolds.resize(0);
    if (!pair.m_algorithm) return true;
    if (bothCompounds && !CompoundPairAlgorithm::Of(pair.m_algorithm)) return false;
    pair.m_algorithm->getAllContactManifolds(manifolds);
    return true;
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (PairIsApart(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace skirmish::physics_detail
