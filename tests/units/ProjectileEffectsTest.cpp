// The ends of short-lived things: pooled effects that hand themselves back,
// ragdolls that lose their push and then their colliders, loose bodies that
// bury themselves, and the car body's centre of mass.

#include <gtest/gtest.h>

#include "platform/ObjectPool.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "units/CarCreating.h"
#include "units/DespawnItself.h"
#include "units/DestroyRagdoll.h"
#include "units/TurretBurry.h"

using namespace skirmish;

namespace {

// Runs short-lived objects and a car in a bare world and checks what their components have changed
// by given times. Objects come from JSON: one helper keeps a parsed template out of the world for
// the pool to spawn from, the other hands the parsed objects to the world and returns the root.
// The template belongs to the fixture, so a second call to that helper replaces the first one.
// Tests then run the world to just before and just after a deadline, and compare components,
// colliders and positions.
class EffectWorld : public ::testing::Test {
protected:
    World world;
    ObjectForest made;

    GameObject& Template(const char* json) {
        made = SceneLoader::ParseObjects(Json::parse(json), "test");
        return *made.roots.front();
    }
    GameObject& Live(const char* json) {
        ObjectForest forest = SceneLoader::ParseObjects(Json::parse(json), "test");
        // The reference is taken before the forest is moved into the world. It stays usable
        // because the move passes on ownership of the object and does not relocate it.
        GameObject& root = *forest.roots.front();
        SceneLoader::AddToWorld(world, std::move(forest));
        return root;
    }
};

TEST_F(EffectWorld, APooledEffectReturnsTwoAndAHalfSecondsAfterEachSpawn) {
    GameObject& blood = Template(R"([{"name": "Blood", "components": [{"type": "DespawnItself"}]}])");
    ObjectPool& pool = world.Module<PoolManager>().Pool("Projectiles");
    // Repeating the spawn shows that the countdown starts afresh on a reused instance. Each round
    // checks at 2.4 s and 2.6 s, on either side of the 2.5 s limit.
    for (int spawn = 0; spawn < 3; ++spawn) {
        Transform& effect = pool.Spawn(blood, {0, 0, 0}, Quaternion::identity());
        world.RunFor(2.4f, 60);
        EXPECT_TRUE(pool.IsSpawned(effect.gameObject())) << "spawn " << spawn;
        world.RunFor(0.2f, 60);
        EXPECT_FALSE(pool.IsSpawned(effect.gameObject())) << "spawn " << spawn;
    }
    EXPECT_EQ(pool.instanceCount(), 1) << "the same instance serves every spawn";
}

TEST_F(EffectWorld, ARagdollLosesItsPushFirstItsCollidersLaterThenSinksAway) {
    GameObject& ragdoll = Live(R"([{"name": "Ragdoll", "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ConstantForce", "force": [0, 0, -5]},
        {"type": "DestroyRagdoll", "force": {"ref": "Ragdoll", "component": "ConstantForce"}}],
        "children": [{"name": "Leg", "components": [{"type": "BoxCollider"}]}]}])");
    // Collected once, before anything is switched off, and includes the leg's collider, so the
    // later loops cover children as well as the root.
    auto colliders = ragdoll.GetComponentsInChildren<Collider>();
    ASSERT_EQ(colliders.size(), 2u);
    // The checks fall at about 0.45, 0.55, 1.05, 8.85 and 9.15 s. They bracket the push ending at
    // 0.5 s and the removal at 9 s, which is 1 s for the colliders plus 8 s of sinking.
    world.RunFor(0.45f, 60);
    EXPECT_NE(ragdoll.GetComponent<ConstantForce>(), nullptr);
    world.RunFor(0.1f, 60);
    EXPECT_EQ(ragdoll.GetComponent<ConstantForce>(), nullptr) << "the push is gone after 0.5 s";
    for (Collider* c : colliders) EXPECT_TRUE(c->enabled());
    world.RunFor(0.5f, 60);
    for (Collider* c : colliders) EXPECT_FALSE(c->enabled()) << "colliders are off after 1 s";
    EXPECT_TRUE(ragdoll.isAlive()) << "the body itself stays";
    // Then it goes like other remains, instead of falling for ever.
    Ref<GameObject> watched = &ragdoll;
    world.RunFor(7.8f, 60);
    ASSERT_TRUE(watched);
    EXPECT_LT(ragdoll.transform().position().y, -7.0f);
    world.RunFor(0.3f, 60);
    EXPECT_FALSE(watched) << "removed 8 s after its colliders went off";
}

TEST_F(EffectWorld, ARagdollWithoutAPushOnlyLosesItsColliders) {
    // No force is given, so the component has to cope with an empty reference. Its own DestroyTime
    // of 0.3 also replaces the 1 s seen above, hence the check at 0.35 s.
    GameObject& ragdoll = Live(R"([{"name": "Ragdoll", "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "DestroyRagdoll", "DestroyTime": 0.3}]}])");
    world.RunFor(0.35f, 60);
    EXPECT_FALSE(ragdoll.GetComponent<BoxCollider>()->enabled());
}

TEST_F(EffectWorld, ALooseBodyBuriesItselfOnlyOnTheBuryingLayer) {
    GameObject& floor = world.CreateGameObject("Floor");
    floor.layer = 0;
    floor.AddComponent<BoxCollider>().size = {40, 1, 40};
    GameObject& burying = world.CreateGameObject("Burying ground");
    burying.layer = 8;
    // This ground spans x from 15 to 25, so the first turret, dropped at x = 0, cannot touch it.
    burying.transform().SetPosition({20, 0, 0});
    burying.AddComponent<BoxCollider>().size = {10, 1, 10};

    const char* turret = R"([{"name": "Turret", "position": [0, 3, 0], "components": [
        {"type": "Rigidbody", "mass": 5}, {"type": "BoxCollider"}, {"type": "TurretBurry"}]}])";
    GameObject& onFloor = Live(turret);
    // A fall from height 3 takes well under a second, so two seconds leave time to land and for
    // any reaction to show.
    world.RunFor(2, 60);
    EXPECT_TRUE(onFloor.GetComponent<BoxCollider>()->enabled()) << "the ordinary floor changes nothing";
    EXPECT_EQ(onFloor.GetComponent<ConstantForce>(), nullptr);

    GameObject& onBurial = Live(turret);
    // Moved before the next step runs, so the second turret falls from here and never over the
    // first one's spot.
    onBurial.transform().SetPosition({20, 3, 0});
    world.RunFor(2, 60);
    auto& body = *onBurial.GetComponent<Rigidbody>();
    EXPECT_FALSE(onBurial.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(body.isKinematic);
    EXPECT_FALSE(body.useGravity);
    EXPECT_FLOAT_EQ(body.mass, 0.00000001f);
    ASSERT_NE(onBurial.GetComponent<ConstantForce>(), nullptr);
    // With gravity off, this force is all that pulls the body down. Divided by the equally tiny
    // mass it gives an acceleration of -1, so the body sinks slowly, and with its collider off the
    // ground does not stop it.
    EXPECT_FLOAT_EQ(onBurial.GetComponent<ConstantForce>()->force.y, -0.00000001f);
    float height = onBurial.transform().position().y;
    world.RunFor(1, 60);
    EXPECT_LT(onBurial.transform().position().y, height) << "it drifts down through the ground";
}

TEST_F(EffectWorld, ACarKeepsItsCentreOfMassOnItsMarkerAndFitsFourWheels) {
    // The car is shifted and turned so that local and world coordinates differ: the marker at
    // local (0, -0.4, 0.5) lies at about (3.5, -0.4, 0) in the world. Using the world position by
    // mistake would fail the check.
    GameObject& car = Live(R"([{"name": "Car", "position": [3, 0, 0], "rotation": [0, 90, 0], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [2, 1, 4]},
        {"type": "CarCreating", "rb": {"ref": "Car", "component": "Rigidbody"}, "com": {"ref": "Car/Com"},
         "LeftFrontWheel": {"ref": "Car/LF"}, "RightFrontWheel": {"ref": "Car/RF"},
         "LeftRearWheel": {"ref": "Car/LR"}, "RightRearWheel": {"ref": "Car/RR"}}],
        "children": [{"name": "Com", "position": [0, -0.4, 0.5]}, {"name": "LF", "position": [-1, 0, 1.5]},
                     {"name": "RF", "position": [1, 0, 1.5]}, {"name": "LR", "position": [-1, 0, -1.5]},
                     {"name": "RR", "position": [1, 0, -1.5]}]}])");
    auto& creating = *car.GetComponent<CarCreating>();
    world.RunFor(0.1f, 60);
    Vector3 centre = car.GetComponent<Rigidbody>()->centerOfMass();
    EXPECT_NEAR(Vector3::Distance(centre, {0, -0.4f, 0.5f}), 0, 1e-4) << "in the car's own coordinates";
    // Moving the marker while the world runs proves that the centre of mass is kept up to date,
    // not just set once at the start.
    car.transform().Find("Com")->SetLocalPosition({0, -0.6f, -0.2f});
    world.RunFor(0.05f, 60);
    EXPECT_NEAR(Vector3::Distance(car.GetComponent<Rigidbody>()->centerOfMass(), {0, -0.6f, -0.2f}), 0, 1e-4);

    creating.CreateWheelColliders();
    ASSERT_TRUE(creating.LeftFrontWheelCollider && creating.RightFrontWheelCollider &&
                creating.LeftRearWheelCollider && creating.RightRearWheelCollider);
    // The two corners checked differ in both side and axle, so a left-right or front-rear mix-up
    // shows.
    EXPECT_EQ(&creating.LeftFrontWheelCollider->gameObject(), &car.transform().Find("LF")->gameObject());
    EXPECT_EQ(&creating.RightRearWheelCollider->gameObject(), &car.transform().Find("RR")->gameObject());
}

}  // namespace
