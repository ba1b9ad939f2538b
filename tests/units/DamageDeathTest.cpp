// Damage and the death of a ground unit: the damage rule and its hit effect,
// the death sequence's bookkeeping (roster, attacker lists, battle end), the
// four death presentations and the dismantling of the dead unit.

#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "platform/ObjectPool.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rendering/MeshRenderer.h"
#include "units/DeathMovement.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/NPCWeapon.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Units come from Soldier and are hurt or killed directly, mostly without a running battle. Clones
// of the effect templates are then looked up in the world by template name, so a test's units must
// not share a name with a template.
class DamageAndDeath : public UnitField {
protected:
    // Effect and body templates: loaded, never live, cloned by the unit.
    ObjectForest templates;

    void SetUp() override {
        UnitField::SetUp();
        // With Sandbox on, team B units keep the statistics of their template, so results do not
        // depend on the asset catalogue.
        GameManager::Instance().Sandbox = true;
        // Blood carries a yaw of 90 degrees so that a test can tell whether its clone kept the
        // template's rotation; with no rotation that check would prove nothing.
        templates = SceneLoader::ParseObjects(
            Json::array({{{"name", "Blood"}, {"rotation", {0, 90, 0}}},
                         {{"name", "Ragdoll"}, {"children", Json::array({{{"name", "Mesh"},
                                                                           {"components", Json::array({{{"type", "MeshRenderer"}}})}}})}},
                         {{"name", "Wreck"}},
                         {{"name", "Smoke"}}}),
            "test effects");
    }

    // Only root objects are searched, so the ragdoll's "Mesh" child is not found. The reference
    // points into the forest held by the fixture and is valid for the length of the test.
    GameObject& Template(const std::string& name) {
        for (GameObject* root : templates.roots)
            if (root->name == name) return *root;
        throw std::runtime_error("no template " + name);
    }

    // A unit with a hit-effect point two units above its feet.
    NPCBehaviour& Soldier(const std::string& name, NPCTeams team, Vector3 position = {}) {
        Json unit = UnitTemplate(name, team, NPCTypes::Melee, position);
        unit["children"] = Json::array({{{"name", "EffectPoint"}, {"position", {0, 2, 0}}},
                                        {{"name", "Body"}, {"components", Json::array({{{"type", "MeshRenderer"}}})}},
                                        {{"name", "Helmet"}, {"position", {0, 1.8, 0}}}});
        // References are paths that begin with the unit's own name: Soldier("Dying", ...) binds to
        // "Dying/EffectPoint". The children added above must keep these names.
        ComponentOf(unit, "NPCBehaviourType")["EffectPoint"] = {{"ref", name + "/EffectPoint"}};
        ComponentOf(unit, "NPCBehaviourType")["ChildThrowing"] = {{"ref", name + "/Helmet"}};
        return SetUpUnit(unit);
    }

    // Blood and smoke effects are both taken from this pool, so its spawned count tells how many
    // effects are showing.
    ObjectPool& Effects() { return world.Module<PoolManager>().Pool("Projectiles"); }
    static NPCStates StateOf(NPCBehaviour& unit) { return unit.GetStateMachine()->State; }
};

}  // namespace

// The first two fields are the input of one hit, the last two the expected outcome.
struct HitCase {
    float health;
    float damage;
    float healthAfter;
    bool dies;
};

class DamageRule : public DamageAndDeath, public ::testing::WithParamInterface<HitCase> {};

TEST_P(DamageRule, HealthFallsAndZeroOrBelowKills) {
    const HitCase c = GetParam();
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA);
    unit.Health = c.health;
    unit.ReceiveDamage(c.damage);
    EXPECT_FLOAT_EQ(unit.Health, c.healthAfter);
    // Comparing the two booleans tests both directions: a killing hit must lead to Dead and a
    // survivable one must not.
    EXPECT_EQ(StateOf(unit) == NPCStates::Dead, c.dies);
}

// An exact kill, a hit that leaves half a point, an overkill and a hit of nothing. The overkill
// shows the floor: 25 damage on 10 health leaves 0, not -15.
INSTANTIATE_TEST_SUITE_P(Hits, DamageRule,
                         ::testing::Values(HitCase{10, 10, 0, true}, HitCase{10, 9.5f, 0.5f, false},
                                           HitCase{10, 25, 0, true}, HitCase{100, 0, 100, false}));

TEST_F(DamageAndDeath, HitShowsTheBloodEffectForHalfASecond) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA, {4, 0, 0});
    unit.GetBehaviouType()->BloodEffect = TemplateRef(Template("Blood"));
    unit.ReceiveDamage(30);
    EXPECT_FLOAT_EQ(unit.Health, 70);
    ASSERT_EQ(Effects().spawnedCount(), 1);
    const GameObject* blood = world.Find("Blood");
    ASSERT_NE(blood, nullptr);
    // The unit stands at (4, 0, 0) and its effect point is 2 above its feet, which gives (4, 2,
    // 0).
    EXPECT_NEAR((blood->transform().position() - Vector3(4, 2, 0)).magnitude(), 0, 1e-4f);
    EXPECT_NEAR(blood->transform().eulerAngles().y, 90, 1e-3f) << "the effect keeps its template's rotation";

    // After 0.4 s the effect is still out; 0.2 s more makes 0.6 s, past the half second, and the
    // pool has it back.
    world.RunFor(0.4f);
    EXPECT_EQ(Effects().spawnedCount(), 1);
    world.RunFor(0.2f);
    EXPECT_EQ(Effects().spawnedCount(), 0);
}

TEST_F(DamageAndDeath, NoEffectWithoutBloodTemplateOrOnTheKillingHit) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA);
    unit.ReceiveDamage(30);
    EXPECT_FLOAT_EQ(unit.Health, 70);
    EXPECT_EQ(Effects().spawnedCount(), 0);

    // The template is set only now, so the first hit tested a missing template and the next one
    // tests the killing hit. That hit takes exactly the 70 health left.
    unit.GetBehaviouType()->BloodEffect = TemplateRef(Template("Blood"));
    unit.ReceiveDamageGiant(70);
    EXPECT_FLOAT_EQ(unit.Health, 0);
    EXPECT_EQ(StateOf(unit), NPCStates::Dead);
    EXPECT_EQ(Effects().spawnedCount(), 0);
}

TEST_F(DamageAndDeath, HitsOnADyingUnitOnlyRaiseTheEventAndKeepItDead) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA);
    unit.GetBehaviouType()->BloodEffect = TemplateRef(Template("Blood"));
    int hitsHeard = 0;
    unit.GetComponent<NPCEvents>()->OnRecieveDamage.AddListener([&] { ++hitsHeard; });
    // Health is set to zero directly and the state forced to Attack, so the Dead state found below
    // can only come from ReceiveDamage.
    unit.Health = 0;
    unit.GetStateMachine()->ChangeNPCState(NPCStates::Attack);

    unit.ReceiveDamage(5);
    EXPECT_EQ(hitsHeard, 1);
    EXPECT_FLOAT_EQ(unit.Health, 0);
    EXPECT_EQ(StateOf(unit), NPCStates::Dead);
    EXPECT_EQ(Effects().spawnedCount(), 0);
}

TEST_F(DamageAndDeath, DeathLeavesRosterAndAttackerListsAndDismantlesTheUnit) {
    NPCBehaviour& dying = Soldier("Dying", NPCTeams::TeamA);
    NPCBehaviour& buddy = Soldier("Buddy", NPCTeams::TeamA, {5, 0, 0});
    NPCBehaviour& foe = Soldier("Foe", NPCTeams::TeamB, {0, 0, 6});
    // Placing units may already have entered attackers through their first target search, so the
    // list is emptied to start from a known count.
    foe.ClearAttackerList();
    foe.AssignAttacker(&dying.transform(), &dying);
    foe.AssignAttacker(&buddy.transform(), &buddy);
    // The dying unit is entered a second time on purpose: its death must remove both entries and
    // bring the count from 3 to 1, leaving the buddy.
    foe.AssignAttacker(&dying.transform(), &dying);
    dying.TargetAI_T = &foe.transform();
    dying.TargetAI_B = &foe;
    int deathsHeard = 0;
    dying.GetComponent<NPCEvents>()->OnDead.AddListener([&] { ++deathsHeard; });
    // Taken before the death, because the unit's NPCBehaviour is gone one frame later while the
    // state manager stays on longer. From then on the object is reached through the machine.
    NPCStateManager& machine = *dying.GetStateMachine();

    dying.Dead();
    EXPECT_EQ(deathsHeard, 1);
    EXPECT_EQ(foe.CurrentAttackers, 1);
    ASSERT_EQ(foe.NPCAttackers.size(), 1u);
    EXPECT_EQ(foe.NPCAttackers[0].AI.get(), &buddy);
    // The team counter and the roster list are separate data, so both are checked to have dropped
    // the unit.
    EXPECT_EQ(manager->TeamACount, 1);
    ASSERT_EQ(manager->TeamA_NPC.size(), 1u);
    EXPECT_EQ(manager->TeamA_NPC[0].AI.get(), &buddy);
    EXPECT_FALSE(machine.IsAlive);
    EXPECT_EQ(machine.gameObject().name, "Dying(DEAD)");
    EXPECT_TRUE(machine.GetComponent<Rigidbody>()->useGravity);

    GameObject& body = machine.gameObject();
    // One frame lets the first group of removals take effect. The components that stay past it are
    // checked next, and go in a second group about two seconds after the death.
    Frame();
    EXPECT_EQ(body.GetComponent<NPCBehaviour>(), nullptr);
    EXPECT_EQ(body.GetComponent<NPCMovement>(), nullptr);
    EXPECT_EQ(body.GetComponent<NPCWeapon>(), nullptr);
    EXPECT_EQ(body.GetComponent<NPCEvents>(), nullptr);
    EXPECT_EQ(body.GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_NE(body.GetComponent<NPCAnimator>(), nullptr);
    EXPECT_NE(body.GetComponent<NPCBehaviourType>(), nullptr);
    EXPECT_NE(body.GetComponent<NPCStateManager>(), nullptr);
    EXPECT_NE(body.GetComponent<DeathMovement>(), nullptr);

    world.RunFor(2.1f);
    EXPECT_EQ(body.GetComponent<NPCAnimator>(), nullptr);
    EXPECT_EQ(body.GetComponent<NPCBehaviourType>(), nullptr);
    EXPECT_EQ(body.GetComponent<NPCStateManager>(), nullptr);
    EXPECT_EQ(world.Find("Dying(DEAD)"), &body) << "the remains stay until they have sunk";
}

TEST_F(DamageAndDeath, DeadStateRunsTheDeathSequenceAtTheNextTick) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA);
    // The second unit keeps team A in the field, so the count falls from 2 to 1 instead of to
    // zero.
    Soldier("Other", NPCTeams::TeamA, {3, 0, 0});
    NPCStateManager& machine = *unit.GetStateMachine();
    machine.StartBattle();
    unit.ReceiveDamage(1000);
    EXPECT_EQ(machine.State, NPCStates::Dead);
    EXPECT_EQ(manager->TeamACount, 2) << "still in the roster until the next tick";

    // Long enough for the state machine's next tick, which is where the Dead state turns into the
    // death sequence.
    world.RunFor(0.15f);
    EXPECT_EQ(manager->TeamACount, 1);
    EXPECT_NE(world.Find("Unit(DEAD)"), nullptr);
}

TEST_F(DamageAndDeath, LastEnemyDeathEndsTheBattleWithTeamBWipedOut) {
    GameObject& completed = world.CreateGameObject("BattleCompleted");
    // It starts inactive so that finding it active later can only mean that the battle end
    // switched it on.
    completed.SetActive(false);
    manager->BattleCompleted = &completed;
    Soldier("Survivor", NPCTeams::TeamA);
    NPCBehaviour& last = Soldier("Last", NPCTeams::TeamB, {0, 0, 6});

    last.Dead();
    EXPECT_EQ(manager->TeamBCount, 0);
    world.RunFor(1.1f);
    EXPECT_TRUE(completed.activeSelf()) << "the battle end saw team B at zero";
}

TEST_F(DamageAndDeath, ByAnimationSinksTheUnitAndSpawnsItsParticle) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA, {2, 0, 3});
    unit.GetBehaviouType()->Particle = TemplateRef(Template("Smoke"));
    // The object is kept before Dead() because the behaviour itself does not outlast the death.
    GameObject& body = unit.gameObject();
    unit.Dead();
    EXPECT_NE(body.GetComponent<DeathMovement>(), nullptr);
    ASSERT_EQ(Effects().spawnedCount(), 1);
    const GameObject* smoke = world.Find("Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_NEAR((smoke->transform().position() - Vector3(2, 0, 3)).magnitude(), 0, 1e-4f);
}

TEST_F(DamageAndDeath, ByRagdollHidesTheUnitAndLeavesItStanding) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamB, {1, 0, 8});
    unit.GetBehaviouType()->DeadEffect = DeadType::ByRagdoll;
    unit.GetBehaviouType()->RagDoll = TemplateRef(Template("Ragdoll"));
    GameObject& body = unit.gameObject();
    unit.Dead();

    EXPECT_FALSE(body.transform().Find("Body")->gameObject().GetComponent<MeshRenderer>()->enabled());
    EXPECT_EQ(body.GetComponent<DeathMovement>(), nullptr);
    const GameObject* ragdoll = world.Find("Ragdoll");
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_NEAR((ragdoll->transform().position() - Vector3(1, 0, 8)).magnitude(), 0, 1e-4f);
    // Team B units face along -z, a yaw of 180 degrees, so a ragdoll left at its template's
    // rotation would fail here.
    EXPECT_NEAR(ragdoll->transform().eulerAngles().y, 180, 1e-3f) << "the body lies where the team B unit faced";

    // The hidden unit stays, but no longer blocks anyone once the lingering components are gone.
    Ref<GameObject> hidden = &body;
    // At 1.9 s the body must still be there; at 2.1 s it must be gone, which brackets the two
    // seconds of lingering.
    world.RunFor(1.9f);
    EXPECT_NE(body.GetComponent<Rigidbody>(), nullptr);
    world.RunFor(0.2f);
    // The Ref turns empty if the object is destroyed, so this has to hold before the object is
    // used again.
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(body.GetComponentsInChildren<Collider>(true).empty());
    EXPECT_EQ(body.GetComponent<Rigidbody>(), nullptr);
}

TEST_F(DamageAndDeath, ByThrowingChildFlingsThePartAndSinksTheUnit) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA, {0, 0, 2});
    unit.GetBehaviouType()->DeadEffect = DeadType::ByThrowingChild;
    GameObject& body = unit.gameObject();
    GameObject& helmet = body.transform().Find("Helmet")->gameObject();
    unit.Dead();

    EXPECT_EQ(helmet.transform().parent(), nullptr);
    // The helmet sat 1.8 above a unit standing at height 0, so leaving its parent must not change
    // its world height.
    EXPECT_NEAR(helmet.transform().position().y, 1.8f, 1e-4f) << "it keeps its world placement";
    ASSERT_NE(helmet.GetComponent<Rigidbody>(), nullptr);
    ASSERT_NE(helmet.GetComponent<BoxCollider>(), nullptr);
    EXPECT_FALSE(helmet.GetComponent<BoxCollider>()->enabled());
    ASSERT_NE(helmet.GetComponent<ConstantForce>(), nullptr);
    // The comparison allows only a few float steps, so a force of zero would fail even though the
    // expected one is tiny.
    EXPECT_FLOAT_EQ(helmet.GetComponent<ConstantForce>()->force.y, -0.00000001f);
    EXPECT_NE(body.GetComponent<DeathMovement>(), nullptr);

    world.RunFor(0.1f);
    const Vector3 flight = helmet.GetComponent<Rigidbody>()->velocity();
    EXPECT_LT(flight.z, -1.0f) << "the impulse (0, 5, -5) sends it backwards";

    // Without a collider the part falls through the ground: it goes with the unit.
    Ref<GameObject> part = &helmet;
    world.RunFor(8.0f);
    EXPECT_FALSE(part) << "the thrown part is removed like the unit's remains";
}

TEST_F(DamageAndDeath, ByReplacingObjectPutsTheReplacementInPlace) {
    NPCBehaviour& unit = Soldier("Unit", NPCTeams::TeamA, {6, 0, 1});
    unit.GetBehaviouType()->DeadEffect = DeadType::ByReplacingObject;
    unit.GetBehaviouType()->DeadReplacement = TemplateRef(Template("Wreck"));
    GameObject& body = unit.gameObject();
    unit.Dead();

    // The template is not live in the world, so a hit for this name is the clone made by the
    // death.
    const GameObject* wreck = world.Find("Wreck");
    ASSERT_NE(wreck, nullptr);
    EXPECT_NEAR((wreck->transform().position() - Vector3(6, 0, 1)).magnitude(), 0, 1e-4f);
    EXPECT_NE(body.GetComponent<DeathMovement>(), nullptr);
    EXPECT_NE(wreck->GetComponent<DeathMovement>(), nullptr) << "the wreck sinks and goes too";
}
