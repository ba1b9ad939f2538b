// Pooled projectiles: the one-time 5-second limit of an instance's first
// flight, the reset at every spawn, and the end of reused flights.

#include <gtest/gtest.h>

#include "platform/ObjectPool.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "platform/physics/BoxCollider.h"
#include "units/NPCProjectileBullet.h"

using namespace skirmish;

namespace {

// Each test fires bolts through one pool of the world. A returned instance is handed out again by
// the next Fire, which is what lets a test tell first use from reuse.
class PooledProjectile : public ::testing::Test {
protected:
    World world;
    ObjectForest made = SceneLoader::ParseObjects(
        Json::parse(R"([{"name": "Bolt", "components": [
            {"type": "NPCProjectileBullet", "missileType": "Guided", "speed": 4, "acceleration": 2}]}])"),
        "test");
    // Members are initialised in declaration order, so the forest must exist before this reference
    // into it, just as the world must precede the target created in it.
    GameObject& boltTemplate = *made.roots.front();
    GameObject& target = world.CreateGameObject("Target");

    void SetUp() override {
        // The target stands far down the z axis, so the timed flights are not cut short by a hit.
        target.transform().SetPosition({0, 0, 1000});
        target.AddComponent<BoxCollider>();
    }
    ObjectPool& pool() { return world.Module<PoolManager>().Pool("Projectiles"); }
    NPCProjectileBullet& Fire(Quaternion facing) {
        Transform& shot = pool().Spawn(boltTemplate, {0, 0, 0}, facing);
        auto& bolt = *shot.gameObject().GetComponent<NPCProjectileBullet>();
        bolt.targetObject = &target;
        bolt.targetCollider = target.GetComponent<Collider>();
        return bolt;
    }
    // Reads a field through the component's declared field table, so private state such as
    // currentSpeed can be checked without an accessor.
    static Json Field(const NPCProjectileBullet& bolt, const char* name) {
        return bolt.type().FindField(name)->write(&bolt);
    }
};

TEST_F(PooledProjectile, OnlyTheFirstFlightOfAnInstanceIsLimitedToFiveSeconds) {
    NPCProjectileBullet& first = Fire(Quaternion::identity());
    world.RunFor(4.9f, 60);
    EXPECT_TRUE(pool().IsSpawned(first.gameObject()));
    // Together with the 4.9 s above this makes 5.1 s, just past the limit.
    world.RunFor(0.2f, 60);
    EXPECT_FALSE(pool().IsSpawned(first.gameObject())) << "the first flight ends after 5 s";

    NPCProjectileBullet& again = Fire(Quaternion::identity());
    EXPECT_EQ(&again, &first) << "the pool hands out the returned instance";
    EXPECT_EQ(pool().instanceCount(), 1);
    world.RunFor(8, 60);
    EXPECT_TRUE(pool().IsSpawned(again.gameObject())) << "a reused instance that never hits has no time limit";
}

TEST_F(PooledProjectile, EverySpawnRestartsFromRestAlongTheNewLaunchDirection) {
    NPCProjectileBullet& bolt = Fire(Quaternion::identity());
    world.RunFor(1, 60);
    EXPECT_GT(Field(bolt, "currentSpeed").get<float>(), 1);
    pool().Despawn(bolt.transform());

    // A yaw of 90 degrees turns the forward axis from +z to +x, so dir should come out near (1, 0,
    // 0).
    Quaternion sideways = Quaternion::Euler(0, 90, 0);
    NPCProjectileBullet& reused = Fire(sideways);
    ASSERT_EQ(&reused, &bolt);
    EXPECT_EQ(Field(reused, "currentSpeed").get<float>(), 0);
    Json dir = Field(reused, "dir");
    EXPECT_NEAR(dir[0].get<float>(), 1, 1e-5);
    EXPECT_NEAR(dir[2].get<float>(), 0, 1e-5);
}

TEST_F(PooledProjectile, AReusedInstanceWithoutItsTargetColliderVanishesInItsFirstFrame) {
    NPCProjectileBullet& bolt = Fire(Quaternion::identity());
    pool().Despawn(bolt.transform());
    world.Destroy(*target.GetComponent<BoxCollider>());
    // One step completes the removal before the next Fire looks the collider up.
    world.Step(1 / 60.0f);

    NPCProjectileBullet& reused = Fire(Quaternion::identity());
    reused.targetCollider = nullptr;  // what the weapon finds on a target without colliders
    world.Step(1 / 60.0f);
    EXPECT_FALSE(pool().IsSpawned(reused.gameObject()));
}

}  // namespace
