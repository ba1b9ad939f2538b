// What a projectile's contacts mean: a hit on the enemy layer hurts (and, when
// explosive, blows up among the enemies nearby), anything else ends the flight
// at once without effect.

#include <gtest/gtest.h>

#include "cameras/CameraMovement.h"
#include "platform/ObjectPool.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCProjectileBullet.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Shells and arrows are fired from a pool at units that stand on a ground box, and the tests watch
// health, pool membership and game time to see what a contact did. Enemy places a target, Fire
// spawns a shot and gives it team and target, and RunUntil advances the frames until something
// happens. Times are measured from the frame in which health first drops, so a test reads the
// clock there before it checks any delay.
class ProjectileHit : public UnitField {
protected:
    ObjectForest templates = SceneLoader::ParseObjects(Json::parse(R"([
        {"name": "Arrow", "components": [
            {"type": "Rigidbody", "mass": 0.01, "useGravity": false},
            {"type": "SphereCollider", "radius": 0.15},
            {"type": "NPCProjectileBullet", "missileType": "Straight", "BulletDamage": 10, "DestroyTime": 2}]},
        {"name": "Shell", "components": [
            {"type": "Rigidbody", "mass": 0.01, "useGravity": false},
            {"type": "SphereCollider", "radius": 0.15},
            {"type": "NPCProjectileBullet", "missileType": "Straight", "BulletDamage": 10, "DestroyTime": 1,
             "isExplosive": true, "ExplosionRadius": 3.5}]},
        {"name": "Boom"}
    ])"), "test templates");
    // These references follow the order of the JSON list. They must stay declared after
    // `templates`, since members are initialised in the order of declaration.
    GameObject& arrow = *templates.roots[0];
    GameObject& shell = *templates.roots[1];
    GameObject& boom = *templates.roots[2];
    GameObject* ground = nullptr;

    void SetUp() override {
        // The base fixture is set up first, before anything is added to its world.
        UnitField::SetUp();
        ground = &world.CreateGameObject("Ground");
        // The box is 1 unit thick, so a centre at -0.5 puts its top at y 0, where the units stand.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>().size = {200, 1, 200};
    }
    ObjectPool& pool() { return world.Module<PoolManager>().Pool("Projectiles"); }

    NPCBehaviour& Enemy(Vector3 at) {
        NPCBehaviour& unit = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, at));
        unit.boxCol->SetEnabled(false);  // as when the battle starts: one collider per unit
        return unit;
    }
    // A projectile of team A, fired from `from` at `target` (aiming at its feet + 1).
    NPCProjectileBullet& Fire(GameObject& shotTemplate, Vector3 from, GameObject& target, Collider* targetCollider) {
        Transform& shot = pool().Spawn(shotTemplate, from, Quaternion::identity());
        auto& bullet = *shot.gameObject().GetComponent<NPCProjectileBullet>();
        // Name, index and mask all describe the same enemy layer and must agree; the mask has just
        // bit 11 set, which is 2048.
        bullet.CollisionMask = "TeamB";
        bullet.LayerIndex = 11;
        bullet.LayerMaskVal = 1 << 11;
        bullet.targetObject = &target;
        bullet.targetCollider = targetCollider;
        return bullet;
    }
    // Frames until `condition` holds (at most `seconds`); the game time then.
    template <typename F>
    double RunUntil(F condition, float seconds = 3) {
        // The condition is tested before each frame, so one that already holds costs no time.
        // Running out of frames (180 for the default 3 s) is not reported, so callers check the
        // outcome afterwards.
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && !condition(); ++frame) Frame();
        return world.time.time;
    }
};

TEST_F(ProjectileHit, AnArrowThatTouchesTheGroundVanishesAtOnceWithoutEffect) {
    GameObject& underground = world.CreateGameObject("Underground");
    // The aim lies below the ground, so the arrow has to meet the box on its way down. The
    // ground's own collider serves as the target collider, as this target has none.
    underground.transform().SetPosition({0, -6, 4});
    NPCProjectileBullet& shot = Fire(arrow, {0, 2, 0}, underground, ground->GetComponent<Collider>());
    // The arrow's collider has a radius of 0.15, so below y 0.2 it is about to touch or already
    // touching.
    double touched = RunUntil([&] { return shot.transform().position().y < 0.2f; });
    RunUntil([&] { return !pool().IsSpawned(shot.gameObject()); }, 0.2f);
    EXPECT_FALSE(pool().IsSpawned(shot.gameObject()));
    // A hit on an enemy would have kept the arrow for its DestroyTime of 2 s, so 0.1 s clearly
    // tells the two endings apart.
    EXPECT_LT(world.time.time - touched, 0.1) << "the ground ends the flight at once";
}

TEST_F(ProjectileHit, AnArrowThatTouchesAnEnemyHurtsItOnceAndVanishesDestroyTimeLater) {
    NPCBehaviour& enemy = Enemy({0, 0, 8});
    const float healthBefore = enemy.Health;
    NPCProjectileBullet& shot = Fire(arrow, {0, 1, 0}, enemy.gameObject(), enemy.GetComponent<Collider>());
    double hit = RunUntil([&] { return enemy.Health < healthBefore; });
    // This also catches a shot that never arrived, because RunUntil would have returned without a
    // word.
    ASSERT_FLOAT_EQ(enemy.Health, healthBefore - 10);
    // The checks at 1.9 and 2.1 s after the hit lie on either side of the DestroyTime of 2 s.
    RunUntil([&] { return world.time.time > hit + 1.9; });
    EXPECT_TRUE(pool().IsSpawned(shot.gameObject())) << "stays in play for DestroyTime after the hit";
    RunUntil([&] { return world.time.time > hit + 2.1; });
    EXPECT_FALSE(pool().IsSpawned(shot.gameObject()));
    EXPECT_FLOAT_EQ(enemy.Health, healthBefore - 10) << "one hit, however long it lingers";
}

// The friend stands at z 4, in the line of fire to the enemy at z 10.
TEST_F(ProjectileHit, AFriendlyUnitInTheWayEndsTheFlightWithoutHurtingAnyone) {
    NPCBehaviour& friendly = SetUpUnit(UnitTemplate("Friend", NPCTeams::TeamA, NPCTypes::Melee, {0, 0, 4}));
    friendly.boxCol->SetEnabled(false);
    NPCBehaviour& enemy = Enemy({0, 0, 10});
    const float friendHealth = friendly.Health, enemyHealth = enemy.Health;
    NPCProjectileBullet& shot = Fire(arrow, {0, 1, 0}, enemy.gameObject(), enemy.GetComponent<Collider>());
    // One second is enough to reach the friend, yet shorter than the DestroyTime of 2 s. An arrow
    // that is gone by then was ended by the contact and did not linger as after a hit.
    RunUntil([&] { return !pool().IsSpawned(shot.gameObject()); }, 1);
    EXPECT_FALSE(pool().IsSpawned(shot.gameObject()));
    EXPECT_FLOAT_EQ(friendly.Health, friendHealth);
    EXPECT_FLOAT_EQ(enemy.Health, enemyHealth);
}

TEST_F(ProjectileHit, AnExplosiveHitHurtsTheTouchedEnemyTwiceAndItsNeighboursOnce) {
    GameObject& cameraObject = world.CreateGameObject("Battle camera");
    CameraMovement& camera = cameraObject.AddComponent<CameraMovement>();
    camera.SetEnabled(false);  // keep the shake request visible: a running camera consumes it
    NPCBehaviour& touched = Enemy({0, 0, 8});
    // The neighbours stand about 2.2 units from the touched enemy, inside the radius of 3.5, while
    // the last unit is 12 units away.
    NPCBehaviour& left = Enemy({-2, 0, 9});
    NPCBehaviour& right = Enemy({2, 0, 9});
    NPCBehaviour& farAway = Enemy({12, 0, 9});
    const float full = touched.Health;

    NPCProjectileBullet& shot = Fire(shell, {0, 1, 0}, touched.gameObject(), touched.GetComponent<Collider>());
    // The effect is set on the spawned shell, not on its template, before any frame has run.
    shot.ExplosionEffect = TemplateRef(boom);
    double hit = RunUntil([&] { return touched.Health < full; });
    // Blast and direct hit take 10 each. Both must land in the same frame, since this is checked
    // as soon as health has dropped.
    EXPECT_FLOAT_EQ(touched.Health, full - 20) << "once by the blast, once directly";
    EXPECT_FLOAT_EQ(left.Health, full - 10);
    EXPECT_FLOAT_EQ(right.Health, full - 10);
    EXPECT_FLOAT_EQ(farAway.Health, full) << "outside the radius";
    EXPECT_TRUE(camera.shaketrue);

    GameObject* effect = nullptr;
    // The pool shows its own copy of the effect, so it is looked up by name among the world's root
    // objects; `boom` is only the template.
    for (GameObject* root : world.RootObjects())
        if (root->name == "Boom") effect = root;
    ASSERT_NE(effect, nullptr) << "the explosion effect is shown";
    EXPECT_LT(Vector3::Distance(effect->transform().position(), touched.transform().position()), 1.5f)
        << "at the point of contact";

    // From here the order is shell first, about 1 s after the hit, then the effect half a second
    // later, about 1.5 s after the hit.
    RunUntil([&] { return !pool().IsSpawned(shot.gameObject()); }, 2);
    double returned = world.time.time;
    EXPECT_NEAR(returned - hit, 1, 0.05) << "the shell returns DestroyTime after the hit";
    EXPECT_TRUE(pool().IsSpawned(*effect));
    RunUntil([&] { return !pool().IsSpawned(*effect); }, 1);
    EXPECT_NEAR(world.time.time - returned, 0.5, 0.05) << "the effect lingers half a second after the shell";
    EXPECT_FLOAT_EQ(touched.Health, full - 20) << "lingering in contact does not hit again";
}

// The test adds no camera and leaves ExplosionEffect unset, so neither the shake nor the effect
// may be a condition for the damage.
TEST_F(ProjectileHit, AnExplosionWithoutABattleCameraStillHurts) {
    NPCBehaviour& touched = Enemy({0, 0, 8});
    const float full = touched.Health;
    Fire(shell, {0, 1, 0}, touched.gameObject(), touched.GetComponent<Collider>());
    RunUntil([&] { return touched.Health < full; });
    EXPECT_FLOAT_EQ(touched.Health, full - 20);
}

// A shell that remembers the effect of an earlier flight could hand it back when its next flight
// ends, although another shell is showing it by then. The test builds that overlap: one instance
// flies twice, and its second flight ends while the other shell's explosion is still on show.
TEST_F(ProjectileHit, AReusedShellDoesNotTakeBackAnExplosionEffectThatAnotherShellIsShowing) {
    NPCBehaviour& enemy = Enemy({0, 0, 4});
    GameObject& underground = world.CreateGameObject("Underground");
    underground.transform().SetPosition({40, -2, 4});  // a long shot that lands on the ground later

    // First flight: the shell explodes and shows the effect; both go back to the pool.
    NPCProjectileBullet& first = Fire(shell, {0, 1, 0}, enemy.gameObject(), enemy.GetComponent<Collider>());
    first.ExplosionEffect = TemplateRef(boom);
    const float full = enemy.Health;
    RunUntil([&] { return enemy.Health < full; });
    RunUntil([&] { return !pool().IsSpawned(first.gameObject()); }, 2);
    // The effect returns half a second after its shell, so 0.6 s makes sure it is back in the pool
    // before the next shots.
    world.RunFor(0.6f, 60);

    // A second shell explodes and takes the same effect instance from the pool...
    NPCProjectileBullet& second = Fire(shell, {0, 1, 0}, enemy.gameObject(), enemy.GetComponent<Collider>());
    ASSERT_EQ(&second, &first) << "the pool reuses the returned shell";
    // This shot starts one unit further back but has only a few units to fly, so it explodes well
    // before the long shot comes down.
    NPCProjectileBullet& other = Fire(shell, {0, 1, -1}, enemy.gameObject(), enemy.GetComponent<Collider>());
    other.ExplosionEffect = TemplateRef(boom);
    second.isExplosive = false;  // this flight ends on the ground without an explosion
    // Fire aimed this shell at the enemy; both target fields are changed before the first frame,
    // so it never sets off that way.
    second.targetObject = &underground;
    second.targetCollider = ground->GetComponent<Collider>();
    // Health is read again because the first explosion has already lowered it.
    const float before = enemy.Health;
    double hit = RunUntil([&] { return enemy.Health < before; });
    GameObject* effect = nullptr;
    for (GameObject* root : world.RootObjects())
        if (root->name == "Boom" && pool().IsSpawned(*root)) effect = root;
    ASSERT_NE(effect, nullptr);
    RunUntil([&] { return !pool().IsSpawned(second.gameObject()); }, 1);
    // These two checks guard the scenario itself: the reused shell must end after the explosion
    // but before the other shell returns, 1 s after its hit. Otherwise the last check would prove
    // nothing.
    ASSERT_GT(world.time.time, hit) << "the reused shell ends on the ground after the explosion";
    ASSERT_LT(world.time.time - hit, 0.9) << "and while the exploded shell still lingers";

    // ...and keeps showing it until half a second after its own shell returns.
    RunUntil([&] { return world.time.time > hit + 1.35; });
    EXPECT_TRUE(pool().IsSpawned(*effect));
}

}  // namespace
