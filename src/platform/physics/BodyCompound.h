#pragma once
// Private to the physics folder: the compound shape of a body's solid parts.

#include <btBulletCollisionCommon.h>

#include <atomic>
#include <cstring>

namespace skirmish::physics_detail {

// Bullet works out a shape's contact breaking threshold anew at each call, from
// the shape's bounds about its own origin; a compound's follow from its local
// bounds, whether it has children at all, and its margin alone. The answer is
// kept with what it came from and given again while that stays bit for bit the
// same: the pair walk asks for it at every step, for every pair near a body.
class BodyCompound final : public btCompoundShape {
public:
    BodyCompound() : btCompoundShape(false) {}

    // While one lives, threads may ask any compound at once: an answer kept is
    // only read, and one that no longer holds is worked out without being kept.
    class SharedReading {
    public:
        SharedReading() { readers_.fetch_add(1, std::memory_order_relaxed); }
        ~SharedReading() { readers_.fetch_sub(1, std::memory_order_relaxed); }
        SharedReading(const SharedReading&) = delete;
        SharedReading& operator=(const SharedReading&) = delete;
    };

    btScalar getContactBreakingThreshold(btScalar factor) const override {
        const Inputs now = InputsNow(factor);
        if (known_ && std::memcmp(&now, &inputs_, sizeof now) == 0) return threshold_;
        const btScalar threshold = btCompoundShape::getContactBreakingThreshold(factor);
        if (readers_.load(std::memory_order_relaxed) == 0) {
            threshold_ = threshold;
            inputs_ = now;
            known_ = true;
        }
        return threshold;
    }

private:
    // Set and cleared by the asking thread around a shared loop, whose start and
    // end order it before and after every other thread's reads.
    static inline std::atomic<int> readers_{0};

    struct Inputs {
        btScalar low[3];
        btScalar high[3];
        btScalar margin;
        btScalar factor;
        int empty;
    };
    Inputs InputsNow(btScalar factor) const {
        Inputs inputs{};  // zeroed whole, so that the comparison sees no stray bytes
        for (int axis = 0; axis < 3; ++axis) {
            inputs.low[axis] = m_localAabbMin[axis];
            inputs.high[axis] = m_localAabbMax[axis];
        }
        inputs.margin = getMargin();
        inputs.factor = factor;
        inputs.empty = m_children.size() == 0;
        return inputs;
    }
    mutable Inputs inputs_{};
    mutable btScalar threshold_ = 0;
    mutable bool known_ = false;
};

}  // namespace skirmish::physics_detail
