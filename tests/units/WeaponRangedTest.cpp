// Ranged weapons: the volley (sparks at once, one projectile per origin after
// the delay), the salvo (one projectile and one spark per origin, evenly
// spaced), the beam (an instant hit), and what every projectile is told.

#include <gtest/gtest.h>

#include "platform/ObjectPool.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/rendering/LineRenderer.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCProjectileBullet.h"
#include "units/NPCWeapon.h"
#include "units/UnitTestSupport.h"
#include "units/rayshoot.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// The name has to match the last part of a "Shooter/..." reference in Arm. The origins share their
// height and forward offset and differ only sideways.
Json Origin(const std::string& name, float x) { return {{"name", name}, {"position", {x, 1.5, 1.2}}}; }

// Arm has to run first in each test. It builds both units and hands the weapon its templates, then
// the test fires and steps the world, and Spawned or FlyingBolts tells which instances are out of
// the pool at that moment.
class RangedWeapon : public UnitField {
protected:
    ObjectForest templates = SceneLoader::ParseObjects(Json::parse(R"([
        {"name": "Bolt", "components": [{"type": "NPCProjectileBullet", "missileType": "Straight"}]},
        {"name": "Flash"},
        {"name": "Ray", "components": [{"type": "LineRenderer"},
                                       {"type": "rayshoot", "Trail": {"ref": "Ray", "component": "LineRenderer"}}]}
    ])"), "test templates");
    // These references follow the order of the JSON array above, so a template inserted before the
    // last one shifts the names. They are initialised from the forest, which therefore has to stay
    // declared before them.
    GameObject& bolt = *templates.roots[0];
    GameObject& flash = *templates.roots[1];
    GameObject& ray = *templates.roots[2];

    // Null until Arm has run.
    NPCBehaviour* shooter = nullptr;
    NPCBehaviour* target = nullptr;
    NPCWeapon* weapon = nullptr;

    ObjectPool& pool() { return world.Module<PoolManager>().Pool("Projectiles"); }

    // A team A shooter with three projectile origins and two spark origins
    // (the first two double as salvo origins, with two more), facing a team B
    // unit 20 units ahead.
    void Arm(NPCWeapons kind, float damage = 37) {
        // The description is completed as JSON before SetUpUnit turns it into a unit, so the
        // damage, delays and origins are in place while the weapon sets itself up. One test
        // depends on this: damage changed afterwards does not reach the projectiles.
        Json unit = UnitTemplate("Shooter", NPCTeams::TeamA, NPCTypes::Ranged);
        ComponentOf(unit, "NPCBehaviour")["Damage"] = damage;
        Json& weaponData = ComponentOf(unit, "NPCWeapon");
        weaponData["Weapon"] = EnumName(kind);
        weaponData["shootdelay"] = 0.3;
        weaponData["SequencialShootingDelay"] = 0.25;
        weaponData["ProjectileOrigin"] = Json::array({{{"ref", "Shooter/O1"}}, {{"ref", "Shooter/O2"}}, {{"ref", "Shooter/O3"}}});
        weaponData["SparkOrigin"] = Json::array({{{"ref", "Shooter/O1"}}, {{"ref", "Shooter/O2"}}});
        weaponData["SequencialProjectileOrigin"] =
            Json::array({{{"ref", "Shooter/O1"}}, {{"ref", "Shooter/O2"}}, {{"ref", "Shooter/O3"}}, {{"ref", "Shooter/O4"}}});
        // A salvo pairs each projectile with a spark, so both lists name the same four origins.
        weaponData["SequencialSparkOrigin"] = weaponData["SequencialProjectileOrigin"];
        ComponentOf(unit, "NPCBehaviourType")["ChildThrowing"] = {{"ref", "Shooter/Staff"}};
        unit["children"] = Json::array({Origin("O1", -0.5f), Origin("O2", 0), Origin("O3", 0.5f), Origin("O4", 1),
                                        {{"name", "Staff"}, {"position", {0.3, 2, 0.5}}}});
        shooter = &SetUpUnit(unit);
        // Twenty units straight ahead on the other team, which gives a true squared distance of
        // 400.
        target = &SetUpUnit(UnitTemplate("Target", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 20}));
        weapon = shooter->GetComponent<NPCWeapon>();
        // The prefabs are set on the finished component and not in the JSON, so a test can swap
        // one, such as the bolt for the ray, between Arm and FireWeapon.
        weapon->BulletPrefab = TemplateRef(bolt);
        weapon->spark = TemplateRef(flash);
        weapon->SequencialBulletPrefab = TemplateRef(bolt);
        weapon->Sequencialspark = TemplateRef(flash);
        // The shooter aims at what the test gives it, not at what its own target refresh finds.
        SetField(*shooter, "updateTargetBool", false);
        // The frame runs with the refresh already off and before the target is assigned, so
        // nothing it does to the two target fields can last into the test.
        Frame();
        // The target is held twice, as a transform and as a behaviour. Tests that make the target
        // disappear clear only the transform.
        shooter->TargetAI_T = &target->transform();
        shooter->TargetAI_B = target;
    }

    // Instances carry their template's name, and those handed back stay in the world as root
    // objects. The name alone would count them too, so the pool is asked whether each one is still
    // out.
    int Spawned(const GameObject& of) {
        int count = 0;
        for (GameObject* root : world.RootObjects())
            if (root->name == of.name && pool().IsSpawned(*root)) ++count;
        return count;
    }
    // Same filter as Spawned, but it yields the components, so a test can read what each
    // projectile was told.
    std::vector<NPCProjectileBullet*> FlyingBolts() {
        std::vector<NPCProjectileBullet*> flying;
        for (NPCProjectileBullet* b : world.FindObjectsOfType<NPCProjectileBullet>())
            if (pool().IsSpawned(b->gameObject())) flying.push_back(b);
        return flying;
    }
};

TEST_F(RangedWeapon, AVolleyShowsItsSparksAtOnceAndReleasesOneProjectilePerOriginAfterTheDelay) {
    Arm(NPCWeapons::PROJECTILE);
    weapon->FireWeapon();
    EXPECT_EQ(Spawned(flash), 2) << "one spark per spark origin, at once";
    EXPECT_EQ(Spawned(bolt), 0);
    // 0.1 s is past the 0.05 s life of a spark and well short of the 0.3 s shootdelay.
    world.RunFor(0.1f, 60);
    EXPECT_EQ(Spawned(flash), 0) << "sparks go back to the pool after 0.05 s";
    EXPECT_EQ(Spawned(bolt), 0);
    // The total is now 0.1 + 0.25 = 0.35 s, just past the delay.
    world.RunFor(0.25f, 60);
    // An assertion that stops the test, because the loop below would pass without checking
    // anything if no bolt were out.
    ASSERT_EQ(Spawned(bolt), 3) << "one projectile per projectile origin once shootdelay has passed";

    for (NPCProjectileBullet* projectile : FlyingBolts()) {
        // The shooter is on team A, so its bolts name the opposing team. The same layer appears in
        // three forms: its name, its index 11, and the mask with only bit 11 set, which is 2048.
        EXPECT_EQ(projectile->CollisionMask, "TeamB");
        EXPECT_EQ(projectile->LayerIndex, 11);
        EXPECT_EQ(projectile->LayerMaskVal, 1 << 11);
        EXPECT_FLOAT_EQ(projectile->BulletDamage, 37);
        // These compare identity: the bolt has to point at this very unit and its own collider.
        EXPECT_EQ(projectile->targetObject.get(), &target->gameObject());
        EXPECT_EQ(projectile->targetCollider.get(), target->gameObject().GetComponent<Collider>());
    }
}

TEST_F(RangedWeapon, ProjectilesCarryTheDamageOfInitialisationWhileBeamsHitWithTheCurrentDamage) {
    Arm(NPCWeapons::PROJECTILE, 37);
    shooter->Damage = 55;  // as a campaign enemy's catalogue statistics arrive after its weapon's set-up
    weapon->FireWeapon();
    world.RunFor(0.35f, 60);
    ASSERT_FALSE(FlyingBolts().empty());
    for (NPCProjectileBullet* projectile : FlyingBolts()) EXPECT_FLOAT_EQ(projectile->BulletDamage, 37);

    weapon->BulletPrefab = TemplateRef(ray);
    // One origin releases one beam, so the expected loss is a single 55.
    weapon->ProjectileOrigin.resize(1);
    // Read only now, so that harm done by the first volley up to this point is not counted against
    // the beam.
    float healthBefore = target->Health;
    weapon->FireWeapon();
    world.RunFor(0.35f, 60);
    EXPECT_FLOAT_EQ(target->Health, healthBefore - 55);
}

TEST_F(RangedWeapon, ABeamHitsOnceOnReleaseAndIsGoneHalfASecondLater) {
    Arm(NPCWeapons::PROJECTILE, 30);
    weapon->BulletPrefab = TemplateRef(ray);
    weapon->ProjectileOrigin.resize(1);
    const float healthBefore = target->Health;
    weapon->FireWeapon();
    // 0.29 s ends just short of the 0.3 s delay. The next run ends at 0.34 s, so the hit has to
    // fall between the two checks.
    world.RunFor(0.29f, 60);
    EXPECT_FLOAT_EQ(target->Health, healthBefore) << "nothing before the delay";
    world.RunFor(0.05f, 60);
    EXPECT_FLOAT_EQ(target->Health, healthBefore - 30);
    ASSERT_EQ(Spawned(ray), 1);
    GameObject* beam = nullptr;
    // The same test as in Spawned, repeated here because the object itself is needed.
    for (GameObject* root : world.RootObjects())
        if (root->name == "Ray" && pool().IsSpawned(*root)) beam = root;
    ASSERT_NE(beam, nullptr);
    auto* line = beam->GetComponent<LineRenderer>();
    Vector3 staff = shooter->transform().Find("Staff")->position();
    EXPECT_NEAR(Vector3::Distance(line->WorldPosition(0), staff), 0, 1e-4) << "drawn from the unit's ChildThrowing";
    EXPECT_NEAR(Vector3::Distance(line->WorldPosition(1), target->transform().position()), 0, 1e-4);

    // Released at about 0.3 s, the beam is some 0.44 s old after this run and 0.59 s after the
    // next, which brackets its half second of life.
    world.RunFor(0.4f, 60);
    EXPECT_EQ(Spawned(ray), 1);
    world.RunFor(0.15f, 60);
    EXPECT_EQ(Spawned(ray), 0);
    EXPECT_FLOAT_EQ(target->Health, healthBefore - 30) << "a beam hits once";
}

TEST_F(RangedWeapon, AVolleyWhoseTargetIsGoneByTheEndOfTheDelayIsDropped) {
    Arm(NPCWeapons::PROJECTILE);
    weapon->FireWeapon();
    world.RunFor(0.1f, 60);
    // Cleared at 0.1 s, while the delay still runs. The run that follows ends at 0.6 s, twice the
    // delay, so a bolt that was merely late would still be noticed.
    shooter->TargetAI_T = nullptr;
    world.RunFor(0.5f, 60);
    EXPECT_EQ(Spawned(bolt), 0);
}

TEST_F(RangedWeapon, ASalvoReleasesItsProjectilesAndSparksOneAfterAnotherAtTheShootingDelay) {
    Arm(NPCWeapons::SEQUENCIAL);
    std::vector<double> boltTimes, flashTimes;
    int bolts = 0, flashes = 0;
    // Notes the time whenever a count has risen since the last call. Two releases within one frame
    // would leave a single entry, so four entries mean four separate frames.
    auto record = [&] {
        int nowBolts = static_cast<int>(world.FindObjectsOfType<NPCProjectileBullet>().size());
        if (nowBolts > bolts) boltTimes.push_back(world.time.time);
        bolts = nowBolts;
        int nowFlashes = 0;
        for (GameObject* root : world.RootObjects())
            if (root->name == "Flash") ++nowFlashes;  // instances made so far (each spark lasts 0.05 s)
        if (nowFlashes > flashes) flashTimes.push_back(world.time.time);
        flashes = nowFlashes;
    };
    double start = world.time.time;
    weapon->FireWeapon();
    // Sampled once before any step, because the first projectile and spark leave within FireWeapon
    // itself, at offset 0.
    record();
    for (int frame = 0; frame < 60; ++frame) {
        world.Step(kFrameSeconds);
        record();
    }
    ASSERT_EQ(boltTimes.size(), 4u);
    ASSERT_EQ(flashTimes.size(), 1u) << "each spark is back in the pool before the next: one instance serves all";
    // Projectile k is due k times 0.25 s after the shot, so the last is due at 0.75 s. A release
    // can only happen on a frame, hence the tolerance of one frame.
    for (size_t k = 0; k < boltTimes.size(); ++k)
        EXPECT_NEAR(boltTimes[k] - start, 0.25 * k, kFrameSeconds + 1e-4) << "projectile " << k;
    EXPECT_NEAR(flashTimes[0] - start, 0, 1e-9) << "the first spark leaves at once";
}

TEST_F(RangedWeapon, ASalvoEndsWhenItsTargetIsGoneInsteadOfAimingAtNothing) {
    Arm(NPCWeapons::SEQUENCIAL);
    weapon->FireWeapon();
    world.RunFor(0.3f, 60);  // projectiles 0 and 1 are out
    shooter->TargetAI_T = nullptr;
    world.RunFor(1, 60);
    // Without the early end, two more would have followed at 0.5 s and 0.75 s, both inside the
    // second just run.
    EXPECT_EQ(world.FindObjectsOfType<NPCProjectileBullet>(true).size(), 2u);
}

TEST_F(RangedWeapon, AVolleyAimsEachOriginAboveTheTargetAndHigherForFartherTargets) {
    Arm(NPCWeapons::PROJECTILE);
    weapon->OriginOffset = 0.5f;
    // Deliberately different from the true 400, which shows that the aim uses the stored value:
    // 300 lifts it by 3 + 0.5 * 300 / 15 = 13, where 400 would give about 16.3.
    shooter->distanceToTarget = 300;  // squared distance from the last measurement
    weapon->FireWeapon();
    world.RunFor(0.35f, 60);
    // Its direction is read from the origin's own position, since each origin turns towards the
    // aim point by itself.
    Transform& origin = *shooter->transform().Find("O2");
    Vector3 aimed = target->transform().position() + Vector3{0, 3 + 0.5f * 300 / 15, 0} - origin.position();
    EXPECT_NEAR(Vector3::Angle(origin.forward(), aimed), 0, 0.05)
        << "at 60 frames per second the origin takes the aim rotation outright";
}

}  // namespace
