// A body's compound gives the contact breaking threshold Bullet's own compound
// gives, bit for bit, through every change of its children and margin.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/physics/BodyCompound.h"

using skirmish::physics_detail::BodyCompound;

namespace {

btTransform At(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

// Puts the same changes to a BodyCompound and a plain btCompoundShape and compares their answers
// after each one, so a kept threshold that outlives a change shows up at the step that caused it.
TEST(BodyCompoundTest, BreakingThresholdFollowsEveryChange) {
    // Compounds store pointers to their children without owning them, so the shapes are declared
    // first and outlive both.
    btBoxShape box(btVector3(0.5f, 1, 0.5f));
    btSphereShape ball(0.25f);
    btCapsuleShape capsule(0.4f, 1.2f);
    BodyCompound kept;
    btCompoundShape plain(false);
    struct Step {
        const char* name;
        std::function<void(btCompoundShape&)> change;
    };
    // Each step builds on the state the one before it left. Index 1 is the ball until the box at
    // index 0 is taken out.
    const std::vector<Step> steps = {
        {"empty", [](btCompoundShape&) {}},
        {"a box", [&](btCompoundShape& c) { c.addChildShape(At(0, 1, 0), &box); }},
        {"a ball far out", [&](btCompoundShape& c) { c.addChildShape(At(3, 0, -2), &ball); }},
        {"bounds worked out again", [](btCompoundShape& c) { c.recalculateLocalAabb(); }},
        {"the ball moved", [](btCompoundShape& c) { c.updateChildTransform(1, At(-6, 2, 0)); }},
        {"a thicker margin", [](btCompoundShape& c) { c.setMargin(0.3f); }},
        {"the box taken out", [](btCompoundShape& c) { c.removeChildShapeByIndex(0); }},
        {"bounds worked out again", [](btCompoundShape& c) { c.recalculateLocalAabb(); }},
        {"a capsule", [&](btCompoundShape& c) { c.addChildShape(At(0, 0.5f, 0), &capsule); }},
        {"all taken out", [](btCompoundShape& c) {
             while (c.getNumChildShapes() > 0) c.removeChildShapeByIndex(c.getNumChildShapes() - 1);
         }},
        {"bounds of nothing", [](btCompoundShape& c) { c.recalculateLocalAabb(); }},
        {"a box again", [&](btCompoundShape& c) { c.addChildShape(At(0, 1, 0), &box); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(kept);
        step.change(plain);
        // Going to 0.1 and back checks that an answer kept for one factor is not given for
        // another.
        for (btScalar factor : {gContactBreakingThreshold, btScalar(0.1), gContactBreakingThreshold}) {
            // Asked twice: the second answer is the kept one.
            EXPECT_EQ(kept.getContactBreakingThreshold(factor), plain.getContactBreakingThreshold(factor));
            // Compared with EXPECT_EQ, not a tolerance: the values must be equal exactly.
            EXPECT_EQ(kept.getContactBreakingThreshold(factor), plain.getContactBreakingThreshold(factor));
        }
    }
}

}  // namespace
