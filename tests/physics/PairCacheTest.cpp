// The pair cache that knows each proxy's partners must leave its pairs exactly
// where Bullet's own cache leaves them (the narrowphase walks them in that
// order), through pairs made, ended and proxies taken out.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/physics/Broadphase.h"

namespace skirmish::physics_detail {
namespace {

// Drives Bullet's hashed pair cache and PairCache through the same 20000 random steps and compares
// the order of their pair arrays after each change. Proxies makes the proxies with rising ids and
// keeps them alive to the end, so a cache can't be left pointing at a freed one. About 60 steps in
// 100 add a pair, 30 remove one, and 10 retire a proxy and put a new one in its place. The fixed
// seed makes a failing step come back on the next run.
struct Proxies {
    std::vector<std::unique_ptr<btBroadphaseProxy>> all;
    btBroadphaseProxy* Make() {
        auto proxy = std::make_unique<btBroadphaseProxy>();
        proxy->m_uniqueId = static_cast<int>(all.size()) + 1;
        proxy->m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        proxy->m_collisionFilterMask = btBroadphaseProxy::AllFilter;
        all.push_back(std::move(proxy));
        return all.back().get();
    }
};

// Pairs are named by proxy ids, since both caches hold the same proxies but their own pair
// records.
std::vector<std::pair<int, int>> Order(btOverlappingPairCache& cache) {
    std::vector<std::pair<int, int>> order;
    const btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) order.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
    return order;
}

TEST(PairCache, KeepsThePairsInBulletsOrderThroughAddsRemovalsAndProxiesLeaving) {
    Proxies proxies;
    std::vector<btBroadphaseProxy*> live;
    for (int i = 0; i < 40; ++i) live.push_back(proxies.Make());
    btHashedOverlappingPairCache bullets;
    PairCache ours;
    std::mt19937 random(5);
    const auto pick = [&] { return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)]; };
    for (int step = 0; step < 20000; ++step) {
        const int what = std::uniform_int_distribution<int>(0, 99)(random);
        if (what < 60) {
            btBroadphaseProxy* a = pick();
            btBroadphaseProxy* b = pick();
            if (a == b) continue;
            bullets.addOverlappingPair(a, b);
            ours.addOverlappingPair(a, b);
        } else if (what < 90) {
            btBroadphaseProxy* a = pick();
            btBroadphaseProxy* b = pick();
            // The pick may be a pair that was not there, or one proxy twice, so removals that find
            // nothing are compared too.
            bullets.removeOverlappingPair(a, b, nullptr);
            ours.removeOverlappingPair(a, b, nullptr);
        } else {
            // A proxy leaves as a world takes an object out, and a new one comes.
            const size_t at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(random);
            btBroadphaseProxy* leaving = live[at];
            // The proxy is cleaned from its pairs first and its pairs are removed after.
            bullets.cleanProxyFromPairs(leaving, nullptr);
            ours.cleanProxyFromPairs(leaving, nullptr);
            bullets.removeOverlappingPairsContainingProxy(leaving, nullptr);
            ours.removeOverlappingPairsContainingProxy(leaving, nullptr);
            live[at] = proxies.Make();
        }
        ASSERT_EQ(Order(bullets), Order(ours)) << "after step " << step;
    }
    EXPECT_GT(ours.getNumOverlappingPairs(), 100) << "the walk should have kept a crowd of pairs";
}

}  // namespace
}  // namespace skirmish::physics_detail
