#include "platform/physics/CapsuleBoxAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace skirmish::physics_detail {

// The dispatcher hands out algorithms from a pool sized for Bullet's own.
static_assert(sizeof(CapsuleBoxAlgorithm) <= sizeof(btConvexConvexAlgorithm));

namespace {

// Squared distance from `point` to the box |x| <= halfExtents.
btScalar SquaredDistanceToBox(const btVector3& point, const btVector3& halfExtents) {
    btScalar sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar excess = std::fabs(point[axis]) - halfExtents[axis];
        if (excess > 0) sum += excess * excess;
    }
    return sum;
}

// Closer than this and the closest points give no usable direction.
constexpr btScalar kTouching = SIMD_EPSILON;

// A trigger only needs to know that it is overlapped (a point closer than
// zero), not by how much: a capsule whose axis reaches into the box is reported
// pushed out through the box face nearest to the axis point found, without
// Bullet's penetration search, which a plane resting inside its parking's
// column or a blade in a body would otherwise run at every step.
void ReportDeepOverlap(bool capsuleFirst, const btVector3& axisPointInBox, const btVector3& halfExtents,
                       const btTransform& boxPose, btScalar margins, btManifoldResult* resultOut) {
    int face = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (halfExtents[axis] - std::fabs(axisPointInBox[axis]) < halfExtents[face] - std::fabs(axisPointInBox[face]))
            face = axis;
    btVector3 outwards(0, 0, 0);
    outwards[face] = axisPointInBox[face] < 0 ? -1 : 1;
    btVector3 onFace = axisPointInBox;
    onFace[face] = outwards[face] * halfExtents[face];
    const btScalar distance = -((halfExtents[face] - std::fabs(axisPointInBox[face])) + margins);
    const btVector3 normal = boxPose.getBasis() * outwards;  // from the box towards the capsule
    if (capsuleFirst) resultOut->addContactPoint(normal, boxPose(onFace), distance);
    else resultOut->addContactPoint(-normal, boxPose(onFace) + normal * distance, distance);
}

}  // namespace

// The squared distance along the segment is convex and, between the points
// where the segment crosses one of the box's face planes, a quadratic in the
// segment parameter: each such piece has its minimum in closed form, and the
// least of the pieces' minima is the segment's. A segment parallel to the
// nearest face has a stretch of nearest points: its middle is taken, as a body
// lying on the box rests on it.
bool SegmentBoxClosestPoints(const btVector3& segmentStart, const btVector3& segmentEnd, const btVector3& halfExtents,
                             btVector3& onSegment, btVector3& onBox) {
    const btVector3 along = segmentEnd - segmentStart;
    btScalar breaks[8];
    int breakCount = 0;
    breaks[breakCount++] = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (along[axis] == 0) continue;
        for (btScalar side : {-1.0f, 1.0f}) {
            const btScalar t = (side * halfExtents[axis] - segmentStart[axis]) / along[axis];
            if (t > 0 && t < 1) breaks[breakCount++] = t;
        }
    }
    breaks[breakCount++] = 1;
    for (int i = 1; i < breakCount; ++i)  // a handful: insertion sort
        for (int j = i; j > 0 && breaks[j] < breaks[j - 1]; --j) std::swap(breaks[j], breaks[j - 1]);

    struct Piece {
        btScalar t, distance;
        bool flat;  // the same distance all along the piece
    } pieces[7];
    btScalar best = std::numeric_limits<btScalar>::max();
    for (int piece = 0; piece + 1 < breakCount; ++piece) {
        const btScalar from = breaks[piece], to = breaks[piece + 1];
        const btScalar middle = (from + to) * 0.5f;
        // On this piece each axis lies below, within or above the box's slab.
        btScalar slope = 0, curvature = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const btScalar at = segmentStart[axis] + middle * along[axis];
            btScalar offset;
            if (at > halfExtents[axis]) offset = segmentStart[axis] - halfExtents[axis];
            else if (at < -halfExtents[axis]) offset = segmentStart[axis] + halfExtents[axis];
            else continue;
            slope += offset * along[axis];
            curvature += along[axis] * along[axis];
        }
        Piece& p = pieces[piece];
        p.flat = !(curvature > 0);
        p.t = p.flat ? middle : std::clamp(-slope / curvature, from, to);
        p.distance = SquaredDistanceToBox(segmentStart + along * p.t, halfExtents);
        best = std::min(best, p.distance);
    }
    // Rounding aside, a flat piece at the least distance wins over its ends.
    const btScalar tolerance = best * 1e-5f + kTouching * kTouching;
    const Piece* chosen = nullptr;
    for (int piece = 0; piece + 1 < breakCount; ++piece) {
        const Piece& p = pieces[piece];
        if (p.distance > best + tolerance) continue;
        if (!chosen || (p.flat && !chosen->flat)) chosen = &p;
        if (p.flat) break;
    }
    onSegment = segmentStart + along * chosen->t;
    for (int axis = 0; axis < 3; ++axis)
        onBox[axis] = std::clamp(onSegment[axis], -halfExtents[axis], halfExtents[axis]);
    return best > kTouching * kTouching;
}

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         btCollisionAlgorithmCreateFunc* general)
    : btActivatingCollisionAlgorithm(info, body0, body1), manifold_(info.m_manifold), general_(general) {}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
    if (deep_) {
        deep_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(deep_);
    }
    if (ownsManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
}

namespace {

// The two sides of a capsule-box pair, as the pair's wrappers give them.
struct CapsuleAndBox {
    bool capsuleFirst;
    const btCollisionObjectWrapper* capsuleSide;
    const btCollisionObjectWrapper* boxSide;
    const btCapsuleShape* capsule;
    const btBoxShape* box;

    CapsuleAndBox(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
        : capsuleFirst(body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE),
          capsuleSide(capsuleFirst ? body0 : body1),
          boxSide(capsuleFirst ? body1 : body0),
          capsule(static_cast<const btCapsuleShape*>(capsuleSide->getCollisionShape())),
          box(static_cast<const btBoxShape*>(boxSide->getCollisionShape())) {}
};

// Where the capsule's axis and the box come closest, in world space, and
// whether they lie apart at all (otherwise the axis reaches into the box).
struct Closest {
    bool apart = false;
    btVector3 onSegment, onBox;  // in box space
    btVector3 capsulePoint{0, 0, 0}, boxPoint{0, 0, 0}, towardsCapsule{0, 0, 0};
    btScalar gap = 0;
};

Closest FindClosest(const CapsuleAndBox& sides) {
    const btTransform& boxPose = sides.boxSide->getWorldTransform();
    btVector3 halfAxis(0, 0, 0);
    halfAxis[sides.capsule->getUpAxis()] = sides.capsule->getHalfHeight();
    const btTransform capsuleInBox = boxPose.inverseTimes(sides.capsuleSide->getWorldTransform());
    Closest closest;
    closest.apart = SegmentBoxClosestPoints(capsuleInBox(-halfAxis), capsuleInBox(halfAxis),
                                            sides.box->getHalfExtentsWithoutMargin(), closest.onSegment, closest.onBox);
    if (closest.apart) {
        closest.capsulePoint = boxPose(closest.onSegment);
        closest.boxPoint = boxPose(closest.onBox);
        closest.towardsCapsule = closest.capsulePoint - closest.boxPoint;
        closest.gap = closest.towardsCapsule.length();
        closest.apart = closest.gap > kTouching;
    }
    return closest;
}

// Whether the capsule's axis keeps clear of the box by far more than any
// rounding: the whole axis lies within its half height of its middle.
bool AxisSurelyOutside(const CapsuleAndBox& sides) {
    constexpr btScalar kSpare = 1e-3f;
    const btTransform capsuleInBox =
        sides.boxSide->getWorldTransform().inverseTimes(sides.capsuleSide->getWorldTransform());
    const btScalar clear = sides.capsule->getHalfHeight() + kSpare;
    return SquaredDistanceToBox(capsuleInBox.getOrigin(), sides.box->getHalfExtentsWithoutMargin()) > clear * clear;
}

bool IsTrigger(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) {
    return !body0->getCollisionObject()->hasContactResponse() || !body1->getCollisionObject()->hasContactResponse();
}

}  // namespace

bool CapsuleBoxAlgorithm::KeepsToItsPair(const btCollisionObjectWrapper* body0,
                                         const btCollisionObjectWrapper* body1) const {
    if (!manifold_) return false;
    if (deep_ || IsTrigger(body0, body1)) return true;
    const CapsuleAndBox sides(body0, body1);
    return AxisSurelyOutside(sides) || FindClosest(sides).apart;
}

// Reports what Bullet's convex search reports for the pair: one point, on
// body 1's surface, with the normal from body 1 towards body 0 and the
// distance between the surfaces (each shape's margin is its rounding).
void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, const btDispatcherInfo& dispatchInfo,
                                           btManifoldResult* resultOut) {
    // Made at the first test, as Bullet's own algorithm makes it, so that
    // manifolds come and go in the same order.
    if (!manifold_) {
        manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        ownsManifold_ = true;
    }
    resultOut->setPersistentManifold(manifold_);

    const CapsuleAndBox sides(body0, body1);
    const btCapsuleShape* capsule = sides.capsule;
    const btBoxShape* box = sides.box;
    const btTransform& boxPose = sides.boxSide->getWorldTransform();
    const Closest closest = FindClosest(sides);
    if (!closest.apart && IsTrigger(body0, body1)) {
        ReportDeepOverlap(sides.capsuleFirst, closest.onSegment, box->getHalfExtentsWithoutMargin(), boxPose,
                          capsule->getMargin() + box->getMargin(), resultOut);
    } else if (!closest.apart) {
        if (!deep_) {
            btCollisionAlgorithmConstructionInfo info(m_dispatcher, 0);
            info.m_manifold = manifold_;
            deep_ = general_->CreateCollisionAlgorithm(info, body0, body1);
        }
        deep_->processCollision(body0, body1, dispatchInfo, resultOut);
    } else {
        const btVector3 normal = closest.towardsCapsule / closest.gap;  // from the box towards the capsule
        const btScalar distance = closest.gap - capsule->getMargin() - box->getMargin();
        const btScalar reach = capsule->getMargin() + box->getMargin() + manifold_->getContactBreakingThreshold() +
                               resultOut->m_closestPointDistanceThreshold;
        if (distance < 0 || distance * distance < reach * reach) {
            if (sides.capsuleFirst) resultOut->addContactPoint(normal, closest.boxPoint + normal * box->getMargin(), distance);
            else resultOut->addContactPoint(-normal, closest.capsulePoint - normal * capsule->getMargin(), distance);
        }
    }
    if (ownsManifold_) resultOut->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(info, body0, body1, general);
}

void UseCapsuleBoxAlgorithm(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration,
                            CapsuleBoxAlgorithm::CreateFunc (&funcs)[2]) {
    const int shapes[2][2] = {{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE}, {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}};
    for (int order = 0; order < 2; ++order) {
        funcs[order].general = configuration.getCollisionAlgorithmCreateFunc(shapes[order][0], shapes[order][1]);
        dispatcher.registerCollisionCreateFunc(shapes[order][0], shapes[order][1], &funcs[order]);
    }
}

}  // namespace skirmish::physics_detail
