#pragma once
// Private to the physics folder (and the physics floor benchmark, which sets
// Bullet up the same way): the broadphase of a physics world, Bullet's
// dynamic bounding-volume tree with each moving leaf stretched ahead, over a
// pair cache that knows each proxy's pairs.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace skirmish::physics_detail {

// A walking unit moves about a tenth of its width in a step, more than
// the tree's fixed padding of 5 cm, so with the padding alone it left its
// leaf at nearly every step; every exit takes the leaf out, puts it back in
// from the root and searches the tree for its overlaps again. A leaf
// reaching half the body's size further ahead (per axis, the way it moved)
// holds it for several steps. The price is some more pairs whose shapes lie
// apart, which the narrowphase passes over.
inline constexpr float kLeafReachAhead = 0.5f;

// Bullet's hashed pair cache, which also keeps each proxy's partners. Taking
// an object out of the world frees its pairs' algorithms and then removes its
// pairs, each by a walk over every pair of the world (some 14,000 in a large
// battle, and a battle takes out thousands of objects). Knowing the partners,
// the same pairs are met in the same order without the walks: the freeing in
// the order of the pair array, and the removal as Bullet's walk does it, which
// moves the last pair into each hole and looks at that place again.
class PairCache final : public btHashedOverlappingPairCache {
public:
    // The filter decides only whether a pair is made, so a pair the cache holds is
    // returned without asking it again: a leaf that leaves its volume finds all its
    // overlaps anew, and nearly all of them are pairs it has (the tree's callers
    // read nothing from the answer either way).
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override {
        if (btBroadphasePair* held = findPair(proxy0, proxy1)) return held;
        const int before = getNumOverlappingPairs();
        btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
        if (getNumOverlappingPairs() != before) {
            partners_[proxy0->getUid()].push_back(proxy1);
            partners_[proxy1->getUid()].push_back(proxy0);
        }
        return pair;
    }
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override {
        const int before = getNumOverlappingPairs();
        void* userData = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
        if (getNumOverlappingPairs() != before) {
            Forget(proxy0, proxy1);
            Forget(proxy1, proxy0);
        }
        return userData;
    }
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        btBroadphasePairArray& pairs = getOverlappingPairArray();
        for (int index : PairIndices(proxy)) cleanOverlappingPair(pairs[index], dispatcher);
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        btBroadphasePairArray& pairs = getOverlappingPairArray();
        const std::vector<int> indices = PairIndices(proxy);
        // Bullet's walk goes up the array; each removal moves the last pair into the
        // hole, and when that pair is one of the proxy's too, it is met there next.
        size_t next = 0, end = indices.size();
        while (next < end) {
            const int index = indices[next];
            const int last = getNumOverlappingPairs() - 1;
            removeOverlappingPair(pairs[index].m_pProxy0, pairs[index].m_pProxy1, dispatcher);
            if (last != index && end - 1 > next && indices[end - 1] == last) --end;
            else ++next;
        }
        partners_.erase(proxy->getUid());
    }

    // Calls visit(pair) for each pair of the proxy, in no particular order.
    template <class Visit>
    void ForEachPairOf(btBroadphaseProxy* proxy, Visit&& visit) {
        auto found = partners_.find(proxy->getUid());
        if (found == partners_.end()) return;
        for (btBroadphaseProxy* partner : found->second)
            if (const btBroadphasePair* pair = findPair(proxy, partner)) visit(*pair);
    }

private:
    // The places of the proxy's pairs in the array, in its order.
    std::vector<int> PairIndices(btBroadphaseProxy* proxy) {
        std::vector<int> indices;
        auto found = partners_.find(proxy->getUid());
        if (found == partners_.end()) return indices;
        const btBroadphasePair* first = &getOverlappingPairArray()[0];
        indices.reserve(found->second.size());
        for (btBroadphaseProxy* partner : found->second)
            if (const btBroadphasePair* pair = findPair(proxy, partner))
                indices.push_back(static_cast<int>(pair - first));
        std::sort(indices.begin(), indices.end());
        return indices;
    }
    void Forget(btBroadphaseProxy* proxy, btBroadphaseProxy* partner) {
        auto found = partners_.find(proxy->getUid());
        if (found == partners_.end()) return;
        std::vector<btBroadphaseProxy*>& list = found->second;
        if (auto at = std::find(list.begin(), list.end(), partner); at != list.end()) {
            *at = list.back();
            list.pop_back();
        }
    }

    // By proxy uid; a proxy's entry goes with the proxy, not with its last pair, as a
    // walking unit's pairs come and go at every step.
    std::unordered_map<int, std::vector<btBroadphaseProxy*>> partners_;
};

// The pair cache is made before the tree that fills it, and outlives it.
struct BroadphasePairs {
    PairCache pairs;
};

struct Broadphase final : BroadphasePairs, btDbvtBroadphase {
    Broadphase() : btDbvtBroadphase(&pairs) { setVelocityPrediction(kLeafReachAhead); }
};

}  // namespace skirmish::physics_detail
