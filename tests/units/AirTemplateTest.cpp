// The authored ranged, air and naval units, their projectiles and effects:
// each template loads, carries what the battle code expects of it, and is
// built so that it can work on the field (shots start clear of the shooter,
// planes can find their way home).

#include <gtest/gtest.h>

#include <set>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/hud/HUDMarker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rendering/ParticleEffect.h"
#include "platform/rendering/Renderer.h"
#include "platform/rendering/SkinnedMeshRenderer.h"
#include "units/DespawnItself.h"
#include "units/DestroyRagdoll.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCProjectileBullet.h"
#include "units/NPCStateManager.h"
#include "units/NPCWeapon.h"
#include "units/PlaneParking.h"
#include "units/rayshoot.h"

using namespace skirmish;

namespace {

// Each name is both a template file under prefabs/units/ and a test parameter, so a unit added
// here runs through both UnitTemplateFile tests and needs a template that meets the two of them.
const char* const kUnits[] = {"Archer", "Catapult", "Mage", "BeamCaster", "Gunner",
                              "Bomber", "Carrier",  "Plane", "Flier",     "Dragon"};

// A path that does not load throws, which fails the running test at once; callers can therefore
// use the returned reference without a null check.
GameObject& Load(const std::string& path) {
    GameObject* loaded = Assets::Template(path);
    if (!loaded) throw std::runtime_error(path + " does not load");
    return *loaded;
}

// What the renderers of an upgrade model look like: mesh and material per part.
std::multiset<std::string> Looks(const GameObject& model) {
    // A multiset ignores the order of the parts but keeps duplicates: the same parts listed in
    // another order compare equal, while a model with one more copy of a part differs.
    std::multiset<std::string> looks;
    // Only the x scale enters, printed with six decimals, so parts that differ just in position or
    // in y or z scale count as the same.
    for (Renderer* r : model.GetComponentsInChildren<Renderer>(true))
        looks.insert(EnumName(r->mesh) + ":" + r->material().name() + ":" +
                     std::to_string(r->transform().localScale().x));
    return looks;
}

class UnitTemplateFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnitTemplateFile, CarriesTheFullUnitSetUpgradeModelsTeamColoursAndAnimations) {
    // The capture has to exist before the load, because the last check of this test reads what was
    // logged from here on.
    LogCapture log;
    GameObject& unit = Load(std::string("prefabs/units/") + GetParam());
    EXPECT_NE(unit.GetComponent<NPCBehaviour>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCStateManager>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCMovement>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCAnimator>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCWeapon>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCEvents>(), nullptr);
    EXPECT_NE(unit.GetComponent<NPCBehaviourType>(), nullptr);
    EXPECT_NE(unit.GetComponent<HUDMarker>(), nullptr);
    EXPECT_NE(unit.GetComponent<AudioSource>(), nullptr);
    EXPECT_NE(unit.GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(unit.GetComponent<CapsuleCollider>(), nullptr);
    // This one is an ASSERT because the next line reads through the pointer, whereas the checks
    // above record a miss and go on, so that one run lists them together.
    ASSERT_NE(unit.GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(unit.GetComponent<Rigidbody>()->isKinematic) << "units stand still until the battle starts";

    const auto& levels = unit.GetComponent<NPCBehaviour>()->Levels;
    ASSERT_EQ(levels.size(), 4u);
    // Equal looks collapse into one entry. If levels 0 and 2 looked alike, the set would end with
    // 3 entries instead of 4.
    std::set<std::multiset<std::string>> distinct;
    for (size_t i = 0; i < levels.size(); ++i) {
        ASSERT_TRUE(levels[i]) << "level " << i;
        EXPECT_EQ(levels[i]->name, std::to_string(i));
        distinct.insert(Looks(*levels[i]));
    }
    EXPECT_EQ(distinct.size(), 4u) << "every upgrade level looks different";

    bool teamColouredBody = false;
    // The results are OR-ed, so one marked skin is enough and the other skins may use plain
    // materials.
    for (SkinnedMeshRenderer* skin : unit.GetComponentsInChildren<SkinnedMeshRenderer>(true))
        teamColouredBody |= skin->material().name().find("_Edit") != std::string::npos;
    EXPECT_TRUE(teamColouredBody) << "a skinned body marked \"_Edit\" takes the team colour";

    auto* animator = unit.GetComponent<Animator>();
    ASSERT_TRUE(animator && animator->controller);
    const NPCAnimator& names = *unit.GetComponent<NPCAnimator>();
    // The state names come from the unit's own NPCAnimator, so this checks that they agree with
    // its controller and does not fix particular names.
    for (const std::string& state : {names.IdleState, names.ChaseState, names.StrafeState, names.AttackState,
                                     names.AttackState1, names.DamageState, names.DeathState})
        EXPECT_NE(animator->controller->FindState(state), nullptr) << "state " << state;
    // The streamed message is evaluated only if the check fails, that is when at least one line
    // exists, so front() does not run on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

// The suite is expanded when the tests are registered at start-up, so it also covers the TEST_P
// written below it.
INSTANTIATE_TEST_SUITE_P(AirAndRanged, UnitTemplateFile, ::testing::ValuesIn(kUnits));

// Every origin of a unit's weapon lies outside the unit's own colliders: a
// shot that starts inside its shooter touches a friend and ends at once.
TEST_P(UnitTemplateFile, ShotsStartClearOfTheShooter) {
    GameObject& unit = Load(std::string("prefabs/units/") + GetParam());
    const NPCWeapon& weapon = *unit.GetComponent<NPCWeapon>();
    // This is a copy, so adding the sequential origins leaves the weapon's own list as it was.
    std::vector<Ref<Transform>> origins = weapon.ProjectileOrigin;
    origins.insert(origins.end(), weapon.SequencialProjectileOrigin.begin(), weapon.SequencialProjectileOrigin.end());
    ASSERT_FALSE(origins.empty());
    // Origins of both firing modes are measured, but only the projectile of the mode the weapon
    // uses has to load.
    const TemplateRef& shot =
        weapon.Weapon == NPCWeapons::SEQUENCIAL ? weapon.SequencialBulletPrefab : weapon.BulletPrefab;
    ASSERT_TRUE(shot) << "the weapon's projectile template loads";
    const auto& capsule = *unit.GetComponent<CapsuleCollider>();
    for (const Ref<Transform>& origin : origins) {
        ASSERT_TRUE(origin);
        // The origin is taken into the unit's local space and made relative to the capsule's
        // centre, so the unit's own position and rotation drop out and the clearance is in local
        // units.
        Vector3 local = unit.transform().InverseTransformPoint(origin->position()) - capsule.center;
        Vector3 axis = capsule.direction == 0 ? Vector3::right() : capsule.direction == 1 ? Vector3::up()
                                                                                          : Vector3::forward();
        // A capsule is everything within its radius of a segment that reaches height/2 - radius to
        // both sides of the centre. The clamp finds the nearest point of that segment: with height
        // 2 and radius 0.5, an origin 1.2 up the axis is measured from 0.5.
        float along = Mathf::Clamp(Vector3::Dot(local, axis), -(capsule.height / 2 - capsule.radius),
                                   capsule.height / 2 - capsule.radius);
        // Distance to the segment minus the radius, negative when inside. With an upright capsule
        // of radius 0.5, an origin at (1, 0.3, 0) from the centre gives along 0.3, distance 1 and
        // clearance 0.5.
        float clearance = (local - axis * along).magnitude() - capsule.radius;
        EXPECT_GT(clearance, 0.3f) << origin->gameObject().name;
    }
}

TEST(CarrierTemplate, EachPlaneParksBesideTheDeckAndLandsOnItsOwnPad) {
    GameObject& carrier = Load("prefabs/units/Carrier");
    EXPECT_EQ(carrier.GetComponent<NPCBehaviourType>()->Type, NPCTypes::Ships);
    auto parkings = carrier.GetComponentsInChildren<PlaneParking>(true);
    ASSERT_EQ(parkings.size(), 3u);
    for (PlaneParking* parking : parkings) {
        ASSERT_TRUE(parking->PlaneToPark && parking->PlaneToParkBehaviour);
        GameObject& plane = parking->PlaneToParkBehaviour->gameObject();
        // The transform and the behaviour are two separate references in PlaneParking and must
        // name the same plane.
        EXPECT_EQ(&plane, &parking->PlaneToPark->gameObject());
        const NPCBehaviourType& kind = *plane.GetComponent<NPCBehaviourType>();
        EXPECT_EQ(kind.Type, NPCTypes::AirWithContinueFire);
        EXPECT_EQ(kind.Tier, AirForceTier::PatrolingAttack);
        EXPECT_EQ(kind.LandingPoint.get(), &parking->transform()) << "home is the pad of its own parking";

        auto* column = parking->GetComponent<BoxCollider>();
        ASSERT_TRUE(column && column->isTrigger);
        Vector3 local = parking->transform().InverseTransformPoint(plane.transform().position()) - column->center;
        // Height is left out, so the box counts as a column without top or bottom. Being beyond
        // half the size on one axis is enough to be outside: with size.x 4, an offset of 2.5 in x
        // is outside whatever z is.
        bool startsInside = std::fabs(local.x) < column->size.get().x / 2 && std::fabs(local.z) < column->size.get().z / 2;
        EXPECT_FALSE(startsInside) << plane.name << " must not start inside its column";
        // With the landing point equal to the parking's own transform, the local point is zero, so
        // these two checks say that the column must cover its parking's origin.
        Vector3 pad = parking->transform().InverseTransformPoint(kind.LandingPoint->position()) - column->center;
        EXPECT_LT(std::fabs(pad.x), column->size.get().x / 2);
        EXPECT_LT(std::fabs(pad.z), column->size.get().z / 2);
    }
    // The parkings set the planes up (team, place in the world) before the
    // planes start, so they must come first in the template.
    int deckIndex = carrier.transform().Find("Deck")->GetSiblingIndex();
    // Sibling indices show an order only among children of one parent, so the planes have to sit
    // beside the deck for this comparison to mean anything.
    for (PlaneParking* parking : parkings)
        EXPECT_LT(deckIndex, parking->PlaneToPark->GetSiblingIndex());
}

TEST(EffectTemplates, PooledEffectsReturnThemselvesAndShowParticles) {
    for (const char* name : {"Spark", "MuzzleFlash", "MagicSpark", "Blood", "Explosion", "DragonHit", "Smoke",
                             "FireBreath"}) {
        GameObject& effect = Load(std::string("prefabs/effects/") + name);
        EXPECT_NE(effect.GetComponent<DespawnItself>(), nullptr) << name;
        EXPECT_NE(effect.GetComponent<ParticleEffect>(), nullptr) << name;
    }
    // The ragdoll lies with the units and is checked for DestroyRagdoll instead of the pooled
    // effects' DespawnItself.
    GameObject& ragdoll = Load("prefabs/units/Ragdoll");
    auto* destroy = ragdoll.GetComponent<DestroyRagdoll>();
    ASSERT_NE(destroy, nullptr);
    EXPECT_TRUE(destroy->force);
}

TEST(ProjectileTemplates, EachFlightLawIsRepresented) {
    // A set drops repeats, so the eight projectiles must yield exactly three different values; a
    // lost law fails the count just as a fourth one does.
    std::set<NPCProjectileBullet::MissleType> laws;
    bool explosive = false;
    for (const char* name : {"Arrow", "Rock", "Spell", "Bullet", "Bomb", "Fireball", "Missile", "CannonBall"}) {
        GameObject& shot = Load(std::string("prefabs/projectiles/") + name);
        auto* bullet = shot.GetComponent<NPCProjectileBullet>();
        ASSERT_NE(bullet, nullptr) << name;
        EXPECT_NE(shot.GetComponent<Rigidbody>(), nullptr) << name;
        EXPECT_NE(shot.GetComponent<Collider>(), nullptr) << name;
        laws.insert(bullet->missileType);
        // Effect and radius are required only of explosive shots. The flag keeps the test from
        // passing when no shot in the list is explosive and these checks were skipped.
        if (bullet->isExplosive) {
            explosive = true;
            EXPECT_TRUE(bullet->ExplosionEffect) << name;
            EXPECT_GT(bullet->ExplosionRadius, 0) << name;
        }
    }
    EXPECT_EQ(laws.size(), 3u);
    EXPECT_TRUE(explosive);
    // The beam is checked apart from the list because it works through rayshoot, not through
    // NPCProjectileBullet.
    GameObject& beam = Load("prefabs/projectiles/Beam");
    ASSERT_NE(beam.GetComponent<rayshoot>(), nullptr);
    EXPECT_TRUE(beam.GetComponent<rayshoot>()->Trail);
}

}  // namespace
