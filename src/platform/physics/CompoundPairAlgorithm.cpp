#include "platform/physics/CompoundPairAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/physics/Dispatcher.h"

#include <LinearMath/btAabbUtil2.h>

#include <new>
#include <typeinfo>

namespace skirmish::physics_detail {

// The dispatcher hands out algorithms from a pool sized for Bullet's own.
static_assert(sizeof(CompoundPairAlgorithm) <= sizeof(btCompoundCompoundCollisionAlgorithm));

namespace {

const btCompoundShape& CompoundOf(const btCollisionObjectWrapper* wrap) {
    return *static_cast<const btCompoundShape*>(wrap->getCollisionShape());
}

// The algorithms' manifold lists, one at a time; one per thread, since the
// dispatcher may share its pairs among threads.
btManifoldArray& Scratch() {
    thread_local btManifoldArray scratch;
    return scratch;
}

bool StandsFor(const btCollisionObjectWrapper* wrap) {
    const btCompoundShape& compound = CompoundOf(wrap);
    if (compound.getDynamicAabbTree()) return false;
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (compound.getChildShape(i)->isCompound()) return false;
    return true;
}

// Stands in `part` for the side of `resultOut` that `object` is on while a
// child's algorithm reports, as each of Bullet's layers does for its child.
class PartInResult {
public:
    PartInResult(btManifoldResult* resultOut, const btCollisionObjectWrapper* part, int index)
        : resultOut_(resultOut), object_(part->getCollisionObject()) {
        if (resultOut->getBody0Internal() == object_) {
            replaced_ = resultOut->getBody0Wrap();
            resultOut->setBody0Wrap(part);
            resultOut->setShapeIdentifiersA(-1, index);
        } else {
            replaced_ = resultOut->getBody1Wrap();
            resultOut->setBody1Wrap(part);
            resultOut->setShapeIdentifiersB(-1, index);
        }
    }
    ~PartInResult() {
        if (resultOut_->getBody0Internal() == object_) resultOut_->setBody0Wrap(replaced_);
        else resultOut_->setBody1Wrap(replaced_);
    }
    PartInResult(const PartInResult&) = delete;
    PartInResult& operator=(const PartInResult&) = delete;

private:
    btManifoldResult* resultOut_;
    const btCollisionObject* object_;
    const btCollisionObjectWrapper* replaced_ = nullptr;
};

// A compound's child where its owner stands, and how its bounds meet another's:
// as they are (the child's algorithm is kept) and widened by the result's reach
// (the child reports), as each of Bullet's layers tests them.
struct PlacedChild {
    btTransform pose;
    btVector3 low, high;
    bool meets = false, reports = false;
};

PlacedChild Place(const btCompoundShape& compound, int index, const btTransform& owner, const btVector3& otherLow,
                  const btVector3& otherHigh, btScalar reach) {
    PlacedChild placed;
    placed.pose = owner * compound.getChildTransform(index);
    compound.getChildShape(index)->getAabb(placed.pose, placed.low, placed.high);
    const btVector3 widen(reach, reach, reach);
    placed.meets = TestAabbAgainstAabb2(placed.low, placed.high, otherLow, otherHigh);
    placed.reports = TestAabbAgainstAabb2(placed.low - widen, placed.high + widen, otherLow, otherHigh);
    return placed;
}

}  // namespace

CompoundPairAlgorithm::CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                             const btCollisionObjectWrapper* body0,
                                             const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(info, body0, body1), shared_(info.m_manifold) {
    revision_ = CompoundOf(body0).getUpdateRevision();
    LayOutChildren(body0, body1);
}

CompoundPairAlgorithm::~CompoundPairAlgorithm() { FreeChildren(); }

// Every child of the first compound gets its algorithm against the second at
// once (it holds no manifold until its parts report), posed at the compound's
// own pose as Bullet poses it for the making.
void CompoundPairAlgorithm::LayOutChildren(const btCollisionObjectWrapper* first,
                                           const btCollisionObjectWrapper* second) {
    const btCompoundShape& compound = CompoundOf(first);
    children_.Reset(compound.getNumChildShapes());
    for (int i = 0; i < children_.size(); ++i) {
        btCollisionObjectWrapper child(first, compound.getChildShape(i), first->getCollisionObject(),
                                       first->getWorldTransform(), -1, i);
        MakeChild(children_[i], &child, second);
    }
}

void CompoundPairAlgorithm::FreeChildren() {
    for (int i = 0; i < children_.size(); ++i)
        if (children_[i].made) FreeParts(children_[i]);
}

void CompoundPairAlgorithm::MakeChild(Child& child, const btCollisionObjectWrapper* childOfFirst,
                                      const btCollisionObjectWrapper* second) {
    child.made = true;
    child.revision = CompoundOf(second).getUpdateRevision();
    LayOutParts(child, second, childOfFirst);
}

// A part algorithm is asked of the dispatcher with the second compound's child
// first, as Bullet's inner layer (the swapped compound algorithm) asks for it.
void CompoundPairAlgorithm::LayOutParts(Child& child, const btCollisionObjectWrapper* second,
                                        const btCollisionObjectWrapper* childOfFirst) {
    const btCompoundShape& compound = CompoundOf(second);
    child.parts.Reset(compound.getNumChildShapes());
    for (int j = 0; j < child.parts.size(); ++j) {
        btCollisionObjectWrapper part(second, compound.getChildShape(j), second->getCollisionObject(),
                                      second->getWorldTransform(), -1, j);
        child.parts[j].algorithm =
            m_dispatcher->findAlgorithm(&part, childOfFirst, shared_, BT_CONTACT_POINT_ALGORITHMS);
    }
}

void CompoundPairAlgorithm::FreeParts(Child& child) {
    for (int j = 0; j < child.parts.size(); ++j) FreePart(child.parts[j]);
    child.made = false;
}

void CompoundPairAlgorithm::FreePart(Part& part) {
    if (!part.algorithm) return;
    part.algorithm->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(part.algorithm);
    part.algorithm = nullptr;
}

// Contact points kept from the last step are moved with their bodies and
// dropped once too far apart, before any part reports new ones.
void CompoundPairAlgorithm::RefreshManifolds(Child& child, btManifoldResult* resultOut, btManifoldArray& scratch) {
    for (int j = 0; j < child.parts.size(); ++j) {
        Part& part = child.parts[j];
        if (!part.algorithm) continue;
        scratch.resize(0);
        part.algorithm->getAllContactManifolds(scratch);
        part.lastManifold = scratch.size() ? scratch[0] : nullptr;
        for (int m = 0; m < scratch.size(); ++m) {
            if (!scratch[m]->getNumContacts()) continue;
            resultOut->setPersistentManifold(scratch[m]);
            resultOut->refreshContactPoints();
            resultOut->setPersistentManifold(nullptr);
        }
    }
    scratch.resize(0);
}

void CompoundPairAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    for (int i = 0; i < children_.size(); ++i) {
        Child& child = children_[i];
        if (!child.made) continue;
        for (int j = 0; j < child.parts.size(); ++j)
            if (child.parts[j].algorithm) child.parts[j].algorithm->getAllContactManifolds(manifolds);
    }
}

const CompoundPairAlgorithm* CompoundPairAlgorithm::Of(const btCollisionAlgorithm* algorithm) {
    // One type_info per type in the program: comparing addresses is enough.
    return algorithm && &typeid(*algorithm) == &typeid(CompoundPairAlgorithm)
               ? static_cast<const CompoundPairAlgorithm*>(algorithm)
               : nullptr;
}

void CompoundPairAlgorithm::AskAhead() const {
    for (int i = 0; i < children_.size(); ++i) {
        const Child& child = children_[i];
        if (!child.made) continue;
        for (int j = 0; j < child.parts.size(); ++j) {
            const Part& part = child.parts[j];
            if (!part.algorithm) continue;
            // Bullet's algorithms keep their manifold a line or so after the start.
            __builtin_prefetch(part.algorithm);
            __builtin_prefetch(reinterpret_cast<const char*>(part.algorithm) + 64);
            if (const btPersistentManifold* manifold = part.lastManifold) {
                // The point count follows the points; the first point's pose lines come first.
                const btManifoldPoint* points = &manifold->getContactPoint(0);
                __builtin_prefetch(points + MANIFOLD_CACHE_SIZE);
                __builtin_prefetch(reinterpret_cast<const char*>(points + MANIFOLD_CACHE_SIZE) + 16);
                __builtin_prefetch(points);
                __builtin_prefetch(reinterpret_cast<const char*>(points) + 64);
            }
        }
    }
}

bool CompoundPairAlgorithm::HoldsManifold() const {
    btManifoldArray& scratch = Scratch();
    for (int i = 0; i < children_.size(); ++i) {
        const Child& child = children_[i];
        if (!child.made) continue;
        for (int j = 0; j < child.parts.size(); ++j) {
            if (!child.parts[j].algorithm) continue;
            scratch.resize(0);
            child.parts[j].algorithm->getAllContactManifolds(scratch);
            if (scratch.size() > 0) return true;
        }
    }
    return false;
}

// processCollision's steps without their deeds: where it would make or free a
// child's parts or a part, or a reporting part would not keep to its pair.
bool CompoundPairAlgorithm::KeepsToItsPair(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, btScalar reach) const {
    const btCompoundShape& first = CompoundOf(body0);
    if (first.getUpdateRevision() != revision_) return false;
    const btCompoundShape& second = CompoundOf(body1);
    btVector3 secondLow, secondHigh;
    body1->getCollisionShape()->getAabb(body1->getWorldTransform(), secondLow, secondHigh);
    for (int i = 0; i < children_.size(); ++i) {
        const Child& child = children_[i];
        const PlacedChild placed = Place(first, i, body0->getWorldTransform(), secondLow, secondHigh, reach);
        if (child.made && !placed.meets) return false;
        if (!placed.reports) continue;
        if (!child.made || second.getUpdateRevision() != child.revision) return false;
        const btCollisionObjectWrapper childWrap(body0, first.getChildShape(i), body0->getCollisionObject(),
                                                 placed.pose, -1, i);
        for (int j = 0; j < child.parts.size(); ++j) {
            const Part& part = child.parts[j];
            const PlacedChild placedPart =
                Place(second, j, body1->getWorldTransform(), placed.low, placed.high, reach);
            if (part.algorithm && !placedPart.meets) return false;
            if (!placedPart.reports) continue;
            if (!part.algorithm) return false;
            const btCollisionObjectWrapper partWrap(body1, second.getChildShape(j), body1->getCollisionObject(),
                                                    placedPart.pose, -1, j);
            if (!physics_detail::KeepsToItsPair(part.algorithm, &partWrap, &childWrap, reach)) return false;
        }
    }
    return true;
}

// The outer layer: the first compound's children against the second compound.
// A bound is a pure function of a shape and a pose, neither of which a part's
// report changes, so each is worked out once where Bullet works it out again
// for its later tests; a child or part whose bounds no longer meet is freed
// after all have reported, as Bullet frees them.
void CompoundPairAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                             const btCollisionObjectWrapper* body1,
                                             const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) {
    const btCompoundShape& first = CompoundOf(body0);
    if (first.getUpdateRevision() != revision_) {
        FreeChildren();
        LayOutChildren(body0, body1);
        revision_ = first.getUpdateRevision();
    }
    if (children_.size() == 0) return;

    // Bullet refreshes every manifold here and again as each child reports.
    btManifoldArray& scratch = Scratch();
    for (int i = 0; i < children_.size(); ++i)
        if (children_[i].made) RefreshManifolds(children_[i], resultOut, scratch);

    btVector3 secondLow, secondHigh;
    body1->getCollisionShape()->getAabb(body1->getWorldTransform(), secondLow, secondHigh);
    for (int i = 0; i < children_.size(); ++i) {
        Child& child = children_[i];
        const PlacedChild placed = Place(first, i, body0->getWorldTransform(), secondLow, secondHigh,
                                         resultOut->m_closestPointDistanceThreshold);
        child.stillMeets = placed.meets;
        if (!placed.reports) continue;

        btCollisionObjectWrapper childWrap(body0, first.getChildShape(i), body0->getCollisionObject(), placed.pose, -1,
                                           i);
        if (!child.made) MakeChild(child, &childWrap, body1);
        PartInResult standIn(resultOut, &childWrap, i);
        ProcessChild(child, &childWrap, placed.low, placed.high, body1, dispatchInfo, resultOut, scratch);
    }

    for (int i = 0; i < children_.size(); ++i)
        if (children_[i].made && !children_[i].stillMeets) FreeParts(children_[i]);
}

// The inner layer: the second compound's children against one child of the first.
void CompoundPairAlgorithm::ProcessChild(Child& child, const btCollisionObjectWrapper* childOfFirst,
                                         const btVector3& childLow, const btVector3& childHigh,
                                         const btCollisionObjectWrapper* second,
                                         const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut,
                                         btManifoldArray& scratch) {
    const btCompoundShape& compound = CompoundOf(second);
    if (compound.getUpdateRevision() != child.revision) {
        for (int j = 0; j < child.parts.size(); ++j) FreePart(child.parts[j]);
        LayOutParts(child, second, childOfFirst);
        child.revision = compound.getUpdateRevision();
    }
    if (child.parts.size() == 0) return;
    RefreshManifolds(child, resultOut, scratch);

    for (int j = 0; j < child.parts.size(); ++j) {
        Part& part = child.parts[j];
        const PlacedChild placed = Place(compound, j, second->getWorldTransform(), childLow, childHigh,
                                         resultOut->m_closestPointDistanceThreshold);
        part.stillMeets = placed.meets;
        if (!placed.reports) continue;

        btCollisionObjectWrapper partWrap(second, compound.getChildShape(j), second->getCollisionObject(), placed.pose,
                                          -1, j);
        if (!part.algorithm)
            part.algorithm = m_dispatcher->findAlgorithm(&partWrap, childOfFirst, shared_, BT_CONTACT_POINT_ALGORITHMS);
        PartInResult standIn(resultOut, &partWrap, j);
        part.algorithm->processCollision(&partWrap, childOfFirst, dispatchInfo, resultOut);
    }

    for (int j = 0; j < child.parts.size(); ++j)
        if (!child.parts[j].stillMeets) FreePart(child.parts[j]);
}

btCollisionAlgorithm* CompoundPairAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    if (!StandsFor(body0) || !StandsFor(body1)) return general->CreateCollisionAlgorithm(info, body0, body1);
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairAlgorithm));
    return new (memory) CompoundPairAlgorithm(info, body0, body1);
}

void UseCompoundPairAlgorithm(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration,
                              CompoundPairAlgorithm::CreateFunc& func) {
    func.general = configuration.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &func);
}

}  // namespace skirmish::physics_detail
