#pragma once
// Private to the physics folder (and the physics floor benchmark, which sets
// Bullet up the same way): the broadphase of a physics world, Bullet's
// dynamic bounding-volume tree with each moving leaf stretched ahead.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace skirmish::physics_detail {

// A walking unit moves about a tenth of its width in a step, more than
// the tree's fixed padding of 5 cm, so with the padding alone it left its
// leaf at nearly every step; every exit takes the leaf out, puts it back in
// from the root and searches the tree for its overlaps again. A leaf
// reaching half the body's size further ahead (per axis, the way it moved)
// holds it for several steps. The price is some more pairs whose shapes lie
// apart, which the narrowphase passes over.
inline constexpr float kLeafReachAhead = 0.5f;

struct Broadphase final : btDbvtBroadphase {
    Broadphase() { setVelocityPrediction(kLeafReachAhead); }
};

}  // namespace skirmish::physics_detail
