#pragma once
// Private to the physics folder: Bullet's contact between a capsule and a box,
// found in closed form. Bullet's own way is the general convex search (GJK),
// which is most of a step's narrowphase when units stand on the ground box;
// the closest points of a segment and a box are found directly instead. When
// the capsule's axis reaches into a solid box (a deep overlap) the general
// search runs as before, on the same contact manifold; a trigger box is only
// told that it is overlapped.

#include <btBulletCollisionCommon.h>

namespace skirmish::physics_detail {

// The closest points of segment [segmentStart, segmentEnd] and the box
// |x| <= halfExtents (box space); false when they meet, so that no direction
// separates them.
bool SegmentBoxClosestPoints(const btVector3& segmentStart, const btVector3& segmentEnd, const btVector3& halfExtents,
                             btVector3& onSegment, btVector3& onBox);

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    // `general` makes the algorithm for deep overlaps: Bullet's own for the pair.
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, btCollisionAlgorithmCreateFunc* general);
    ~CapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownsManifold_) manifolds.push_back(manifold_);
    }
    // Whether the next processCollision keeps to this pair: it makes its manifold
    // at the first test and Bullet's search at the first deep overlap of a solid
    // box, and otherwise makes and frees nothing the dispatcher's pairs share.
    bool KeepsToItsPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) const;

    // Registered for (capsule, box) and (box, capsule); keeps Bullet's own
    // creator of the pair's algorithm for the deep overlaps.
    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* general = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownsManifold_ = false;
    btCollisionAlgorithmCreateFunc* general_;
    btCollisionAlgorithm* deep_ = nullptr;  // made at the first deep overlap
};

// Makes capsule-box pairs of `dispatcher` use CapsuleBoxAlgorithm; `funcs`
// (one for each order of the pair) must outlive the dispatcher.
void UseCapsuleBoxAlgorithm(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration,
                            CapsuleBoxAlgorithm::CreateFunc (&funcs)[2]);

}  // namespace skirmish::physics_detail
