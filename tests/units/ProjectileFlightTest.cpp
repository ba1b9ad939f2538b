// The three flight laws of NPCProjectileBullet: straight steps per frame,
// guided turning and speed-up, the ballistic 45-degree throw.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ObjectPool.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCProjectileBullet.h"

using namespace skirmish;

namespace {

// A projectile is spawned from a pool, given its target by hand and then stepped frame by frame,
// and its position, speed or direction is compared with values worked out in the test.
// MakeTemplate builds the settings, MakeTarget the goal, and Launch joins the two. The target is
// set only after the spawn, so it must be in place before the first step. Templates stay in
// `templates`, outside the world, for as long as the test lasts.
class ProjectileFlight : public ::testing::Test {
protected:
    World world;
    ObjectForest templates;

    ObjectPool& pool() { return world.Module<PoolManager>().Pool("Projectiles"); }

    // A projectile template with the given bullet settings (and a weightless
    // body without gravity when `withBody`).
    GameObject& MakeTemplate(const Json& bulletSettings, bool withBody = false) {
        // The settings arrive as const, so the type name is added to a copy.
        Json bullet = bulletSettings;
        bullet["type"] = "NPCProjectileBullet";
        Json components = Json::array();
        if (withBody) components.push_back({{"type", "Rigidbody"}, {"useGravity", false}});
        components.push_back(bullet);
        ObjectForest made = SceneLoader::ParseObjects(Json::array({{{"name", "Shot"}, {"components", components}}}),
                                                      "test");
        GameObject& root = *made.roots.front();
        // Objects are appended, not assigned, so one test can hold several templates. Moving the
        // owners does not move the objects, so `root` stays valid.
        for (auto& object : made.objects) templates.objects.push_back(std::move(object));
        return root;
    }

    GameObject& MakeTarget(Vector3 position) {
        GameObject& target = world.CreateGameObject("Target");
        target.transform().SetPosition(position);
        target.AddComponent<BoxCollider>();
        return target;
    }

    // Both the object and its collider are handed over, because the flight laws react differently
    // to losing one or the other.
    NPCProjectileBullet& Launch(GameObject& shotTemplate, Vector3 from, Quaternion facing, GameObject& target) {
        Transform& shot = pool().Spawn(shotTemplate, from, facing);
        auto* bullet = shot.gameObject().GetComponent<NPCProjectileBullet>();
        bullet->targetObject = &target;
        bullet->targetCollider = target.GetComponent<Collider>();
        return *bullet;
    }

    // Reads the field by its registered name through the type information, so renaming it breaks
    // the tests at run time and not at compile time.
    static float CurrentSpeed(const NPCProjectileBullet& bullet) {
        return bullet.type().FindField("currentSpeed")->write(&bullet).get<float>();
    }
    // The direction is written as an array of three numbers in the order x, y, z.
    static Vector3 Dir(const NPCProjectileBullet& bullet) {
        Json d = bullet.type().FindField("dir")->write(&bullet);
        return {d[0].get<float>(), d[1].get<float>(), d[2].get<float>()};
    }
};

// One frame rate and the distance covered in one second at half a unit per frame.
struct StraightCase {
    float framesPerSecond;
    float expectedUnitsPerSecond;
};

class StraightFlightRate : public ProjectileFlight, public ::testing::WithParamInterface<StraightCase> {};

// The step does not depend on the frame time, so the distance per second grows with the frame
// rate: 30 frames give 15 units and 60 give 30. The target is 200 units off, so it is not reached
// within the second.
TEST_P(StraightFlightRate, StepsHalfAUnitPerFrameWhateverTheFrameRate) {
    GameObject& target = MakeTarget({0, 0, 200});
    NPCProjectileBullet& arrow =
        Launch(MakeTemplate({{"missileType", "Straight"}}), {0, 1, 0}, Quaternion::identity(), target);
    float fps = GetParam().framesPerSecond;
    // As many frames as the rate, each 1 / rate long, make exactly one second of game time.
    for (int frame = 0; frame < static_cast<int>(fps); ++frame) world.Step(1.0f / fps);
    EXPECT_NEAR(arrow.transform().position().z, GetParam().expectedUnitsPerSecond, 1e-3);
    EXPECT_NEAR(arrow.transform().position().y, 1, 1e-5) << "flies level at a point one unit above the target";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, StraightFlightRate,
                         ::testing::Values(StraightCase{30, 15}, StraightCase{60, 30}));

TEST_F(ProjectileFlight, StraightStopsOnThePointAboveTheTargetAndEndsWhenTheTargetIsLost) {
    GameObject& target = MakeTarget({0, 0, 1.2f});
    NPCProjectileBullet& arrow =
        Launch(MakeTemplate({{"missileType", "Straight"}}), {0, 0, 0}, Quaternion::identity(), target);
    // The point above the target is about 1.56 units away, so three full steps leave 0.06. The
    // remaining frames of the half second show that the arrow neither overshoots nor swings around
    // the point.
    world.RunFor(0.5f, 60);
    EXPECT_NEAR(Vector3::Distance(arrow.transform().position(), {0, 1, 1.2f}), 0, 1e-5);

    world.Destroy(target);
    // Destruction takes effect at the end of a step, so the arrow still sees its target during
    // this one and notices the loss in the next.
    world.Step(1 / 60.0f);
    EXPECT_TRUE(arrow.gameObject().activeSelf()) << "the target disappears at the end of that frame";
    world.Step(1 / 60.0f);
    EXPECT_FALSE(pool().IsSpawned(arrow.gameObject())) << "a lost target ends the flight at once";
}

TEST_F(ProjectileFlight, GuidedStartsFromRestAndApproachesCruisingSpeed) {
    // The target is so far away that the missile cannot arrive within the 30 frames.
    GameObject& target = MakeTarget({0, 0, 500});
    const float cruise = 20, acceleration = 3;
    NPCProjectileBullet& missile = Launch(
        MakeTemplate({{"missileType", "Guided"}, {"speed", cruise}, {"acceleration", acceleration}}), {0, 0, 0},
        Quaternion::identity(), target);
    EXPECT_EQ(CurrentSpeed(missile), 0);

    const float dt = 1 / 60.0f;
    float expected = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step(dt);
        // Each frame closes 3 / 60 = 0.05 of the gap to cruising speed: from 0 to 1, then to 1.95,
        // and so on.
        expected += (cruise - expected) * (dt * acceleration);
        ASSERT_NEAR(CurrentSpeed(missile), expected, 1e-4) << "frame " << frame;
    }
    // The same series in closed form, 20 * (1 - 0.95^30), is about 15.7, which checks the loop
    // above independently.
    EXPECT_NEAR(expected, cruise * (1 - std::pow(1 - dt * acceleration, 30.0f)), 1e-3);
    EXPECT_GT(missile.transform().position().z, 0);
}

TEST_F(ProjectileFlight, GuidedTurnsTwiceAsFastTowardsATargetAheadAsTowardsOneBehind) {
    const float dt = 1 / 60.0f, seek = 1.3f;
    // Noise is set to 0 so that the heading depends on the target alone and the angles can be
    // predicted.
    Json settings = {{"missileType", "Guided"}, {"seekPrecision", seek}, {"noise", 0}};
    GameObject& shotTemplate = MakeTemplate(settings);
    // Box centres sit at the projectiles' height, so only the yaw differs.
    GameObject& ahead = MakeTarget({30, 0, 30});     // 45 degrees off the launch direction
    GameObject& behind = MakeTarget({-30, 0, -30});  // 135 degrees off
    NPCProjectileBullet& towards = Launch(shotTemplate, {0, 0, 0}, Quaternion::identity(), ahead);
    NPCProjectileBullet& away = Launch(shotTemplate, {0, 0, 0}, Quaternion::identity(), behind);

    // Only one step is taken, because the remaining angle, and the turn with it, changes after
    // that.
    world.Step(dt);
    float turnedTowards = Vector3::Angle(Vector3::forward(), Dir(towards));
    float turnedAway = Vector3::Angle(Vector3::forward(), Dir(away));
    // The turn is the angle off times a factor times dt times seekPrecision: 45 * 2 / 60 * 1.3 =
    // 1.95 degrees here, and 135 * 1 / 60 * 1.3 = 2.925 degrees for the target behind.
    EXPECT_NEAR(turnedTowards, 45 * 2 * dt * seek, 0.01);
    EXPECT_NEAR(turnedAway, 135 * 1 * dt * seek, 0.01);
    // The target behind gives the larger turn in degrees, so each turn is divided by its starting
    // angle before the two are compared.
    EXPECT_NEAR((turnedTowards / 45) / (turnedAway / 135), 2, 0.01);
    EXPECT_NEAR(Vector3::Angle(towards.transform().forward(), Dir(towards)), 0, 0.05) << "faces its flight direction";
}

TEST_F(ProjectileFlight, GuidedEndsWhenItsTargetColliderIsGone) {
    GameObject& target = MakeTarget({0, 0, 50});
    NPCProjectileBullet& missile =
        Launch(MakeTemplate({{"missileType", "Guided"}}), {0, 0, 0}, Quaternion::identity(), target);
    world.Step(1 / 60.0f);
    // Only the collider is destroyed and the target object lives on; that alone must end a guided
    // flight. The two steps cover the removal and the frame that notices it.
    world.Destroy(*target.GetComponent<BoxCollider>());
    world.Step(1 / 60.0f);
    world.Step(1 / 60.0f);
    EXPECT_FALSE(pool().IsSpawned(missile.gameObject()));
}

TEST_F(ProjectileFlight, BallisticThrowAtALevelTargetTenUnitsAway) {
    GameObject& target = MakeTarget({10, 0, 0});
    NPCProjectileBullet& rock = Launch(MakeTemplate({{"missileType", "Trajectory"}}, true), {0, 0, 0},
                                       Quaternion::identity(), target);
    // The body has no gravity, so the velocity read after this step is still the one the throw
    // gave it.
    world.Step(1 / 60.0f);
    Vector3 velocity = rock.GetComponent<Rigidbody>()->velocity();
    // The speed is about 17.16, which at 45 degrees splits into about 12.13 along x and the same
    // along y.
    EXPECT_NEAR(velocity.magnitude(), std::sqrt(294.3f), 0.01);
    EXPECT_NEAR(velocity.x, velocity.y, 1e-3) << "45 degrees above the horizontal";
    EXPECT_NEAR(velocity.z, 0, 1e-4);
}

TEST_F(ProjectileFlight, BallisticFollowsADeadTargetAndKeepsItsVelocityWhenTheThrowHasNoSpeed) {
    // Far below and close by: h + d is negative, so no throw speed exists.
    GameObject& target = MakeTarget({1, -10, 0});
    NPCProjectileBullet& rock = Launch(MakeTemplate({{"missileType", "Trajectory"}}, true), {0, 0, 0},
                                       Quaternion::identity(), target);
    Rigidbody& body = *rock.GetComponent<Rigidbody>();
    // A velocity that is not zero tells "left alone" apart from "reset to zero".
    body.SetVelocity({0, 0, 3});
    world.Step(1 / 60.0f);
    Vector3 velocity = body.velocity();
    EXPECT_FALSE(std::isnan(velocity.x) || std::isnan(velocity.y) || std::isnan(velocity.z));
    EXPECT_NEAR(Vector3::Distance(velocity, {0, 0, 3}), 0, 1e-4);

    // The target dies (its collider goes) but its remains stay: the throw goes on.
    target.transform().SetPosition(rock.transform().position() + Vector3{10, 0, 0});
    world.Destroy(*target.GetComponent<BoxCollider>());
    world.Step(1 / 60.0f);
    world.Step(1 / 60.0f);
    EXPECT_TRUE(pool().IsSpawned(rock.gameObject()));
    // The target now lies level and about 10 units along x, so the throw gives x about 12.1, as in
    // the test before. The velocity had no x part earlier, so passing 10 proves that a new throw
    // was made.
    EXPECT_GT(body.velocity().x, 10);
}

}  // namespace
