// The weapon's initialisation, the melee blow through the armed trigger, the
// giant's camera shake, the strike sounds and the beam's line.

#include <gtest/gtest.h>

#include "cameras/CameraMovement.h"
#include "flow/GameManager.h"
#include "platform/audio/AudioModule.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/rendering/LineRenderer.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCMeleeWeaponAttack.h"
#include "units/NPCWeapon.h"
#include "units/rayshoot.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// A unit whose sword carries the melee trigger, unarmed until a blow.
Json Swordsman(const std::string& name, NPCTeams team, Vector3 position = {}) {
    Json unit = UnitTemplate(name, team, NPCTypes::Melee, position);
    // Units here start with 100 health, so one hit leaves 65, the value the tests look for.
    ComponentOf(unit, "NPCBehaviour")["Damage"] = 35;
    // The trigger is 2 long and centred one unit ahead, so it covers z 0 to 2 in front of the
    // unit. It starts disabled because FireWeapon is what arms it.
    unit["children"] = Json::array(
        {{{"name", "Sword"},
          {"position", {0, 1, 1}},
          {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"enabled", false}, {"size", {0.5, 0.5, 2}}},
                                       {{"type", "NPCMeleeWeaponAttack"}}})}}});
    return unit;
}

// Builds units with Swordsman, arms the blade through FireWeapon and then either reports contacts
// to it by hand or lets the physics find them. The collider's enabled flag carries the armed state
// between the two: a blow sets it and the first enemy hit clears it.
class MeleeWeapon : public UnitField {
protected:
    void SetUp() override {
        UnitField::SetUp();
        GameManager::Instance().Sandbox = true;
    }
    static NPCMeleeWeaponAttack& BladeOf(NPCBehaviour& unit) {
        // The result is dereferenced without a check, so the unit must come from Swordsman, which
        // gives it a blade.
        return *unit.GetComponentInChildren<NPCMeleeWeaponAttack>();
    }
};

}  // namespace

struct InitCase {
    NPCTeams team;
    const char* weapon;
    const char* targetMask;
    // A bit mask with one layer set, unlike the blade's EnemyLayer, which holds the plain layer
    // number. It stays 0 for a melee weapon.
    int32_t layerIndex;
};

class WeaponInit : public MeleeWeapon, public ::testing::WithParamInterface<InitCase> {};

TEST_P(WeaponInit, AimsAtTheEnemyTeamsLayer) {
    const InitCase c = GetParam();
    Json unit = Swordsman("Unit", c.team);
    ComponentOf(unit, "NPCWeapon")["Weapon"] = c.weapon;
    NPCBehaviour& npc = SetUpUnit(unit);
    const NPCWeapon& weapon = *npc.GetComponent<NPCWeapon>();

    EXPECT_EQ(weapon.TargetMask, c.targetMask);
    EXPECT_EQ(FieldOf<int32_t>(weapon, "LayerIndex"), c.layerIndex);
    // The weapon takes its damage from the unit's behaviour during set-up.
    EXPECT_FLOAT_EQ(weapon.DamageAmount, 35);
    EXPECT_EQ(FieldOf<std::string>(weapon, "MeleeAttack"), DescribeObject(&BladeOf(npc)));
}

INSTANTIATE_TEST_SUITE_P(Teams, WeaponInit,
                         ::testing::Values(InitCase{NPCTeams::TeamA, "PROJECTILE", "TeamB", 1 << 11},
                                           InitCase{NPCTeams::TeamB, "SEQUENCIAL", "TeamA", 1 << 10},
                                           InitCase{NPCTeams::TeamA, "MELEE", "TeamB", 0}));

TEST_F(MeleeWeapon, BlowArmsTheTriggerForTheEnemyLayer) {
    for (NPCTeams team : {NPCTeams::TeamA, NPCTeams::TeamB}) {
        NPCBehaviour& npc = SetUpUnit(Swordsman("Unit", team));
        NPCMeleeWeaponAttack& blade = BladeOf(npc);
        ASSERT_TRUE(blade.Col);
        EXPECT_FALSE(blade.Col->enabled());
        // Changed after set-up, when the weapon has already stored 35, so a blade that reads 50
        // proves that the value is taken at the blow.
        npc.Damage = 50;  // the blow carries the unit's damage of the moment

        npc.GetComponent<NPCWeapon>()->FireWeapon();
        EXPECT_TRUE(blade.Col->enabled());
        EXPECT_FLOAT_EQ(blade.Damage, 50);
        EXPECT_EQ(blade.EnemyLayer, team == NPCTeams::TeamA ? 11 : 10) << EnumName(team);
    }
}

TEST_F(MeleeWeapon, ArmedTriggerHurtsOnlyTheFirstEnemyItTouches) {
    NPCBehaviour& attacker = SetUpUnit(Swordsman("Attacker", NPCTeams::TeamA));
    NPCBehaviour& friendUnit = SetUpUnit(UnitTemplate("Friend", NPCTeams::TeamA, NPCTypes::Melee, {3, 0, 0}));
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 10}));
    NPCBehaviour& second = SetUpUnit(UnitTemplate("Second", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 20}));
    GameObject& ground = world.CreateGameObject("Ground");
    // A collider with no unit behind it, to check that touching one neither fails nor uses up the
    // blow.
    BoxCollider& groundCollider = ground.AddComponent<BoxCollider>();
    NPCMeleeWeaponAttack& blade = BladeOf(attacker);
    attacker.GetComponent<NPCWeapon>()->FireWeapon();

    // Contacts are reported by hand, so their order is fixed and the units may stand well out of
    // reach.
    blade.OnTriggerEnter(groundCollider);
    blade.OnTriggerEnter(*friendUnit.GetComponent<CapsuleCollider>());
    EXPECT_FLOAT_EQ(friendUnit.Health, 100);
    EXPECT_TRUE(blade.Col->enabled()) << "ground and friends leave the blow armed";

    blade.OnTriggerEnter(*enemy.GetComponent<CapsuleCollider>());
    EXPECT_FLOAT_EQ(enemy.Health, 65);
    EXPECT_FALSE(blade.Col->enabled());
    // Physics can report several contacts in one step, even after the first has disabled the
    // collider, so the blade must check its armed state itself.
    blade.OnTriggerEnter(*second.GetComponent<CapsuleCollider>());
    EXPECT_FLOAT_EQ(second.Health, 100) << "a disarmed blade hurts nobody, even within the same step";
}

TEST_F(MeleeWeapon, MissedBlowStaysArmedForTheNextEnemy) {
    NPCBehaviour& attacker = SetUpUnit(Swordsman("Attacker", NPCTeams::TeamA));
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 10}));
    NPCMeleeWeaponAttack& blade = BladeOf(attacker);
    NPCWeapon& weapon = *attacker.GetComponent<NPCWeapon>();
    weapon.FireWeapon();
    world.RunFor(1.0f);  // nothing in reach
    EXPECT_TRUE(blade.Col->enabled());
    // Firing again while still armed must not store up a second hit.
    weapon.FireWeapon();
    blade.OnTriggerEnter(*enemy.GetComponent<CapsuleCollider>());
    EXPECT_FLOAT_EQ(enemy.Health, 65) << "one hit, not one per blow";
}

TEST_F(MeleeWeapon, BlowReachesAnEnemyStandingInTheTrigger) {
    NPCBehaviour& attacker = SetUpUnit(Swordsman("Attacker", NPCTeams::TeamA));
    // 1.5 lies inside the trigger's reach of 0 to 2, so the enemy already overlaps it before the
    // blow.
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 1.5f}));
    for (NPCBehaviour* unit : {&attacker, &enemy}) unit->GetStateMachine()->StartBattle();
    enemy.GetStateMachine()->IsAlive = false;  // stands still
    attacker.GetStateMachine()->IsAlive = false;
    // Lets the physics run with the overlap in place while the trigger is still disabled.
    world.RunFor(0.1f);
    ASSERT_FLOAT_EQ(enemy.Health, 100) << "the unarmed trigger hurts nobody";

    attacker.GetComponent<NPCWeapon>()->FireWeapon();
    // Nobody moves, so the hit has to come from enabling the trigger around an enemy that is
    // already inside.
    world.RunFor(0.1f);
    EXPECT_FLOAT_EQ(enemy.Health, 65);
    EXPECT_FALSE(BladeOf(attacker).Col->enabled());
}

TEST_F(MeleeWeapon, GiantBlowShakesTheBattleCameraHalfASecondLater) {
    GameObject& cameraObject = world.CreateGameObject("BattleCamera");
    CameraMovement& camera = cameraObject.AddComponent<CameraMovement>();
    camera.SetEnabled(false);  // holds the shake request instead of playing it out

    // Both units are built alike apart from the name, so the name alone decides whether the camera
    // shakes.
    for (const char* name : {"Giant", "Knight"}) {
        NPCBehaviour& npc = SetUpUnit(Swordsman(name, NPCTeams::TeamA));
        npc.GetComponent<NPCWeapon>()->FireWeapon();
        // The checks at 0.45 s and 0.55 s enclose the half-second delay.
        world.RunFor(0.45f);
        EXPECT_FALSE(camera.shaketrue) << name;
        world.RunFor(0.1f);
        EXPECT_EQ(camera.shaketrue, std::string(name) == "Giant") << name;
        // Cleared by hand, since the disabled camera never uses up the request and it would carry
        // over to the next unit.
        camera.shaketrue = false;
    }
}

TEST_F(MeleeWeapon, EveryStrikePlaysTheWeaponSoundAndTheUnitClip) {
    // The clips are registered first, because the unit refers to them by path when it is built.
    AssetRef<AudioClip>::Provide("sounds/swing", std::make_shared<AudioClip>());
    AssetRef<AudioClip>::Provide("sounds/shout", std::make_shared<AudioClip>());
    Json unit = Swordsman("Attacker", NPCTeams::TeamA);
    unit["components"].push_back({{"type", "AudioSource"}});
    ComponentOf(unit, "NPCWeapon")["AttackSound"] = "sounds/swing";
    ComponentOf(unit, "NPCBehaviour")["Clip"] = "sounds/shout";
    // With a delay of 0.1 a single tick fills the counter, so each of the two attack calls is a
    // strike.
    ComponentOf(unit, "NPCBehaviour")["AttackDelay"] = 0.1;
    NPCBehaviour& attacker = SetUpUnit(unit);
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 3}));
    attacker.TargetAI_T = &enemy.transform();
    attacker.TargetAI_B = &enemy;

    attacker.Attack();
    attacker.Attack();
    const AudioModule& audio = world.Module<AudioModule>();
    EXPECT_EQ(audio.HeardCount("sounds/swing"), 2);
    EXPECT_EQ(audio.HeardCount("sounds/shout"), 2);
}

TEST(Beam, DrawRayJoinsItsStartAndAimPoints) {
    World world;
    GameObject& beam = world.CreateGameObject("Beam");
    LineRenderer& line = beam.AddComponent<LineRenderer>();
    rayshoot& ray = beam.AddComponent<rayshoot>();
    ray.Trail = &line;
    ray.StartPoint = {1, 2, 3};
    ray.AimPoint = {-4, 0.5f, 9};
    ray.DrawRay();
    ASSERT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.GetPosition(0), Vector3(1, 2, 3));
    EXPECT_EQ(line.GetPosition(1), Vector3(-4, 0.5f, 9));

    // With the reference emptied, the call must return before it touches the line.
    ray.Trail.reset();
    ray.DrawRay();  // a beam without its line draws nothing and does not fail
}
