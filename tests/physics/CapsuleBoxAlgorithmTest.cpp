// The closed-form capsule-box contact against Bullet's own convex search, pose
// by pose: the same points, normals and distances, and for deep overlaps the
// very same result.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "platform/physics/CapsuleBoxAlgorithm.h"

using namespace skirmish::physics_detail;

namespace {

struct Pose {
    std::string name;
    btVector3 capsuleAt;
    btQuaternion capsuleTurn = btQuaternion::getIdentity();
    btQuaternion boxTurn = btQuaternion::getIdentity();
    bool boxFirst = false;  // the box is body 0 of the pair
    bool deep = false;      // the capsule's axis reaches into the box
    bool trigger = false;   // the box reports overlaps only
};

std::ostream& operator<<(std::ostream& out, const Pose& pose) { return out << pose.name; }

struct Contact {
    int points = 0;
    btVector3 onB, normalOnB;
    btScalar distance = 0;
    const btCollisionObject* body0 = nullptr;
};

// One narrowphase of a capsule (radius 0.4, 2 m end to end) and a 10 x 1 x 10
// box at the origin, with Bullet's algorithms or with the closed form in.
Contact Narrowphase(const Pose& pose, bool closedForm) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    CapsuleBoxAlgorithm::CreateFunc funcs[2];
    if (closedForm) UseCapsuleBoxAlgorithm(dispatcher, configuration, funcs);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCapsuleShape capsuleShape(0.4f, 1.2f);
    btBoxShape boxShape(btVector3(5, 0.5f, 5));
    btCollisionObject capsule, box;
    capsule.setCollisionShape(&capsuleShape);
    capsule.setWorldTransform(btTransform(pose.capsuleTurn, pose.capsuleAt));
    box.setCollisionShape(&boxShape);
    box.setWorldTransform(btTransform(pose.boxTurn, btVector3(0, 0, 0)));
    if (pose.trigger) box.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addCollisionObject(pose.boxFirst ? &box : &capsule);
    world.addCollisionObject(pose.boxFirst ? &capsule : &box);
    world.performDiscreteCollisionDetection();

    Contact contact;
    if (dispatcher.getNumManifolds() != 1) return contact;
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(0);
    contact.points = manifold->getNumContacts();
    contact.body0 = manifold->getBody0();
    if (contact.points > 0) {
        const btManifoldPoint& point = manifold->getContactPoint(0);
        contact.onB = point.getPositionWorldOnB();
        contact.normalOnB = point.m_normalWorldOnB;
        contact.distance = point.getDistance();
    }
    contact.body0 = contact.body0 == &capsule ? nullptr : contact.body0;  // compared by role, not address
    return contact;
}

class CapsuleBoxAlgorithmTest : public ::testing::TestWithParam<Pose> {};

TEST_P(CapsuleBoxAlgorithmTest, ReportsWhatTheConvexSearchReports) {
    const Pose& pose = GetParam();
    const Contact bullet = Narrowphase(pose, false);
    const Contact closed = Narrowphase(pose, true);
    ASSERT_EQ(bullet.points, closed.points);
    EXPECT_EQ(bullet.body0 == nullptr, closed.body0 == nullptr);
    if (bullet.points == 0) return;
    if (pose.deep && pose.trigger) {
        EXPECT_LT(bullet.distance, 0);
        EXPECT_LT(closed.distance, 0) << "a trigger is told it is overlapped";
        return;
    }
    if (pose.deep) {
        EXPECT_EQ(bullet.distance, closed.distance);
        EXPECT_EQ(bullet.onB, closed.onB);
        EXPECT_EQ(bullet.normalOnB, closed.normalOnB);
        return;
    }
    EXPECT_NEAR(bullet.distance, closed.distance, 2e-4f);
    EXPECT_LT((bullet.onB - closed.onB).length(), 2e-3f);
    EXPECT_GT(bullet.normalOnB.dot(closed.normalOnB), 0.9999f);
}

const btQuaternion kUpright = btQuaternion::getIdentity();
const btQuaternion kLying(btVector3(0, 0, 1), SIMD_HALF_PI);
const btQuaternion kLeaning(btVector3(0.3f, 0, 1).normalized(), 0.5f);
const btQuaternion kSlanted(btVector3(1, 0.2f, 0.4f).normalized(), 0.35f);

// Capsule centre heights: the box top is at 0.5, the capsule's lowest point 1 m below its centre.
INSTANTIATE_TEST_SUITE_P(
    Poses, CapsuleBoxAlgorithmTest,
    ::testing::Values(Pose{"StandingJustAbove", {1, 1.51f, -2}}, Pose{"StandingSunkIn", {1, 1.48f, -2}},
                      Pose{"StandingSunkInBoxFirst", {1, 1.48f, -2}, kUpright, kUpright, true},
                      Pose{"TooFarAbove", {1, 1.6f, -2}},
                      Pose{"OverTheEdge", {5.2f, 1.49f, 0}}, Pose{"OverTheCorner", {5.2f, 1.49f, 5.25f}},
                      Pose{"Leaning", {0, 1.39f, 0}, kLeaning}, Pose{"LyingOnTheTop", {0, 0.89f, 3}, kLying},
                      Pose{"LyingOnTheTopBoxFirst", {0, 0.89f, 3}, kLying, kUpright, true},
                      Pose{"AgainstTheSide", {5.39f, 0, 1}}, Pose{"AboveATurnedBox", {2, 1.6f, 1}, kUpright, kSlanted},
                      Pose{"AxisInTheBox", {0, 0.9f, 0}, kUpright, kUpright, false, true},
                      Pose{"LyingInTheBox", {0, 0.3f, 0}, kLying, kUpright, true, true},
                      Pose{"InATrigger", {3, 0.2f, -1}, kLeaning, kSlanted, false, true, true},
                      Pose{"InATriggerBoxFirst", {-4.8f, 0.9f, 0}, kLying, kUpright, true, true, true},
                      Pose{"OnATrigger", {1, 1.48f, -2}, kUpright, kUpright, false, false, true}),
    [](const ::testing::TestParamInfo<Pose>& info) { return info.param.name; });

TEST(SegmentBoxClosestPoints, FindsTheNearestPointsOfASlantedSegment) {
    const btVector3 half(1, 1, 1);
    btVector3 onSegment, onBox;
    // Passes over a top corner, never above the top face: nearest at x = 1.15,
    // z = -1.05 (by hand: the minimum of 1 + (2t - 0.5)^2 + (2 - 6t)^2).
    ASSERT_TRUE(SegmentBoxClosestPoints({0.5f, 2, -3}, {2.5f, 2, 3}, half, onSegment, onBox));
    EXPECT_NEAR(onSegment.x(), 1.15f, 1e-5f);
    EXPECT_NEAR(onSegment.z(), -1.05f, 1e-5f);
    EXPECT_NEAR(onBox.distance(onSegment), std::sqrt(1.025f), 1e-5f);
    // Through the box: no separating direction.
    EXPECT_FALSE(SegmentBoxClosestPoints({-3, 0, 0}, {3, 0.5f, 0}, half, onSegment, onBox));
    // A point (degenerate segment) beside a face.
    ASSERT_TRUE(SegmentBoxClosestPoints({0, 0, 3}, {0, 0, 3}, half, onSegment, onBox));
    EXPECT_NEAR(onBox.z(), 1.0f, 1e-6f);
}

}  // namespace
