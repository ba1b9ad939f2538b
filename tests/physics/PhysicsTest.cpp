// Bodies, colliders, contacts and queries on a small headless world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/WorkerPool.h"
#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"

using namespace skirmish;

namespace {

// Builds small scenes of game objects in a World, advances them in fixed steps and checks what the
// physics makes of them. The PhysicsTest fixture gives a test its own World and helpers for
// ground, balls, boxes and trigger zones; a typical test sets a scene up, runs it until it
// settles, changes something and runs on. Contacts are observed through two small behaviours that
// count callbacks, and rays and overlaps go through the static Physics calls. Many parameterised
// cases carry a function that makes the change, so one test body covers many kinds of change.
constexpr float kStep = 0.02f;  // one fixed step per frame

// Counts the contact callbacks its object receives and keeps the last collision.
class ContactRecorder : public Behaviour {
public:
    SKIRMISH_COMPONENT(ContactRecorder, Behaviour)
    int triggerEnters = 0;
    int collisionEnters = 0;
    // In the order the callbacks came. These are plain pointers, so they may be compared only
    // while the colliders still exist.
    std::vector<Collider*> triggeredBy;
    Collision lastCollision;
    void OnTriggerEnter(Collider& other) override {
        ++triggerEnters;
        triggeredBy.push_back(&other);
    }
    void OnCollisionEnter(const Collision& collision) override {
        ++collisionEnters;
        // Copied, so that a test can look at the contacts after the callback and the step are
        // over. Only the newest collision is kept; the counter tells whether there were more.
        lastCollision = collision;
    }
};

// Switches its own trigger off at the first touch, as a one-hit weapon does.
class OneShotTrigger : public Behaviour {
public:
    SKIRMISH_COMPONENT(OneShotTrigger, Behaviour)
    int hits = 0;
    void OnTriggerEnter(Collider&) override {
        ++hits;
        // This changes the collider in the middle of the step's callbacks, while other touches
        // found in the same step may still be waiting to be told.
        GetComponent<Collider>()->SetEnabled(false);
    }
};

// gtest makes a new fixture for each test, so each one starts with an empty World of its own.
class PhysicsTest : public ::testing::Test {
protected:
    World world;

    void Run(float seconds) {
        // Rounds to the nearest whole number of steps. A quotient such as 0.3 / 0.02 can come out
        // a hair under 15, and a bare cast would then run 14. Run(kStep) is exactly one step.
        int frames = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < frames; ++i) world.Step(kStep);
    }

    // A 40 x 40 ground slab whose top is at y = 0.
    GameObject& MakeGround(int layer = 0) {
        GameObject& ground = world.CreateGameObject("Ground");
        ground.layer = layer;
        // The slab is 1 thick and centred half a unit down, which puts its top at 0. It gets no
        // Rigidbody, so it is static.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {40, 1, 40};
        return ground;
    }

    // The ball has a Rigidbody with default settings, so it falls unless the test turns gravity
    // off or makes it kinematic.
    GameObject& MakeBall(Vector3 position, float radius = 0.5f, int layer = 0) {
        GameObject& ball = world.CreateGameObject("Ball");
        ball.layer = layer;
        ball.transform().SetPosition(position);
        ball.AddComponent<SphereCollider>().radius = radius;
        ball.AddComponent<Rigidbody>();
        return ball;
    }

    // Without a Rigidbody the box is a static collider; tests that need a trigger or a body change
    // it afterwards.
    GameObject& MakeBox(Vector3 position, Vector3 size, int layer = 0) {
        GameObject& box = world.CreateGameObject("Box");
        box.layer = layer;
        box.transform().SetPosition(position);
        box.AddComponent<BoxCollider>().size = size;
        return box;
    }
    // A trigger zone over x in [-4, 4] that reports the given layers to its recorder.
    ContactRecorder& MakeZone(LayerMask noticed) {
        // Centre (0, 1, 0) and size (8, 3, 3) also give y from -0.5 to 2.5 and z from -1.5 to 1.5.
        // The layers are set before any step runs, so the first touch is already judged by them.
        GameObject& zone = MakeBox({0, 1, 0}, {8, 3, 3});
        auto& trigger = *zone.GetComponent<BoxCollider>();
        trigger.isTrigger = true;
        trigger.triggerLayers = noticed;
        return zone.AddComponent<ContactRecorder>();
    }
};

// ---- resting and falling --------------------------------------------------------

struct RestCase {
    // The resting height is half the shape's height, since the shapes are centred on their object:
    // 0.5 for the unit box and the ball, 1.0 for the capsule of height 2.
    const char* name;
    ColliderShape::Kind kind;
    float restingHeight;  // of the object's origin above the ground
};

// gtest finds this by argument lookup and prints the case's name on a failure instead of its raw
// bytes.
void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's World and helpers with gtest's parameter access; the other parameterised
// classes below are built the same way.
class RestingTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

// Drops the shape from a height of 4, away from the origin on x and z, so that a drift or a pose
// reset to the origin would show.
TEST_P(RestingTest, BodyDroppedOnGroundComesToRestOnIt) {
    MakeGround();
    GameObject& body = world.CreateGameObject("Body");
    body.transform().SetPosition({1, 4, -2});
    switch (GetParam().kind) {
        case ColliderShape::Kind::Box: body.AddComponent<BoxCollider>().size = {1, 1, 1}; break;
        case ColliderShape::Kind::Sphere: body.AddComponent<SphereCollider>().radius = 0.5f; break;
        default: {
            // The height takes in the rounded ends: with radius 0.4 and height 2.0 the middle
            // rests at 1.0, not at 1.4. Dropped exactly upright, the capsule has nothing to tip it
            // over.
            auto& capsule = body.AddComponent<CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 2.0f;
            break;
        }
    }
    auto& rb = body.AddComponent<Rigidbody>();

    // Checked on the way down first; a body that was merely placed at its resting height would
    // pass the later checks.
    Run(0.3f);
    EXPECT_LT(body.transform().position().y, 4.0f) << "gravity pulls the body down";
    Run(4.0f);

    Vector3 rest = body.transform().position();
    EXPECT_NEAR(rest.y, GetParam().restingHeight, 0.05f);
    EXPECT_NEAR(rest.x, 1.0f, 0.05f);
    EXPECT_NEAR(rest.z, -2.0f, 0.05f);
    // Being at the right height is not enough: the body must also have lost its speed, not be
    // passing through or bouncing.
    EXPECT_LT(rb.velocity().magnitude(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestingTest,
                         ::testing::Values(RestCase{"Box", ColliderShape::Kind::Box, 0.5f},
                                           RestCase{"Sphere", ColliderShape::Kind::Sphere, 0.5f},
                                           RestCase{"UprightCapsule", ColliderShape::Kind::Capsule, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, KinematicBodyAndBodyWithoutGravityStayPut) {
    GameObject& kinematic = MakeBall({0, 3, 0});
    kinematic.GetComponent<Rigidbody>()->isKinematic = true;
    GameObject& floating = MakeBall({3, 3, 0});
    floating.GetComponent<Rigidbody>()->useGravity = false;
    Run(1.0f);
    // Compared exactly: nothing should write to a kinematic body's pose. The floating ball is
    // simulated, so it gets a small tolerance.
    EXPECT_EQ(kinematic.transform().position(), Vector3(0, 3, 0));
    EXPECT_NEAR(floating.transform().position().y, 3.0f, 1e-4f);

    // Leaving kinematic mode hands the body to the simulation.
    kinematic.GetComponent<Rigidbody>()->isKinematic = false;
    // Half a second of falling covers about 1.25 units, which takes the ball from 3 to below 2.
    Run(0.5f);
    EXPECT_LT(kinematic.transform().position().y, 2.0f);
}

// Sleeping static colliders are passed over by the step's walks; as they come
// and go, Bullet moves other objects into their places, bodies among them,
// which must go on being simulated (and a new static collider must hold).
TEST_F(PhysicsTest, BodiesKeepFallingOntoWhatIsLeftAsStaticCollidersComeAndGo) {
    // Twenty posts in a row fill the world's object list before the ball joins it. The ball is
    // already falling when the posts are taken out, and the shelf comes later still, so both
    // removal and addition meet a body in motion.
    MakeGround();
    std::vector<GameObject*> posts;
    for (int i = 0; i < 20; ++i) {
        GameObject& post = world.CreateGameObject("Post");
        post.transform().SetPosition({10.0f + static_cast<float>(i), 0.5f, 10});
        post.AddComponent<BoxCollider>();
        posts.push_back(&post);
    }
    Run(0.2f);  // the posts have been looked at and sleep
    GameObject& ball = MakeBall({0, 3, 0});
    Run(0.1f);
    // Taking out every second post leaves gaps spread over the whole list rather than one at its
    // end.
    for (int i = 0; i < 20; i += 2) world.Destroy(*posts[static_cast<size_t>(i)]);
    // Destroy takes effect at the end of the frame, so one step lets the posts go before the shelf
    // is made.
    Run(kStep);
    GameObject& shelf = world.CreateGameObject("Shelf");
    shelf.transform().SetPosition({-5, 1, 0});
    shelf.AddComponent<BoxCollider>().size = {2, 2, 2};
    GameObject& shelved = MakeBall({-5, 4, 0});
    Run(3.0f);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    // The shelf is 2 high and centred at 1, so its top is at 2 and the ball of radius 0.5 rests at
    // 2.5.
    EXPECT_NEAR(shelved.transform().position().y, 2.5f, 0.05f);
}

// A kinematic body moved by code strikes with the speed of its moves (Bullet
// works it out before each step), also once it has left the world and come back.
TEST_F(PhysicsTest, KinematicBodyMovedByCodeStrikesWithItsSpeed) {
    // The pusher starts 3 units from the target. Two balls of radius 0.5 meet when their centres
    // are 1 apart, so at 0.08 a step the pusher strikes after 25 of its 40 steps, and the rest
    // would carry it on to x = 0.2.
    GameObject& pusher = MakeBall({-3, 0.5f, 0});
    Rigidbody& pusherBody = *pusher.GetComponent<Rigidbody>();
    pusherBody.isKinematic = true;
    for (bool rejoined : {false, true}) {
        SCOPED_TRACE(rejoined ? "after leaving the world and coming back" : "from the start");
        if (rejoined) {
            // Switching the body off takes it out of the simulation; the pause lets steps pass
            // without it before it returns.
            pusherBody.SetEnabled(false);
            Run(0.1f);
            pusherBody.SetEnabled(true);
        }
        pusher.transform().SetPosition({-3, 0.5f, 0});
        GameObject& target = MakeBall({0, 0.5f, 0});
        // There is no ground here, so without this the target would drop out of the pusher's path.
        target.GetComponent<Rigidbody>()->useGravity = false;
        // The pusher has just been put back at its start. Resting for five steps keeps that jump
        // from being taken for speed when the strike comes.
        Run(0.1f);
        constexpr float kSpeed = 4.0f;  // units per second, 0.08 a step
        for (int step = 0; step < 40; ++step) {
            pusherBody.MovePosition(pusher.transform().position() + Vector3{kSpeed * kStep, 0, 0});
            Run(kStep);
        }
        // Struck at the pusher's speed, not merely pushed out of its way.
        EXPECT_GT(target.GetComponent<Rigidbody>()->velocity().x, 0.5f * kSpeed);
        world.Destroy(target);
        // One step for the old target to leave before the next round puts a new one in the same
        // place.
        Run(kStep);
    }
}

TEST_F(PhysicsTest, ChildCollidersMakeOneBodyWithTheirParent) {
    MakeGround();
    GameObject& body = world.CreateGameObject("Body");
    body.transform().SetPosition({0, 3, 0});
    auto& rb = body.AddComponent<Rigidbody>();
    GameObject& foot = world.CreateGameObject("Foot", &body.transform());
    // The parent has no collider of its own, so the foot's box alone must carry the body.
    foot.transform().SetLocalPosition({0, -1, 0});
    auto& footCollider = foot.AddComponent<BoxCollider>();
    footCollider.size = {1, 0.5f, 1};
    auto& recorder = body.AddComponent<ContactRecorder>();

    // The child finds its parent's body at once, before any step has run.
    EXPECT_EQ(footCollider.attachedRigidbody(), &rb);
    Run(3.0f);
    // The body stands on its child's box: origin 1 above the foot, foot 0.25 above the ground.
    EXPECT_NEAR(body.transform().position().y, 1.25f, 0.05f);
    EXPECT_NEAR(foot.transform().position().y, 0.25f, 0.05f);
    // The recorder sits on the body's object and not on the foot, so this count shows that
    // contacts travel up from a part to its body.
    EXPECT_EQ(recorder.collisionEnters, 1) << "the body's object hears about its child's contact";
    EXPECT_EQ(recorder.lastCollision.collider->gameObject().name, "Ground");
    ASSERT_FALSE(recorder.lastCollision.contacts.empty());
    // The contact still names the part that touched, so a listener on the body can tell its parts
    // apart.
    EXPECT_EQ(recorder.lastCollision.contacts[0].thisCollider, &footCollider);
}

// ---- move requests, forces, constraints -----------------------------------------

TEST_F(PhysicsTest, MoveRequestMovesTheBodyAtTheNextStep) {
    // Runs the same request on a kinematic and on a simulated body; both must arrive in one step.
    for (bool kinematic : {true, false}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "simulated");
        GameObject& ball = MakeBall({0, 5, 0});
        auto& rb = *ball.GetComponent<Rigidbody>();
        rb.isKinematic = kinematic;
        rb.useGravity = false;
        // One step first, so the body is already being simulated when the request is made.
        world.Step(kStep);

        rb.MovePosition({2, 5, 1});
        // Position and rotation are asked for separately and must both be carried out by the same
        // step.
        rb.MoveRotation(Quaternion::Euler(0, 90, 0));
        EXPECT_EQ(ball.transform().position(), Vector3(0, 5, 0)) << "nothing moves before the step";
        world.Step(kStep);
        Vector3 moved = ball.transform().position();
        EXPECT_NEAR(moved.x, 2.0f, 1e-4f);
        EXPECT_NEAR(moved.y, 5.0f, 1e-4f);
        EXPECT_NEAR(moved.z, 1.0f, 1e-4f);
        EXPECT_NEAR(Quaternion::Angle(ball.transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.1f);
        // Removed at once and not at the end of the frame, since the next round makes its ball in
        // the same place.
        world.DestroyImmediate(ball);
    }
}

TEST_F(PhysicsTest, FrozenAxesStayFrozen) {
    GameObject& ball = MakeBall({0, 2, 0});
    auto& rb = *ball.GetComponent<Rigidbody>();
    // Height and all three rotations are frozen, while x and z stay free.
    rb.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    Quaternion start = Quaternion::Euler(0, 30, 0);
    ball.transform().SetRotation(start);
    // The first step takes in the constraints and the starting turn, so that what follows acts on
    // a body already frozen.
    world.Step(kStep);

    // Speed, force and torque are each given on frozen and free axes at once, so the frozen share
    // must be dropped without losing the rest.
    rb.SetVelocity({1, 5, 0});
    rb.SetAngularVelocity({3, 3, 3});
    rb.AddForce({0, 100, 50}, ForceMode::Impulse);
    rb.AddTorque({10, 10, 10}, ForceMode::Impulse);
    Run(1.0f);

    Vector3 p = ball.transform().position();
    EXPECT_NEAR(p.y, 2.0f, 1e-5f) << "gravity and pushes leave the frozen height alone";
    // One second at speed 1 covers about 1 unit along x.
    EXPECT_GT(p.x, 0.9f) << "free axes still move";
    EXPECT_GT(p.z, 10.0f);
    EXPECT_NEAR(Quaternion::Angle(ball.transform().rotation(), start), 0.0f, 0.01f);
    // Code may still turn a frozen body.
    rb.MoveRotation(Quaternion::Euler(0, 120, 0));
    world.Step(kStep);
    EXPECT_NEAR(Quaternion::Angle(ball.transform().rotation(), Quaternion::Euler(0, 120, 0)), 0.0f, 0.1f);
}

// Both mass and force are tiny, but their quotient is an ordinary acceleration: 0.00000001 /
// 0.00000001 = 1 downwards. A lower limit on mass, or a force dropped as too small, would show at
// once.
TEST_F(PhysicsTest, ConstantForceMovesAWeightlessBody) {
    GameObject& body = MakeBall({0, 10, 0});
    auto& rb = *body.GetComponent<Rigidbody>();
    rb.useGravity = false;
    rb.mass = 0.00000001f;
    body.AddComponent<ConstantForce>().force = {0, -0.00000001f, 0};
    Run(1.0f);
    // One metre per second squared for one second.
    EXPECT_NEAR(rb.velocity().y, -1.0f, 0.02f);
    // Half of 1 times 1 squared is 0.5 units fallen. Steps of 0.02 give 0.51, which the tolerance
    // allows for.
    EXPECT_NEAR(body.transform().position().y, 10.0f - 0.5f, 0.03f);

    world.Destroy(*body.GetComponent<ConstantForce>());
    // The component goes at the end of a frame, so the speed to compare with is read only after
    // this step.
    world.Step(kStep);
    float speed = rb.velocity().y;
    Run(0.5f);
    // Gravity is off, so with the push gone the speed must hold still for the next half second.
    EXPECT_NEAR(rb.velocity().y, speed, 1e-4f) << "the push ends with its component";
}

struct ForceModeCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // of a 2 kg body after one 0.02 s step when pushed with 10 along x
};

void PrintTo(const ForceModeCase& c, std::ostream* os) { *os << c.name; }

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceModeCase> {};

// Force gives 10 * 0.02 / 2 = 0.1, Acceleration ignores the mass and gives 0.2, Impulse ignores
// the time and gives 10 / 2 = 5, and VelocityChange ignores both and gives 10.
TEST_P(ForceModeTest, PushActsAtTheNextStepAccordingToItsMode) {
    GameObject& body = MakeBall({0, 0, 0});
    auto& rb = *body.GetComponent<Rigidbody>();
    rb.useGravity = false;
    rb.mass = 2.0f;
    rb.angularDrag = 0;
    // Brings the body into the simulation before the push, so that the push is the only thing the
    // next step adds.
    world.Step(kStep);
    rb.AddForce({10, 0, 0}, GetParam().mode);
    // The push is only stored until the step; the speed must not change at the call.
    EXPECT_EQ(rb.velocity(), Vector3::zero());
    world.Step(kStep);
    EXPECT_NEAR(rb.velocity().x, GetParam().expectedSpeed, 1e-4f);
    // A second step without a new push: had the stored force not been cleared, the speed would
    // grow again.
    world.Step(kStep);
    EXPECT_NEAR(rb.velocity().x, GetParam().expectedSpeed, 1e-4f) << "a push lasts one step";
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceModeCase{"Force", ForceMode::Force, 10 * kStep / 2},
                                           ForceModeCase{"Acceleration", ForceMode::Acceleration, 10 * kStep},
                                           ForceModeCase{"Impulse", ForceMode::Impulse, 5.0f},
                                           ForceModeCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ImpulseOnAFreshBodyKeepsItsMotionWhenColliderComesLater) {
    // As a thrown-off part: body first, impulses, then its collider.
    GameObject& part = world.CreateGameObject("Part");
    part.transform().SetPosition({0, 5, 0});
    auto& rb = part.AddComponent<Rigidbody>();
    // The push is (0, 5, -5), and with the default mass of 1 it becomes a change of speed of the
    // same size.
    rb.AddForce(Vector3(0, 1, -1) * 5, ForceMode::Impulse);
    rb.AddTorque({5, 0, 5}, ForceMode::Impulse);
    // Adding the collider changes the body's shape after the pushes were stored; they must survive
    // that.
    part.AddComponent<BoxCollider>();
    world.Step(kStep);
    EXPECT_NEAR(rb.velocity().z, -5.0f, 1e-3f);
    // One step of gravity takes 9.81 * 0.02 = 0.196 off the upward speed of 5.
    EXPECT_NEAR(rb.velocity().y, 5.0f - 9.81f * kStep, 1e-3f);
    EXPECT_GT(rb.angularVelocity().magnitude(), 1.0f);
}

// ---- contacts -----------------------------------------------------------------------

TEST_F(PhysicsTest, CollisionEnterFiresOncePerNewPairWithContactPoints) {
    GameObject& ground = MakeGround();
    // Both sides carry a recorder, so the two reports of one touch can be held against each other.
    auto& groundRecorder = ground.AddComponent<ContactRecorder>();
    // The ball's lowest point is 1 above the ground, so it lands at about 4.4 units per second,
    // the square root of 2 * 9.81 * 1.
    GameObject& ball = MakeBall({2, 1.5f, 0});
    auto& ballRecorder = ball.AddComponent<ContactRecorder>();

    Run(3.0f);
    // Three seconds of falling and lying still give one call; resting contact must not count as a
    // new touch.
    ASSERT_EQ(ballRecorder.collisionEnters, 1);
    ASSERT_EQ(groundRecorder.collisionEnters, 1);

    const Collision& seenByBall = ballRecorder.lastCollision;
    EXPECT_EQ(seenByBall.collider, ground.GetComponent<Collider>());
    EXPECT_EQ(seenByBall.gameObject, &ground);
    // The ground has no Rigidbody, so the ball is told of a collider and an object but no body.
    EXPECT_EQ(seenByBall.rigidbody, nullptr);
    ASSERT_FALSE(seenByBall.contacts.empty());
    EXPECT_NEAR(seenByBall.contacts[0].point.x, 2.0f, 0.05f);
    EXPECT_NEAR(seenByBall.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_NEAR(seenByBall.contacts[0].normal.y, 1.0f, 0.01f) << "normal points from the ground to the ball";
    // The speed is the other side's minus one's own: a falling ball sees the still ground move
    // upwards, so y is positive.
    EXPECT_GT(seenByBall.relativeVelocity.y, 3.0f) << "the ground rushes up at the falling ball";

    const Collision& seenByGround = groundRecorder.lastCollision;
    EXPECT_EQ(seenByGround.gameObject, &ball);
    EXPECT_EQ(seenByGround.rigidbody, ball.GetComponent<Rigidbody>());
    ASSERT_FALSE(seenByGround.contacts.empty());
    // The same contact with the normal turned round, as each side sees the normal pointing towards
    // itself.
    EXPECT_NEAR(seenByGround.contacts[0].normal.y, -1.0f, 0.01f);

    // Lifted off and dropped again: a new touch, a new callback.
    ball.transform().SetPosition({2, 1.5f, 0});
    Run(2.0f);
    EXPECT_EQ(ballRecorder.collisionEnters, 2);
    EXPECT_EQ(groundRecorder.collisionEnters, 2);
}

TEST_F(PhysicsTest, TriggerSwitchedOnAroundAStandingBodyFiresEnterOnce) {
    MakeGround();
    GameObject& ball = MakeBall({0, 0.5f, 0});
    auto& ballRecorder = ball.AddComponent<ContactRecorder>();
    Run(3.0f);  // resting, asleep
    // The case depends on this: a sleeping body must still be noticed by a trigger that appears
    // around it.
    ASSERT_TRUE(ball.GetComponent<Rigidbody>()->IsSleeping());

    // The zone reaches from y = -0.5 to 2.5 and so overlaps the ground too, but two static
    // colliders report nothing to each other, which keeps the count at the ball alone.
    GameObject& zone = MakeBox({0, 1, 0}, {3, 3, 3});
    auto& trigger = *zone.GetComponent<BoxCollider>();
    trigger.isTrigger = true;
    // Switched off before any step has run, so the zone can't have touched the ball before it is
    // switched on below.
    trigger.SetEnabled(false);
    auto& zoneRecorder = zone.AddComponent<ContactRecorder>();
    Run(0.5f);
    EXPECT_EQ(zoneRecorder.triggerEnters, 0);

    trigger.SetEnabled(true);
    world.Step(kStep);
    EXPECT_EQ(zoneRecorder.triggerEnters, 1) << "enter fires at the next step";
    EXPECT_EQ(ballRecorder.triggerEnters, 1);
    ASSERT_EQ(zoneRecorder.triggeredBy.size(), 1u);
    EXPECT_EQ(zoneRecorder.triggeredBy[0], ball.GetComponent<Collider>());
    EXPECT_EQ(ballRecorder.triggeredBy[0], &trigger);
    Run(1.0f);
    EXPECT_EQ(zoneRecorder.triggerEnters, 1) << "staying inside fires nothing more";
    EXPECT_EQ(zoneRecorder.collisionEnters, 0);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "a trigger pushes nothing";

    // Off and on again: the pair ended, so it begins again.
    trigger.SetEnabled(false);
    // No step runs between off and on, so comparing the state of one step with the next would miss
    // the change; the pair must have been ended by the switch itself.
    trigger.SetEnabled(true);
    world.Step(kStep);
    EXPECT_EQ(zoneRecorder.triggerEnters, 2);
}

TEST_F(PhysicsTest, TriggerSwitchedOffByItsFirstHitIgnoresTheRestOfThatStep) {
    GameObject& weapon = world.CreateGameObject("Weapon");
    auto& rb = weapon.AddComponent<Rigidbody>();
    // The boxes below are static, and static colliders don't report to each other, so the weapon
    // needs a body for its blade to notice them.
    rb.isKinematic = true;
    auto& blade = weapon.AddComponent<BoxCollider>();
    blade.isTrigger = true;
    blade.size = {4, 1, 1};
    auto& oneShot = weapon.AddComponent<OneShotTrigger>();
    blade.SetEnabled(false);
    MakeBox({-1, 0, 0}, {0.5f, 0.5f, 0.5f});
    MakeBox({1, 0, 0}, {0.5f, 0.5f, 0.5f});
    // A step with the blade off, so that both boxes are in place before it is switched on.
    world.Step(kStep);

    blade.SetEnabled(true);  // both boxes are inside at once
    world.Step(kStep);
    // The blade spans x from -2 to 2 and holds both boxes, so the step finds two touches. The
    // first callback switches the blade off, and the second must then not be delivered.
    EXPECT_EQ(oneShot.hits, 1);
    EXPECT_FALSE(blade.enabled());
}

// Tells the same swing three times: out of reach, in reach but with the layers ignoring each
// other, and in reach with the layers allowed again.
TEST_F(PhysicsTest, SwungTriggerOnAChildHitsAKinematicBodyOnItsLayer) {
    // A kinematic fighter swings a blade (a trigger on a child) into a kinematic enemy.
    GameObject& fighter = world.CreateGameObject("Fighter");
    fighter.AddComponent<Rigidbody>().isKinematic = true;
    fighter.AddComponent<CapsuleCollider>();
    auto& fighterRecorder = fighter.AddComponent<ContactRecorder>();
    GameObject& blade = world.CreateGameObject("Blade", &fighter.transform());
    blade.transform().SetLocalPosition({0, 1, 1});
    auto& bladeCollider = blade.AddComponent<BoxCollider>();
    bladeCollider.isTrigger = true;
    // One unit long and centred at z = 1, the blade spans z from 0.5 to 1.5 while the fighter
    // stands at the origin.
    bladeCollider.size = {0.2f, 0.2f, 1.0f};
    auto& bladeRecorder = blade.AddComponent<ContactRecorder>();

    GameObject& enemy = world.CreateGameObject("Enemy");
    enemy.transform().SetPosition({0, 0, 3});
    enemy.AddComponent<Rigidbody>().isKinematic = true;
    enemy.AddComponent<CapsuleCollider>();
    auto& enemyRecorder = enemy.AddComponent<ContactRecorder>();
    Run(0.2f);
    // The blade overlaps or nears its own fighter's capsule, which belongs to the same body and
    // must not count.
    EXPECT_EQ(bladeRecorder.triggerEnters, 0) << "the blade touches only its own body";

    // Changed after the enemy has been through several steps, so the physics must take up the new
    // layer of a body it already knows.
    enemy.layer = Layers::TeamB;
    Physics::IgnoreLayerCollision(Layers::Default, Layers::TeamB);
    // Brings the blade to z from 2 to 3, as far as the enemy's middle.
    fighter.GetComponent<Rigidbody>()->MovePosition({0, 0, 1.5f});
    Run(0.2f);
    EXPECT_EQ(bladeRecorder.triggerEnters, 0) << "the enemy's new layer is ignored by the blade's";

    // Nothing moves from here on: allowing the layers again must by itself bring out the touch of
    // two bodies standing still.
    Physics::IgnoreLayerCollision(Layers::Default, Layers::TeamB, false);
    Run(0.1f);
    EXPECT_EQ(bladeRecorder.triggerEnters, 1);
    EXPECT_EQ(fighterRecorder.triggerEnters, 1) << "the body's object hears its child's trigger";
    EXPECT_EQ(enemyRecorder.triggerEnters, 1);
    ASSERT_EQ(enemyRecorder.triggeredBy.size(), 1u);
    // The enemy is told of the blade's own collider, not of the fighter's capsule or its body.
    EXPECT_EQ(enemyRecorder.triggeredBy[0], &bladeCollider);
    EXPECT_EQ(enemyRecorder.collisionEnters, 0) << "two kinematic bodies do not collide";
}

TEST_F(PhysicsTest, TriggerNoticesOnlyTheLayersItIsTestedAgainst) {
    // A zone for team A's units over one unit of each team: the other team's body, a
    // body whose solid part on team A's layer sits on a child, and a change of mind.
    auto& zoneRecorder = MakeZone(LayerMask::Only(Layers::TeamA));
    auto& trigger = *zoneRecorder.GetComponent<BoxCollider>();
    GameObject& friendly = MakeBall({-2, 1, 0}, 0.5f, Layers::TeamA);
    friendly.GetComponent<Rigidbody>()->isKinematic = true;
    GameObject& enemy = MakeBall({2, 1, 0}, 0.5f, Layers::TeamB);
    enemy.GetComponent<Rigidbody>()->isKinematic = true;
    auto& enemyRecorder = enemy.AddComponent<ContactRecorder>();
    GameObject& rider = world.CreateGameObject("Rider");
    // The rider's object is on team B but carries no collider. Its only solid part is the seat, on
    // team A, so a check of the body's own layer would miss it.
    rider.layer = Layers::TeamB;
    rider.transform().SetPosition({0, 1, 0});
    rider.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& seat = world.CreateGameObject("Seat", &rider.transform());
    seat.layer = Layers::TeamA;
    seat.AddComponent<SphereCollider>().radius = 0.3f;
    Run(0.1f);
    // Friendly ball and seat, in the order they were created; the enemy ball is inside the zone as
    // well but is left out.
    ASSERT_EQ(zoneRecorder.triggeredBy.size(), 2u);
    EXPECT_EQ(zoneRecorder.triggeredBy[0], friendly.GetComponent<Collider>());
    EXPECT_EQ(zoneRecorder.triggeredBy[1], seat.GetComponent<Collider>()) << "a body is seen by its parts' layers";
    EXPECT_EQ(enemyRecorder.triggerEnters, 0) << "the other side hears nothing either";

    trigger.triggerLayers = LayerMask::Everything();
    Run(0.1f);
    // Two from before plus the enemy. The friendly ball and the seat have been inside all along
    // and are not reported again.
    EXPECT_EQ(zoneRecorder.triggerEnters, 3) << "a wider set takes effect at the next step";
    EXPECT_EQ(enemyRecorder.triggerEnters, 1);
}

// The rider stays inside the zone throughout, so its boxes overlap the zone's before the layer
// changes. The enter must come from judging a known pair afresh, not from a new overlap.
TEST_F(PhysicsTest, TriggerNoticesABodyOnceItsPartMovesToANoticedLayer) {
    // A moving body (so it is looked at every step) whose only part starts on the other team's layer.
    auto& zoneRecorder = MakeZone(LayerMask::Only(Layers::TeamA));
    GameObject& rider = world.CreateGameObject("Rider");
    rider.transform().SetPosition({0, 1, 0});
    auto& body = rider.AddComponent<Rigidbody>();
    body.isKinematic = true;
    GameObject& seat = world.CreateGameObject("Seat", &rider.transform());
    seat.layer = Layers::TeamB;
    seat.AddComponent<SphereCollider>().radius = 0.3f;
    for (int i = 0; i < 10; ++i) {
        body.MovePosition({0.01f * static_cast<float>(i), 1, 0});
        world.Step(kStep);
    }
    EXPECT_EQ(zoneRecorder.triggerEnters, 0);
    // Only the part's layer changes; the body and its own layer are left as they were.
    seat.layer = Layers::TeamA;
    for (int i = 0; i < 10; ++i) {
        // Goes on from where the first loop ended: x runs from 0 to 0.09 there and from 0.1 to
        // 0.19 here, well inside the zone.
        body.MovePosition({0.1f + 0.01f * static_cast<float>(i), 1, 0});
        world.Step(kStep);
    }
    EXPECT_EQ(zoneRecorder.triggerEnters, 1) << "the body is seen by its part's new layer";
}

// A carrier's parking is for its own plane: other bodies on the plane's layer
// pass through it unreported, the plane itself still arrives.
TEST_F(PhysicsTest, TriggerToldItsBodyNoticesThatBodyAlone) {
    GameObject& pad = MakeBox({0, 1, 0}, {8, 3, 3});
    auto& trigger = *pad.GetComponent<BoxCollider>();
    trigger.isTrigger = true;
    auto& padRecorder = pad.AddComponent<ContactRecorder>();
    GameObject& plane = MakeBall({-2, 1, 0}, 0.5f, Layers::TeamA);
    GameObject& stranger = MakeBall({2, 1, 0}, 0.5f, Layers::TeamA);
    // Kinematic, so that neither body falls out of the zone while it is being watched.
    for (GameObject* body : {&plane, &stranger}) body->GetComponent<Rigidbody>()->isKinematic = true;
    // Both bodies share a layer and lie inside the zone, so only this pointer can tell them apart.
    trigger.triggerBody = plane.GetComponent<Rigidbody>();
    Run(0.1f);
    ASSERT_EQ(padRecorder.triggeredBy.size(), 1u);
    EXPECT_EQ(padRecorder.triggeredBy[0], plane.GetComponent<Collider>());
}

// A gap of a few centimetres is beyond Bullet's contact distance but within the
// broadphase's padding, so the pair stays listed: its old contact must still end,
// and a body hovering that close above the ground must touch nothing.
TEST_F(PhysicsTest, PairsAFewCentimetresApartStopTouchingAndNeverStart) {
    MakeGround();
    GameObject& ball = MakeBall({0, 0.5f, 0});
    GameObject& other = MakeBall({1.0f, 0.5f, 0});
    for (GameObject* body : {&ball, &other}) {
        body->GetComponent<Rigidbody>()->useGravity = false;
        // With every axis frozen the balls move only when the test places them; contact can't push
        // them apart.
        body->GetComponent<Rigidbody>()->constraints = RigidbodyConstraints::FreezeAll;
    }
    auto& recorder = ball.AddComponent<ContactRecorder>();
    PhysicsWorld& physics = world.Module<PhysicsWorld>();
    Run(0.1f);
    // The balls' centres are 1 apart and 0.5 above the ground, so all three surfaces just meet.
    ASSERT_EQ(physics.touchingPairCount(), 3u) << "each ball on the ground, and the two balls";
    ASSERT_EQ(recorder.collisionEnters, 2);

    for (float gap : {0.04f, 0.06f}) {
        SCOPED_TRACE(gap);
        const int enters = recorder.collisionEnters;
        // Raising the ball by the gap and moving the other by the gap both up and aside opens all
        // three contacts by the same amount: with 0.04 the balls' centres are 1.04 apart.
        ball.transform().SetPosition({0, 0.5f + gap, 0});
        other.transform().SetPosition({1.0f + gap, 0.5f + gap, 0});
        Run(0.1f);
        EXPECT_EQ(physics.touchingPairCount(), 0u) << "every contact ended";
        Run(0.3f);
        // Checked over a longer stretch, since a hovering pair is still in the broadphase's list
        // and is looked at again at each step.
        EXPECT_EQ(recorder.collisionEnters, enters) << "nothing starts at this distance";
        ball.transform().SetPosition({0, 0.5f, 0});
        other.transform().SetPosition({1.0f, 0.5f, 0});
        Run(0.1f);
        EXPECT_EQ(physics.touchingPairCount(), 3u) << "back in touch";
        // One new touch with the ground and one with the other ball.
        EXPECT_EQ(recorder.collisionEnters, enters + 2);
    }
}

// The box lies half inside the zone, but neither has a body, so the pair is not reported.
TEST_F(PhysicsTest, StaticCollidersReportNothingToEachOther) {
    GameObject& zone = MakeBox({0, 0, 0}, {2, 2, 2});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& recorder = zone.AddComponent<ContactRecorder>();
    MakeBox({0.5f, 0, 0}, {1, 1, 1});
    Run(0.2f);
    EXPECT_EQ(recorder.triggerEnters, 0);
}

struct RemovalCase {
    const char* name;
    // A plain function pointer, which the captureless lambdas below convert to; the case gets all
    // it needs through its arguments.
    void (*remove)(World& world, GameObject& ground);
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class RemovalTest : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

// However the ground is taken away, four things must follow: the ball falls, rays and overlaps
// find nothing, and no touching pair is left behind.
TEST_P(RemovalTest, RemovedColliderStopsTakingPart) {
    GameObject& ground = MakeGround();
    GameObject& ball = MakeBall({0, 0.5f, 0});
    auto& recorder = ball.AddComponent<ContactRecorder>();
    Run(3.0f);
    ASSERT_EQ(recorder.collisionEnters, 1);
    // Shows that the ray does meet the ground beforehand, so that the miss below means something.
    ASSERT_TRUE(Physics::Raycast(Ray{{5, 5, 0}, {0, -1, 0}}));

    GetParam().remove(world, ground);
    Run(1.0f);
    // In one second the ball falls almost 5 units from 0.5. It has lain still for three seconds,
    // so the removal must also wake it if it has gone to sleep.
    EXPECT_LT(ball.transform().position().y, -2.0f) << "the ball falls through where the ground was";
    EXPECT_FALSE(Physics::Raycast(Ray{{5, 5, 0}, {0, -1, 0}}));
    EXPECT_TRUE(Physics::OverlapSphere({5, 0, 0}, 1.0f).empty());
    // Pairs are counted apart from callbacks; one that outlived its collider would show here.
    EXPECT_EQ(world.Module<PhysicsWorld>().touchingPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RemovalTest,
    ::testing::Values(RemovalCase{"ComponentRemovedAtFrameEnd",
                                  [](World& w, GameObject& g) { w.Destroy(*g.GetComponent<BoxCollider>()); }},
                      RemovalCase{"ObjectRemovedAtFrameEnd", [](World& w, GameObject& g) { w.Destroy(g); }},
                      RemovalCase{"Disabled", [](World&, GameObject& g) { g.GetComponent<BoxCollider>()->SetEnabled(false); }},
                      RemovalCase{"ObjectDeactivated", [](World&, GameObject& g) { g.SetActive(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Balls asleep on crates asleep on the ground: a crate leaving the world wakes
// the ball, which falls; a crate losing only its body keeps its box, now static,
// and its ball stays on it.
TEST_F(PhysicsTest, BallsAsleepOnCratesWakeWhenACrateLeaves) {
    MakeGround();
    GameObject* crates[2];
    GameObject* balls[2];
    for (int i = 0; i < 2; ++i) {
        const float x = 5.0f * static_cast<float>(i);
        // The body before its box, so that the body leaves first and its parts after it.
        crates[i] = &world.CreateGameObject("Crate");
        crates[i]->transform().SetPosition({x, 0.5f, 0});
        crates[i]->AddComponent<Rigidbody>();
        crates[i]->AddComponent<BoxCollider>();
        balls[i] = &MakeBall({x, 1.5f, 0});
    }
    Run(3.0f);
    // All four must sleep, or the test would not show that the removal wakes anything.
    for (GameObject* object : {crates[0], crates[1], balls[0], balls[1]})
        ASSERT_TRUE(object->GetComponent<Rigidbody>()->IsSleeping());
    world.Destroy(*crates[0]);
    // The crate's object and its BoxCollider stay; without a body the box becomes static where it
    // stands, with its top at 1, and the ball stays at 1.5.
    world.Destroy(*crates[1]->GetComponent<Rigidbody>());
    Run(1.0f);
    EXPECT_NEAR(balls[0]->transform().position().y, 0.5f, 0.05f) << "the crate gone, its ball falls";
    EXPECT_NEAR(balls[1]->transform().position().y, 1.5f, 0.05f) << "the crate's box stays";
}

// A box moved by code, and one resized (rebuilt), wake the balls asleep on it;
// a ball asleep on another box stays asleep.
TEST_F(PhysicsTest, BallsAsleepOnABoxMovedOrRebuiltByCodeWakeAndFollowIt) {
    // One box to move, one to resize and one to leave alone. Each is 1 high and centred at 0, so
    // its ball of radius 0.5 rests at 1.0.
    GameObject* boxes[3];
    GameObject* balls[3];
    for (int i = 0; i < 3; ++i) {
        const float x = 5.0f * static_cast<float>(i);
        boxes[i] = &MakeBox({x, 0, 0}, {2, 1, 2});
        balls[i] = &MakeBall({x, 1.0f, 0});
    }
    Run(3.0f);
    for (GameObject* ball : balls) ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    // The top goes from 0.5 to -0.4 + 0.5 = 0.1, so the ball should come to rest at 0.6.
    boxes[0]->transform().SetPosition({0, -0.4f, 0});
    // The centre stays and the height shrinks to 0.2, so the top is again at 0.1, this time
    // through a new shape and not a new pose.
    boxes[1]->GetComponent<BoxCollider>()->size = {2, 0.2f, 2};
    Run(1.0f);
    EXPECT_NEAR(balls[0]->transform().position().y, 0.6f, 0.05f) << "the box moved down, its ball follows";
    EXPECT_NEAR(balls[1]->transform().position().y, 0.6f, 0.05f) << "the box got thinner, its ball follows";
    EXPECT_NEAR(balls[2]->transform().position().y, 1.0f, 0.02f);
    // Waking must reach only what lay on a changed box, not the whole world.
    EXPECT_TRUE(balls[2]->GetComponent<Rigidbody>()->IsSleeping()) << "nothing touched this one";
}

TEST_F(PhysicsTest, ColliderSwitchedOnInsideARestingBodyPushesItOut) {
    MakeGround();
    GameObject& ball = MakeBall({0, 0.5f, 0});
    Run(3.0f);
    ASSERT_TRUE(ball.GetComponent<Rigidbody>()->IsSleeping());
    // The wall's near face is at z = 0.6 - 0.25 = 0.35, while the ball reaches z = 0.5, so they
    // overlap by 0.15 at the moment the wall appears.
    MakeBox({0, 0.25f, 0.6f}, {2, 0.5f, 0.5f});  // a low wall through the ball's side
    Run(1.0f);
    // The ball must be woken and driven clear: beyond -0.15 it no longer overlaps, and it is
    // expected to go a little further.
    EXPECT_LT(ball.transform().position().z, -0.2f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
    MakeGround(Layers::TeamB);
    GameObject& ball = MakeBall({0, 2, 0}, 0.5f, Layers::TeamA);
    auto& recorder = ball.AddComponent<ContactRecorder>();
    Physics::IgnoreLayerCollision(Layers::TeamA, Layers::TeamB);
    // Asked with the layers the other way round: the setting belongs to the pair, whichever layer
    // is named first.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::TeamB, Layers::TeamA));
    Run(1.0f);
    // Falling freely from 2 for a second takes the ball to about -3, so stopping on or in the
    // ground would be noticed.
    EXPECT_LT(ball.transform().position().y, -1.0f);
    EXPECT_EQ(recorder.collisionEnters, 0);
}

// ---- queries --------------------------------------------------------------------------

TEST_F(PhysicsTest, RayWithALayerMaskSkipsOtherLayers) {
    // No step is run in this test: a query must bring the colliders made so far into the physics
    // by itself.
    GameObject& nearBox = MakeBox({0, 0, 5}, {1, 1, 1}, Layers::TeamA);
    GameObject& farBox = MakeBox({0, 0, 10}, {1, 1, 1}, Layers::TeamB);
    Ray ray{{0, 0, 0}, {0, 0, 1}};

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, nearBox.GetComponent<Collider>());
    // The box is 1 deep and centred at 5, so its near face is at 4.5, and the far box's at 9.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.transform, &nearBox.transform());
    EXPECT_EQ(hit.rigidbody, nullptr);

    ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::Infinity, LayerMask::GetMask({"TeamB"})));
    EXPECT_EQ(hit.collider, farBox.GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

    // The ray ends at 9.0, half a unit before the face of the only box its mask lets through.
    EXPECT_FALSE(Physics::Raycast(ray, hit, 9.0f, LayerMask::GetMask({"TeamB"}))) << "too short";
    EXPECT_FALSE(Physics::Raycast(ray, hit, Physics::Infinity, LayerMask::Nothing()));
    // The same start facing backwards, where nothing stands.
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, -1}}));
}

// One body holds colliders on two layers. The ray must test the layer of the collider it meets,
// since either part may be masked out while the other remains.
TEST_F(PhysicsTest, RayMaskIsCheckedPerColliderOfABody) {
    GameObject& unit = world.CreateGameObject("Unit");
    unit.layer = Layers::TeamA;
    unit.transform().SetPosition({0, 0, 5});
    auto& rb = unit.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    unit.AddComponent<BoxCollider>();
    GameObject& shield = world.CreateGameObject("Shield", &unit.transform());
    shield.layer = Layers::Default;
    // Two units in front of the unit, at z = 3 in the world, so the shield is met before the
    // unit's own box at 5.
    shield.transform().SetLocalPosition({0, 0, -2});
    auto& shieldCollider = shield.AddComponent<BoxCollider>();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider, &shieldCollider);
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_EQ(hit.transform, &unit.transform()) << "a body's hit names the body";
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100.0f, LayerMask::Only(Layers::TeamA)));
    // The shield is passed over without blocking, and the ray goes on to the box behind it in the
    // same body, at 4.5.
    EXPECT_EQ(hit.collider, unit.GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // A part switched off between steps is gone for the very next query, and the rest still answer.
    GameObject& plume = world.CreateGameObject("Plume", &unit.transform());
    plume.transform().SetLocalPosition({0, 3, 0});
    plume.AddComponent<SphereCollider>();
    // Puts the plume into the body's shape, so that switching a part off next happens to a body
    // with three parts already in the physics.
    world.Step(kStep);
    unit.GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    // The parts left must still be matched to the right colliders once one is gone from among
    // them; the plume, last of the three, is checked below as well.
    EXPECT_EQ(hit.collider, &shieldCollider);
    // The box was the only part on team A, so with it switched off this mask finds nothing.
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100.0f, LayerMask::Only(Layers::TeamA)));
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 3, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider, plume.GetComponent<Collider>());
}

// The trigger stands before the wall, so which of the two is named shows whether the trigger was
// counted.
TEST_F(PhysicsTest, RaysHitTriggersUnlessAskedNotTo) {
    GameObject& zone = MakeBox({0, 0, 3}, {1, 1, 1});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    GameObject& wall = MakeBox({0, 0, 6}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.transform, &zone.transform());
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100.0f, LayerMask::Everything(),
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.transform, &wall.transform());
}

TEST_F(PhysicsTest, QueriesSeeCollidersMovedOrAddedByCode) {
    GameObject& box = MakeBox({0, 0, 5}, {1, 1, 1});
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    EXPECT_TRUE(Physics::Raycast(ray)) << "a collider added this frame is seen at once";
    world.Step(kStep);
    box.transform().SetPosition({10, 0, 5});
    world.Step(kStep);
    // The old place must be empty as well as the new one filled; a box found in both would mean a
    // stale copy.
    EXPECT_FALSE(Physics::Raycast(ray));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{10, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.transform, &box.transform());
}

// A static collider left alone for many steps is no longer looked at in full
// at each step: every kind of change must still reach the physics.
struct StillStaticCase {
    const char* name;
    // Gets the holder as well as the box, since a change to a parent moves the box without
    // touching it.
    void (*change)(World& world, GameObject& holder, GameObject& box);
    bool rayHits;  // a ray along +z from the origin, triggers ignored, on TeamA only
};

class StillStaticTest : public PhysicsTest, public ::testing::WithParamInterface<StillStaticCase> {};

// One step after the change must be enough for the ray to see it. The ray ignores triggers and
// looks at team A only, so becoming a trigger or changing layer turns the hit into a miss just as
// moving away does.
TEST_P(StillStaticTest, ChangesAfterManyQuietStepsStillApply) {
    GameObject& holder = world.CreateGameObject("Holder");
    GameObject& box = MakeBox({0, 0, 5}, {1, 1, 1}, Layers::TeamA);
    box.transform().SetParent(&holder.transform());
    // Twenty-five steps without a change, enough for the box to be passed over.
    Run(0.5f);
    GetParam().change(world, holder, box);
    world.Step(kStep);
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(Physics::Raycast(ray, 100.0f, LayerMask::GetMask({"TeamA"}), QueryTriggerInteraction::Ignore),
              GetParam().rayHits);
}

// Only the first case leaves the box in the ray's way. The mirrored parent turns the box's z of 5
// into -5, behind the ray's start.
INSTANTIATE_TEST_SUITE_P(
    Physics, StillStaticTest,
    ::testing::Values(
        StillStaticCase{"unchanged", [](World&, GameObject&, GameObject&) {}, true},
        StillStaticCase{"parent_moved",
                        [](World&, GameObject& holder, GameObject&) { holder.transform().SetPosition({10, 0, 0}); },
                        false},
        StillStaticCase{"parent_mirrored",
                        [](World&, GameObject& holder, GameObject&) { holder.transform().SetLocalScale({1, 1, -1}); },
                        false},
        StillStaticCase{"reparented_away",
                        [](World& world, GameObject&, GameObject& box) {
                            GameObject& away = world.CreateGameObject("Away");
                            away.transform().SetPosition({0, 50, 0});
                            // With false the box keeps its local place under the new parent, so it
                            // lands at (0, 50, 5), far above the ray.
                            box.transform().SetParent(&away.transform(), false);
                        },
                        false},
        StillStaticCase{"resized",
                        [](World&, GameObject&, GameObject& box) {
                            // Moves the shape 20 aside while the transform stays where it was, so
                            // watching poses alone would miss it.
                            box.GetComponent<BoxCollider>()->center = {20, 0, 0};
                        },
                        false},
        StillStaticCase{"made_a_trigger",
                        [](World&, GameObject&, GameObject& box) { box.GetComponent<BoxCollider>()->isTrigger = true; },
                        false},
        StillStaticCase{"moved_to_another_layer",
                        [](World&, GameObject&, GameObject& box) { box.layer = Layers::TeamB; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same for a waiting body and its parts: a kinematic body holding a box,
// left alone for many steps, then changed. A ray straight down at x = 0 and the
// body's height afterwards show what the physics holds.
struct StillBodyCase {
    const char* name;
    void (*change)(GameObject& body, GameObject& part);
    bool rayHitsThePart;
    float heightAfter;  // of the body, after a second and a half
};

class StillBodyTest : public PhysicsTest, public ::testing::WithParamInterface<StillBodyCase> {};

// The ray shows where the part is and what layer it is on; the height shows whether the body is
// simulated and what it lands on. The ground is on another layer than the ray's mask, so it can't
// stand in for the part.
TEST_P(StillBodyTest, ChangesAfterManyQuietStepsStillApply) {
    MakeGround();
    GameObject& body = world.CreateGameObject("Body");
    body.layer = Layers::TeamA;
    body.transform().SetPosition({0, 3, 0});
    body.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& part = world.CreateGameObject("Part");
    part.layer = Layers::TeamA;
    // Placed at the body's own origin, so the ray down at x = 0 meets the part while body and part
    // stay there.
    part.transform().SetParent(&body.transform(), false);
    part.AddComponent<BoxCollider>();
    Run(0.5f);
    GetParam().change(body, part);
    // Long enough to fall from 3 and settle: the 2.5 units down take about 0.7 seconds.
    Run(1.5f);
    RaycastHit hit;
    const bool hitPart = Physics::Raycast(Ray{{0, 10, 0}, {0, -1, 0}}, hit, 100.0f, LayerMask::GetMask({"TeamA"})) &&
                         hit.collider == part.GetComponent<Collider>();
    EXPECT_EQ(hitPart, GetParam().rayHitsThePart);
    EXPECT_NEAR(body.transform().position().y, GetParam().heightAfter, 0.05f);
}

// Kinematic bodies keep their height of 3. Made dynamic, the body comes to rest on its part's unit
// box at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Physics, StillBodyTest,
    ::testing::Values(
        StillBodyCase{"unchanged", [](GameObject&, GameObject&) {}, true, 3},
        StillBodyCase{"made_dynamic", [](GameObject& body, GameObject&) { body.GetComponent<Rigidbody>()->isKinematic = false; },
                      true, 0.5f},
        StillBodyCase{"part_moved_within_the_body",
                      [](GameObject&, GameObject& part) { part.transform().SetLocalPosition({10, 0, 0}); }, false, 3},
        StillBodyCase{"part_resized",
                      [](GameObject&, GameObject& part) { part.GetComponent<BoxCollider>()->center = {10, 0, 0}; }, false, 3},
        StillBodyCase{"part_moved_to_another_layer", [](GameObject&, GameObject& part) { part.layer = Layers::TeamB; },
                      false, 3},
        StillBodyCase{"part_switched_off",
                      [](GameObject&, GameObject& part) { part.GetComponent<BoxCollider>()->SetEnabled(false); }, false, 3},
        StillBodyCase{"body_moved_by_code",
                      [](GameObject& body, GameObject&) { body.transform().SetPosition({10, 3, 0}); }, false, 3},
        StillBodyCase{"body_moved_by_request",
                      [](GameObject& body, GameObject&) { body.GetComponent<Rigidbody>()->MovePosition({10, 3, 0}); },
                      false, 3},
        StillBodyCase{"second_part_added_below",
                      [](GameObject& body, GameObject&) {
                          // The leg hangs 1 below the body and its box reaches 0.5 further, so the
                          // body stands at 1.5. The part is still under the ray, and the leg is
                          // not on the ray's layer.
                          body.GetComponent<Rigidbody>()->isKinematic = false;
                          GameObject& leg = body.world()->CreateGameObject("Leg");
                          leg.transform().SetParent(&body.transform(), false);
                          leg.transform().SetLocalPosition({0, -1, 0});
                          leg.AddComponent<BoxCollider>();
                      },
                      true, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// Every setting the sync hands to Bullet, written through the data-file path
// on a collider or body the sync passes over, has it looked at again.
TEST_F(PhysicsTest, EverySettingWrittenOnAParkedComponentIsLookedAtAgain) {
    struct Case {
        const char* component;
        const char* field;
        Json value;
    };
    // Each row names a component, one of its fields and a value to write; a new setting that is
    // handed to Bullet belongs here too.
    const Case cases[] = {
        {"Rigidbody", "mass", 2.5},           {"Rigidbody", "drag", 0.5},
        {"Rigidbody", "angularDrag", 1.0},    {"Rigidbody", "useGravity", false},
        {"Rigidbody", "isKinematic", false},  {"Rigidbody", "constraints", "FreezeRotation"},
        {"BoxCollider", "isTrigger", true},   {"BoxCollider", "center", Json::array({0, 1, 0})},
        {"BoxCollider", "size", Json::array({2, 2, 2})},
        {"CapsuleCollider", "center", Json::array({0, 1, 0})},
        {"CapsuleCollider", "radius", 0.25},  {"CapsuleCollider", "height", 3.0},
        {"CapsuleCollider", "direction", 2},  {"SphereCollider", "center", Json::array({0, 1, 0})},
        {"SphereCollider", "radius", 0.25},   {"WheelCollider", "center", Json::array({0, 1, 0})},
        {"WheelCollider", "radius", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.field);
        // A world for each row, so the parked count speaks of this row's two components alone.
        World still;
        GameObject& unit = still.CreateGameObject("Unit");
        unit.AddComponent<Rigidbody>().isKinematic = true;
        GameObject& part = still.CreateGameObject("Part");
        part.transform().SetParent(&unit.transform(), false);
        // A Rigidbody row writes to the body made above; a collider row adds the named collider to
        // the part by its type name.
        Component* changed = std::string_view(c.component) == "Rigidbody" ? unit.GetComponent<Rigidbody>()
                                                                          : part.AddComponent(c.component);
        ASSERT_NE(changed, nullptr);
        // Rigidbody rows have added no collider so far; a box gives them the same two components
        // as the others.
        if (!part.GetComponent<Collider>()) part.AddComponent<BoxCollider>();
        for (int i = 0; i < 10; ++i) still.Step(kStep);
        PhysicsWorld& physics = still.Module<PhysicsWorld>();
        ASSERT_EQ(physics.parkedCount(), 2u) << "a waiting body and its part";
        LoadContext ctx;
        // Writes the value as loading a data file would, through the field's own reader and not by
        // assignment in code.
        changed->type().FindField(c.field)->read(changed, c.value, ctx);
        // No step has run since the write: the count must drop at once, and only for the component
        // written to, while the other stays parked.
        EXPECT_EQ(physics.parkedCount(), 1u);
    }
    // The layer of an object speaks for its components.
    World still;
    GameObject& crate = still.CreateGameObject("Crate");
    crate.AddComponent<BoxCollider>();
    for (int i = 0; i < 10; ++i) still.Step(kStep);
    ASSERT_EQ(still.Module<PhysicsWorld>().parkedCount(), 1u);
    crate.layer = Layers::TeamB;
    // The layer is a member of the object, not of the collider, so writing it must reach the
    // components the object holds.
    EXPECT_EQ(still.Module<PhysicsWorld>().parkedCount(), 0u);
}

// A collider on its body's own object is passed over while the body moves; every
// change that could alter its shape still has it looked at again.
struct MovingBodyCase {
    const char* name;
    void (*change)(GameObject& unit, GameObject& holder, GameObject& other);
    float topAfter;  // where a ray straight down meets the unit, or below zero for no hit
};

class MovingBodyTest : public PhysicsTest, public ::testing::WithParamInterface<MovingBodyCase> {};

// The collider and the body share one object here, and the body is moved at each step, so changes
// of shape must be told apart from the body's own motion.
TEST_P(MovingBodyTest, ChangesToAPartOnTheBodysObjectApplyWhileItMoves) {
    GameObject& holder = world.CreateGameObject("Holder");
    GameObject& other = world.CreateGameObject("Other");
    GameObject& unit = world.CreateGameObject("Unit");
    unit.transform().SetParent(&holder.transform(), false);
    unit.transform().SetPosition({0, 3, 0});
    unit.AddComponent<BoxCollider>();
    auto& body = unit.AddComponent<Rigidbody>();
    body.isKinematic = true;
    int frame = 0;
    // The frame number runs on between the two marches, so the path has no jump where the change
    // is made.
    const auto march = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i, ++frame) {
            body.MovePosition({0.001f * static_cast<float>(frame), 3, 0});
            world.Step(kStep);
        }
    };
    march(0.5f);
    GetParam().change(unit, holder, other);
    march(0.5f);
    RaycastHit hit;
    // The number has already gone up after the last step, so the body stands where the frame
    // before put it: after 50 steps, at x = 0.049.
    const Vector3 above{0.001f * static_cast<float>(frame - 1), 10, 0};
    const bool hits = Physics::Raycast(Ray{above, {0, -1, 0}}, hit, 100.0f, LayerMask::Everything(),
                                       QueryTriggerInteraction::Ignore);
    // For cases that leave no solid collider behind, a ray that ignores triggers must find
    // nothing.
    if (GetParam().topAfter < 0) {
        EXPECT_FALSE(hits);
    } else {
        ASSERT_TRUE(hits);
        EXPECT_NEAR(hit.point.y, GetParam().topAfter, 0.01f);
    }
}

// The unit box at height 3 has its top at 3.5. A size or scale of 3 along y makes half the height
// 1.5 and the top 4.5, whether it comes from the collider, the object or a parent.
INSTANTIATE_TEST_SUITE_P(
    Physics, MovingBodyTest,
    ::testing::Values(
        MovingBodyCase{"unchanged", [](GameObject&, GameObject&, GameObject&) {}, 3.5f},
        MovingBodyCase{"resized",
                       [](GameObject& unit, GameObject&, GameObject&) {
                           unit.GetComponent<BoxCollider>()->size = {1, 3, 1};
                       },
                       4.5f},
        MovingBodyCase{"made_a_trigger",
                       [](GameObject& unit, GameObject&, GameObject&) { unit.GetComponent<BoxCollider>()->isTrigger = true; },
                       -1},
        MovingBodyCase{"scaled",
                       [](GameObject& unit, GameObject&, GameObject&) { unit.transform().SetLocalScale({1, 3, 1}); },
                       4.5f},
        MovingBodyCase{"parent_scaled",
                       [](GameObject&, GameObject& holder, GameObject&) { holder.transform().SetLocalScale({1, 3, 1}); },
                       4.5f},
        MovingBodyCase{"moved_under_a_scaled_parent",
                       [](GameObject& unit, GameObject&, GameObject& other) {
                           other.transform().SetLocalScale({1, 3, 1});
                           // Keeps the local pose, so the unit takes on the new parent's scale;
                           // the next move request puts it back at a height of 3 in the world.
                           unit.transform().SetParent(&other.transform(), false);
                       },
                       4.5f},
        MovingBodyCase{"switched_off",
                       [](GameObject& unit, GameObject&, GameObject&) { unit.GetComponent<BoxCollider>()->SetEnabled(false); },
                       -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The box starts as a static collider of its own. Adding a body to the object above it must turn
// it into a part of that body, though nothing on the box itself has changed.
TEST_F(PhysicsTest, StillStaticColliderTakenOverByABodyAddedAbove) {
    GameObject& holder = world.CreateGameObject("Holder");
    GameObject& box = MakeBox({0, 3, 0}, {1, 1, 1});
    box.transform().SetParent(&holder.transform());
    MakeGround();
    Run(0.5f);
    holder.AddComponent<Rigidbody>();
    Run(1.5f);
    // Had the box stayed static it would still be at 3; instead it carries its parent's new body
    // down until its lower face meets the ground.
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f) << "the box fell with its new body onto the ground";
}

TEST_F(PhysicsTest, OverlapQueryReturnsOneEntryPerColliderInRange) {
    // A body of two colliders in range, a static box in range, one too far, one on a masked layer.
    GameObject& unit = world.CreateGameObject("Unit");
    unit.layer = Layers::TeamB;
    unit.transform().SetPosition({1, 0, 0});
    unit.AddComponent<Rigidbody>().isKinematic = true;
    // The body's object holds two colliders, so a query that answered per body would return one
    // entry too few.
    auto& unitBox = unit.AddComponent<BoxCollider>();
    auto& unitCapsule = unit.AddComponent<CapsuleCollider>();
    // Its near face is at -1.2 + 0.5 = -0.7, within the radius of 1 though the centre is not.
    GameObject& crate = MakeBox({-1.2f, 0, 0}, {1, 1, 1}, Layers::TeamB);
    MakeBox({5, 0, 0}, {1, 1, 1}, Layers::TeamB);
    MakeBox({0, 0, 1}, {1, 1, 1}, Layers::TeamA);

    auto found = Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::GetMask({"TeamB"}));
    std::vector<Collider*> expected{&unitBox, &unitCapsule, crate.GetComponent<Collider>()};
    // The lists are compared in order: the result must not depend on how the broadphase happens to
    // hold the objects.
    EXPECT_EQ(found, expected) << "creation order, each collider once";

    // The box on team A joins in once the mask is left out: two colliders of the unit, the crate
    // and that box.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f).size(), 4u);
    EXPECT_TRUE(Physics::OverlapSphere({0, 10, 0}, 1.0f).empty());
    // A negative radius gives an empty answer and is not an error.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1.0f).empty());
}

TEST_F(PhysicsTest, BoundsFollowTheColliderInTheWorld) {
    GameObject& box = MakeBox({1, 2, 3}, {2, 4, 6});
    box.GetComponent<BoxCollider>()->center = {0, 1, 0};
    box.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Bounds bounds = box.GetComponent<Collider>()->bounds();
    // The object's height of 2 plus the collider's offset of 1; a turn about y leaves that offset
    // alone.
    EXPECT_NEAR(bounds.center.y, 3.0f, 1e-4f);
    // Extents are half sizes: the depth of 6 lies along x after the quarter turn and gives 3, and
    // the width of 2 gives 1 along z.
    EXPECT_NEAR(bounds.extents.x, 3.0f, 1e-4f) << "the long side turned onto x";
    EXPECT_NEAR(bounds.extents.z, 1.0f, 1e-4f);
}

// ---- centre of mass, copies, data files -------------------------------------------------

TEST_F(PhysicsTest, CentreOfMassFollowsTheCollidersUntilSet) {
    GameObject& car = world.CreateGameObject("Car");
    car.transform().SetPosition({0, 5, 0});
    auto& rb = car.AddComponent<Rigidbody>();
    rb.useGravity = false;
    car.AddComponent<BoxCollider>().center = {0, 1, 0};
    world.Step(kStep);
    // The body's only collider sits 1 above its origin, so until code sets another the centre of
    // mass is there too.
    EXPECT_NEAR(rb.centerOfMass().y, 1.0f, 1e-4f);

    // Once set, the value must outlast the next step, which could otherwise work it out from the
    // colliders again.
    rb.SetCenterOfMass({0, -0.5f, 0});
    world.Step(kStep);
    EXPECT_EQ(rb.centerOfMass(), Vector3(0, -0.5f, 0));
    EXPECT_NEAR(car.transform().position().y, 5.0f, 1e-4f) << "moving the centre of mass moves nothing";
    // In the world it is the car's height of 5 less 0.5.
    EXPECT_NEAR(rb.worldCenterOfMass().y, 4.5f, 1e-4f);
}

TEST_F(PhysicsTest, CloneCopiesSettingsAndSimulatesOnItsOwn) {
    GameObject& original = MakeBall({0, 5, 0});
    auto& rb = *original.GetComponent<Rigidbody>();
    rb.mass = 3;
    rb.useGravity = false;
    rb.constraints = RigidbodyConstraints::FreezeRotation;
    original.GetComponent<SphereCollider>()->radius = 0.25f;
    // The source has been through a step before it is copied, so it already has its state in the
    // physics, which the copy must not share.
    world.Step(kStep);

    GameObject& copy = world.Instantiate(original, {5, 5, 0}, Quaternion::identity());
    auto& copyBody = *copy.GetComponent<Rigidbody>();
    EXPECT_EQ(copyBody.mass, 3);
    EXPECT_FALSE(copyBody.useGravity);
    EXPECT_EQ(copyBody.constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(copy.GetComponent<SphereCollider>()->radius, 0.25f);

    copyBody.SetVelocity({0, 0, 1});
    Run(1.0f);
    EXPECT_NEAR(copy.transform().position().z, 1.0f, 0.02f);
    // Compared exactly: the copy's speed must leave the source untouched.
    EXPECT_EQ(original.transform().position(), Vector3(0, 5, 0));
    // Each has a body of its own in the physics.
    EXPECT_EQ(world.Module<PhysicsWorld>().bodyCount(), 2u);
}

// Reads each form into a value, writes it out and reads it again; the second reading must agree
// with the first, whatever form the writer chose.
TEST(RigidbodyConstraintsData, ReadsNamesListsAndNumbersAndWritesThemBack) {
    struct Case {
        Json input;
        RigidbodyConstraints expected;
    };
    // A single name, a list of names and a plain number are all accepted; 116 must read as the
    // same set as the list above it.
    const Case cases[] = {
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {Json::array({"FreezePositionY", "FreezeRotation"}),
         RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation},
        {116, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation},
        {"None", RigidbodyConstraints::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.dump());
        LoadContext ctx;
        RigidbodyConstraints value{};
        ValueTraits<RigidbodyConstraints>::Read(value, c.input, ctx);
        EXPECT_EQ(value, c.expected);
        RigidbodyConstraints again{};
        ValueTraits<RigidbodyConstraints>::Read(again, ValueTraits<RigidbodyConstraints>::Write(value), ctx);
        EXPECT_EQ(again, value);
    }
    // An unknown name, a number that is not accepted, a truth value and a list holding a number
    // must each throw and not be read as some partial set.
    for (const Json& bad : {Json("FreezeEverything"), Json(1), Json(true), Json::array({3})}) {
        LoadContext ctx;
        RigidbodyConstraints value{};
        EXPECT_THROW(ValueTraits<RigidbodyConstraints>::Read(value, bad, ctx), DataError) << bad.dump();
    }
}

TEST_F(PhysicsTest, SettingsLoadByNameFromData) {
    GameObject& object = world.CreateGameObject("Loaded");
    // Taken out of its owning pointer and never attached to an object, so the test must delete it
    // itself. Reading fields must work on such a bare component, without a world.
    Component* body = ComponentRegistry::Create("Rigidbody").release();
    ASSERT_NE(body, nullptr);
    LoadContext ctx;
    ReadFields(body->type(), body,
               Json{{"isKinematic", true}, {"useGravity", false}, {"mass", 4.0}, {"constraints", "FreezeAll"}}, ctx);
    auto& rb = *static_cast<Rigidbody*>(body);
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_FALSE(rb.useGravity);
    EXPECT_EQ(rb.mass, 4.0f);
    EXPECT_EQ(rb.constraints, RigidbodyConstraints::FreezeAll);
    delete body;

    // Asks for the types by the names that data files use, so a type that is not registered shows
    // up here.
    for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider", "WheelCollider", "ConstantForce"})
        EXPECT_NE(ComponentRegistry::Find(type), nullptr) << type;
    auto box = ComponentRegistry::Create("BoxCollider");
    // Lists of three numbers fill the vector fields.
    ReadFields(box->type(), box.get(), Json{{"isTrigger", true}, {"center", {0, 1, 0}}, {"size", {2, 3, 4}}}, ctx);
    EXPECT_TRUE(static_cast<BoxCollider&>(*box).isTrigger);
    EXPECT_EQ(static_cast<BoxCollider&>(*box).size, Vector3(2, 3, 4));
    (void)object;
}

// ---- determinism, wheels ---------------------------------------------------------------

TEST(PhysicsDeterminism, SameSceneSameStepsSameResultBitForBit) {
    // Each call builds a World of its own from nothing, so anything carried over from the first
    // run would make the second differ.
    auto simulate = [] {
        World world;
        GameObject& ground = world.CreateGameObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {40, 1, 40};
        std::vector<Transform*> bodies;
        for (int i = 0; i < 20; ++i) {
            GameObject& body = world.CreateGameObject("Body");
            // Division of whole numbers sets the row: body 19 starts at x = 4 * 0.7 = 2.8, y = 1 +
            // 19 * 0.9 = 18.1 and z = 3 * 0.3 = 0.9.
            body.transform().SetPosition({static_cast<float>(i % 5) * 0.7f, 1.0f + i * 0.9f, static_cast<float>(i / 5) * 0.3f});
            body.AddComponent<CapsuleCollider>().radius = 0.3f;
            body.AddComponent<Rigidbody>();
            bodies.push_back(&body.transform());
        }
        for (int i = 0; i < 150; ++i) world.Step(kStep);
        std::vector<Vector3> poses;
        for (Transform* t : bodies) poses.push_back(t->position());
        return poses;
    };
    auto first = simulate();
    auto second = simulate();
    EXPECT_EQ(first, second);
    // That is the last body's starting place; two runs in which nothing moved would agree as well.
    EXPECT_NE(first[19], Vector3(2.8f, 18.1f, 0.9f)) << "the bodies did move";
}

// The step shares its bodies' loops among the worker pool's threads. A crowd cut
// into several chunks, its bodies piling up, pushed, placed, turned and reset by
// code, must step as it does on one thread: every pose, speed and contact.
TEST(PhysicsDeterminism, CrowdStepsTheSameOnFourThreadsAsOnOne) {
    struct Outcome {
        std::vector<Vector3> positions, velocities;
        std::vector<Quaternion> rotations;
        std::vector<int> collisionEnters;
        std::vector<size_t> touchingPairs;  // after every step
    };
    auto simulate = [](int threads) {
        // Set before the World is made, so that the whole run uses the same number of threads.
        WorkerPool::SetSharedThreads(threads);
        Outcome outcome;
        World world;
        GameObject& ground = world.CreateGameObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {60, 1, 60};
        // Five layers of 12 by 12 bodies.
        constexpr int kBodies = 720;
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < kBodies; ++i) {
            GameObject& object = world.CreateGameObject("Body");
            const int column = i % 144;
            // A spacing of 0.8 centred on the origin, from -4.4 to 4.4 along both axes; each layer
            // starts 1.1 above the one below.
            object.transform().SetPosition({static_cast<float>(column % 12) * 0.8f - 4.4f, 0.6f + static_cast<float>(i / 144) * 1.1f,
                                            static_cast<float>(column / 12) * 0.8f - 4.4f});
            object.AddComponent<CapsuleCollider>().radius = 0.3f;
            object.AddComponent<ContactRecorder>();
            Rigidbody& body = object.AddComponent<Rigidbody>();
            // Bodies 0, 97, 194 and so on up to 679, eight in all, plough through the crowd.
            body.isKinematic = i % 97 == 0;
            bodies.push_back(&body);
        }
        for (int step = 0; step < 300; ++step) {
            for (int i = 0; i < kBodies; ++i) {
                Rigidbody& body = *bodies[static_cast<size_t>(i)];
                // Taken from step and body number, so pushes and turns differ between bodies yet
                // are the same in both runs.
                const float phase = static_cast<float>(step + i);
                // 0.02 a step is 1 unit per second; over 300 steps such a body asks for 6 units in
                // all.
                if (body.isKinematic) body.MovePosition(body.transform().position() + Vector3{0.02f, 0, 0});
                else if (i % 7 == 0) body.AddForce({std::sin(phase * 0.1f) * 30, 0, std::cos(phase * 0.1f) * 30});
                if (i % 11 == 0) body.transform().SetRotation(Quaternion::AngleAxis(phase, Vector3::up()));
            }
            // Settings and layers written now and then send bodies out of Bullet's world and back.
            if (step % 50 == 25)
                for (int i = step % 13; i < kBodies; i += 61) {
                    // At step 25 this starts from body 12, as 25 % 13 is 12, and gives a mass of 1
                    // + 25 % 3 = 2. Other steps start from other bodies.
                    bodies[static_cast<size_t>(i)]->mass = 1.0f + static_cast<float>(step % 3);
                    bodies[static_cast<size_t>(i)]->gameObject().layer = step % 100 == 25 ? 1 : 0;
                }
            world.Step(kStep);
            // Kept for each step, so a difference in contacts shows even if the poses happen to
            // agree at the end.
            outcome.touchingPairs.push_back(PhysicsWorld::Current()->touchingPairCount());
        }
        for (Rigidbody* body : bodies) {
            outcome.positions.push_back(body->transform().position());
            outcome.rotations.push_back(body->transform().rotation());
            outcome.velocities.push_back(body->velocity());
            outcome.collisionEnters.push_back(body->GetComponent<ContactRecorder>()->collisionEnters);
        }
        return outcome;
    };
    const Outcome one = simulate(1);
    const Outcome four = simulate(4);
    // The count is shared by the whole process and this test has no fixture to put it back, so it
    // is done here, before the checks.
    WorkerPool::SetSharedThreads(WorkerPool::DefaultThreads());
    // Where the two first part (the end when they never do).
    const auto agreeUpTo = [](const auto& a, const auto& b) {
        // Gives the place of the first difference, or the length when there is none, so a failure
        // names a step or a body instead of printing hundreds of values.
        return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    };
    EXPECT_EQ(agreeUpTo(one.touchingPairs, four.touchingPairs), one.touchingPairs.size()) << "steps alike";
    EXPECT_EQ(agreeUpTo(one.positions, four.positions), one.positions.size()) << "bodies alike";
    EXPECT_EQ(agreeUpTo(one.rotations, four.rotations), one.rotations.size()) << "bodies alike";
    EXPECT_EQ(agreeUpTo(one.velocities, four.velocities), one.velocities.size()) << "bodies alike";
    EXPECT_EQ(agreeUpTo(one.collisionEnters, four.collisionEnters), one.collisionEnters.size()) << "bodies alike";
    // More touching pairs than bodies at some step; without such crowding, one thread and four
    // would agree too easily.
    EXPECT_GT(*std::max_element(one.touchingPairs.begin(), one.touchingPairs.end()), 720u) << "the crowd did pile up";
}

// One car goes through four stages in turn: settling on its springs, driving straight, braking,
// and driving with the front wheels turned.
TEST_F(PhysicsTest, CarOnWheelsRestsOnItsSuspensionAndDrivesForward) {
    MakeGround();
    GameObject& car = world.CreateGameObject("Car");
    car.transform().SetPosition({0, 1.0f, 0});
    auto& rb = car.AddComponent<Rigidbody>();
    rb.mass = 1000;
    car.AddComponent<BoxCollider>().size = {2, 0.5f, 4};
    std::vector<WheelCollider*> wheels;
    // The two front wheels, at positive z, come first; the steering below counts on that order.
    for (Vector3 at : {Vector3{-1, -0.3f, 1.5f}, Vector3{1, -0.3f, 1.5f}, Vector3{-1, -0.3f, -1.5f}, Vector3{1, -0.3f, -1.5f}}) {
        GameObject& wheelObject = world.CreateGameObject("Wheel", &car.transform());
        wheelObject.transform().SetLocalPosition(at);
        auto& wheel = wheelObject.AddComponent<WheelCollider>();
        wheel.radius = 0.4f;
        wheel.suspensionDistance = 0.3f;
        wheels.push_back(&wheel);
    }
    Run(3.0f);
    for (WheelCollider* wheel : wheels) EXPECT_TRUE(wheel->isGrounded());
    // The start height of 1.0 is the sum of the mount's 0.3, the suspension's 0.3 and the radius
    // of 0.4. The weight presses the springs together from there, so the car must rest lower, but
    // not on its box.
    float restHeight = car.transform().position().y;
    EXPECT_GT(restHeight, 0.5f) << "the body floats on its wheels, clear of the ground";
    EXPECT_LT(restHeight, 1.0f);
    EXPECT_NEAR(car.transform().position().z, 0.0f, 0.05f);

    // All four wheels drive alike, so the car should gain z without drifting along x.
    for (WheelCollider* wheel : wheels) wheel->motorTorque = 800;
    Run(2.0f);
    EXPECT_GT(car.transform().position().z, 1.0f) << "the motor drives along the car's forward";
    EXPECT_NEAR(car.transform().position().x, 0.0f, 0.2f);

    for (WheelCollider* wheel : wheels) {
        // The motor must be let go as well, or it would keep working against the brakes.
        wheel->motorTorque = 0;
        wheel->brakeTorque = 5000;
    }
    Run(3.0f);
    EXPECT_LT(rb.velocity().magnitude(), 0.1f) << "the brakes stop it";

    for (WheelCollider* wheel : wheels) {
        wheel->brakeTorque = 0;
        wheel->motorTorque = 200;
    }
    // Only the front pair turns; the rear wheels follow.
    wheels[0]->steerAngle = wheels[1]->steerAngle = 25;
    // Back to the middle of the ground by code.
    car.transform().SetPositionAndRotation({0, 1.0f, 0}, Quaternion::identity());
    // Placing the car does not take away its speed, so it is cleared before the turn is measured.
    rb.SetVelocity(Vector3::zero());
    float startX = car.transform().position().x;
    Run(2.0f);
    EXPECT_GT(car.transform().position().x - startX, 0.5f) << "a positive steer angle turns right";
    // The heading must have turned clearly to the right, but by less than a quarter turn, so a car
    // spinning on the spot fails.
    EXPECT_GT(car.transform().eulerAngles().y, 10.0f);
    EXPECT_LT(car.transform().eulerAngles().y, 90.0f);
}

}  // namespace

// Neither behaviour lists a field here: their counters are only for the tests to read.
SKIRMISH_FIELDS(ContactRecorder)
SKIRMISH_FIELDS(OneShotTrigger)
