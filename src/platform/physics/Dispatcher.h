#pragma once
// Private to the physics folder: the collision dispatcher of a physics world,
// which walks Bullet's overlapping pairs itself (the narrowphase), sharing the
// walk among the worker pool's threads.
//
// A pair's contacts are its own: its algorithm, the algorithms under it and
// their manifolds belong to it alone. What the pairs share is the dispatcher's:
// its list of manifolds (a new one goes to the end, a freed one leaves its place
// to the last) and the pools that algorithms and manifolds come from, which hand
// out the last place freed first. Their order is the order in which pairs made
// and freed things, and the solver and the contacts read the list in it.
//
// So the pairs are walked in fixed chunks of the pair array, and in each chunk
// a pair whose step would make or free nothing is stepped at once, on whichever
// thread has the chunk; one that might (a new pair, a compound's child coming
// or going, a first manifold) is left for later. Those are then stepped on the
// calling thread, chunk by chunk and in the array's order: they make and free
// in the order Bullet's own walk would, and the pairs stepped before make and
// free nothing. Every pair's contacts, the list and the pools come out as one
// thread leaves them, for any number of threads.

#include <btBulletCollisionCommon.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace skirmish {
class WorkerPool;
}

namespace skirmish::physics_detail {

// Wakes what can move; static colliders stay asleep (Bullet would otherwise
// recompute their bounds at every step although they never move by themselves).
inline void Wake(const btCollisionObject* object) {
    if (!object->isStaticObject()) const_cast<btCollisionObject*>(object)->activate(true);
}

// Whether `algorithm`'s next processCollision of body0 against body1 (contacts
// within `reach`) keeps to its pair: it makes and frees no algorithm and no
// manifold. False whenever that is not certain, and for kinds of algorithm it
// does not know. Reads only the pair's own algorithms and the two objects.
bool KeepsToItsPair(btCollisionAlgorithm* algorithm, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1, btScalar reach);

// A large battle holds some 14,000 pairs, a few hundred nanoseconds each; a
// battle of twenty a side keeps them all on the calling thread.
inline constexpr size_t kPairsPerChunk = 512;

struct Dispatcher final : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* configuration);

    // An object leaving the world, whose neighbours wake as its manifolds are freed.
    const btCollisionObject* leaving = nullptr;
    // The threads that share the walk: null for the process's pool.
    WorkerPool* pool = nullptr;
    size_t pairsPerChunk = kPairsPerChunk;

    // Bullet frees every manifold of an object it takes out of the world (they belong
    // to the algorithms of its pairs), so the bodies it touched are woken here, each
    // manifold met once, instead of by a walk over every manifold of the world first.
    void releaseManifold(btPersistentManifold* manifold) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override;
    void* allocateCollisionAlgorithm(int size) override;
    void freeCollisionAlgorithm(void* memory) override;

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;

    // Things made or freed while the pairs were shared among threads: none while
    // KeepsToItsPair judges every algorithm it passes rightly. Each is done under a
    // lock, in whatever order the threads came.
    size_t strayChanges() const { return strayChanges_.load(std::memory_order_relaxed); }

private:
    template <class Change>
    auto Guarded(Change change);

    // The pairs of a chunk left for the calling thread, apart from the next chunk's.
    struct alignas(64) LeftOver {
        std::vector<int> pairs;
    };
    std::vector<LeftOver> leftOver_;
    std::atomic<bool> pairsShared_{false};
    std::atomic<size_t> strayChanges_{0};
    std::mutex strayLock_;
};

// The manifolds the pair's algorithms keep, into `manifolds`. Each manifold
// belongs to the algorithm of the pair that made it, and every algorithm lists
// its own but Bullet's between two compounds (which lists none): false there,
// where the pair may hold manifolds it does not tell.
bool ListManifolds(const btBroadphasePair& pair, bool bothCompounds, btManifoldArray& manifolds);

// The near callback of the dispatcher: Bullet's, but for a pair whose shapes
// lie apart and that holds no manifold (see PairIsApart in Dispatcher.cpp).
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

}  // namespace skirmish::physics_detail
