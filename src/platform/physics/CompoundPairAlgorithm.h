#pragma once
// Private to the physics folder: the contacts between two bodies' compound
// shapes. Bullet finds them with its compound algorithm used twice over: an
// algorithm per child of the first compound tests that child against the
// whole second compound, through an algorithm per child of the second. Each
// layer is an object of its own with its arrays, bounds and manifold walks,
// and every unit is a compound of one capsule, so in a crowd the layering
// costs more than the capsule tests themselves. This algorithm does what the
// two layers do, in the same order and with the same tests (which part
// algorithms exist, when they are made and freed, which manifolds are
// refreshed, which bounds are compared), in one object that works out each
// bound once: the contacts, and so every battle, come out the same.
//
// It stands for Bullet's algorithm between compounds without a child tree
// whose children are convex (a body's compound); for others Bullet's own is
// made.

#include <btBulletCollisionCommon.h>

#include <vector>

namespace skirmish::physics_detail {

class CompoundPairAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1);
    ~CompoundPairAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // `algorithm` as this kind, or null: for walks over the pair cache.
    static const CompoundPairAlgorithm* Of(const btCollisionAlgorithm* algorithm);
    // Asks for what the next processCollision reads first and would wait for:
    // its part algorithms and the manifolds they kept. A walk over thousands of
    // scattered pairs calls it a few pairs ahead.
    void AskAhead() const;
    // Whether any part algorithm keeps a manifold (with contacts or not).
    bool HoldsManifold() const;
    // Whether the next processCollision (contacts within `reach`) keeps to this
    // pair: it makes and frees no part algorithm, and each part that reports
    // keeps to its own (see KeepsToItsPair in Dispatcher.h). Worked out from the
    // same bounds, compared the same way, as processCollision would.
    bool KeepsToItsPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        btScalar reach) const;

    // Registered for (compound, compound); keeps Bullet's own creator for the
    // compounds this algorithm does not stand for.
    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* general = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    // A short array whose first element lives in place: compounds of bodies
    // mostly hold one child.
    template <class T>
    class FirstInPlace {
    public:
        int size() const { return size_; }
        T& operator[](int i) { return i == 0 ? first_ : rest_[static_cast<size_t>(i - 1)]; }
        const T& operator[](int i) const { return i == 0 ? first_ : rest_[static_cast<size_t>(i - 1)]; }
        void Reset(int count) {
            size_ = count;
            first_ = T{};
            rest_.assign(static_cast<size_t>(count > 1 ? count - 1 : 0), T{});
        }

    private:
        T first_{};
        std::vector<T> rest_;
        int size_ = 0;
    };

    // Bullet's algorithm for one child of the second compound against one
    // child of the first, once their bounds met.
    struct Part {
        btCollisionAlgorithm* algorithm = nullptr;
        bool stillMeets = false;  // this test's bounds meet: the part is kept
        // The manifold it held at the last refresh, only ever asked for ahead
        // (it may have been freed since).
        const btPersistentManifold* lastManifold = nullptr;
    };
    // What Bullet's inner layer holds for one child of the first compound:
    // made when the child first met the second compound's bounds, with a part
    // per child the second compound had then.
    struct Child {
        bool made = false;
        bool stillMeets = false;
        int revision = 0;  // the second compound's, when the parts were laid out
        FirstInPlace<Part> parts;
    };

    void LayOutChildren(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second);
    void FreeChildren();
    void MakeChild(Child& child, const btCollisionObjectWrapper* childOfFirst, const btCollisionObjectWrapper* second);
    void LayOutParts(Child& child, const btCollisionObjectWrapper* second, const btCollisionObjectWrapper* childOfFirst);
    void FreeParts(Child& child);
    void FreePart(Part& part);
    void RefreshManifolds(Child& child, btManifoldResult* resultOut, btManifoldArray& scratch);
    void ProcessChild(Child& child, const btCollisionObjectWrapper* childOfFirst, const btVector3& childLow,
                      const btVector3& childHigh, const btCollisionObjectWrapper* second,
                      const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut, btManifoldArray& scratch);

    btPersistentManifold* shared_;  // handed down to every part, as Bullet's layers do
    int revision_ = 0;  // the first compound's, when the children were laid out
    FirstInPlace<Child> children_;
};

// Makes compound-compound pairs of `dispatcher` use CompoundPairAlgorithm;
// `func` must outlive the dispatcher.
void UseCompoundPairAlgorithm(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration,
                              CompoundPairAlgorithm::CreateFunc& func);

}  // namespace skirmish::physics_detail
