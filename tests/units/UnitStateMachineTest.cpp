// The state machine: battle start per kind, the giant's animation speed, the
// loops' dispatch (and what they leave alone), the reused tick wait, the end
// of the loop once the unit has died.

#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCMovement.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Units of these tests fight in the sandbox, so they keep the statistics of their templates.
class StateMachine : public UnitField {
protected:
    void SetUp() override {
        // The base creates the battle manager, which units need when they join a roster.
        UnitField::SetUp();
        GameManager::Instance().Sandbox = true;
    }

    // Runs `seconds` of frames of 1/60 s.
    void RunSeconds(float seconds) { world.RunFor(seconds); }

    static NPCStateManager& MachineOf(NPCBehaviour& unit) { return *unit.GetStateMachine(); }
};

// Replaces the children with a single animated model, since the plain template has no Animator
// whose speed could be read.
Json WithModel(Json unit) {
    unit["children"] = Json::array({{{"name", "Model"}, {"components", Json::array({{{"type", "Animator"}}})}}});
    return unit;
}

}  // namespace

// The state to expect right after StartBattle, before any frame has run.
struct StartCase {
    NPCTypes kind;
    NPCStates afterFirstTick;
};

class BattleStart : public StateMachine, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BattleStart, RunsTheFirstTickAtOnceAndHandsTheBodyToPhysics) {
    const StartCase c = GetParam();
    NPCBehaviour& unit = SetUpUnit(UnitTemplate("Unit", NPCTeams::TeamA, c.kind));
    NPCStateManager& machine = MachineOf(unit);
    ASSERT_EQ(machine.State, NPCStates::Idle);
    // Checked beforehand, so that the disabled collider below is known to be the work of
    // StartBattle.
    ASSERT_TRUE(unit.boxCol->enabled());

    machine.StartBattle();
    // No frame has run since the call, so a changed state proves that the first tick happened
    // inside StartBattle and not after a first wait.
    EXPECT_EQ(machine.State, c.afterFirstTick);
    EXPECT_EQ(machine.runningRoutineCount(), 1u);
    // The box collider goes off and the rigid body stops being kinematic, so from here on physics
    // moves the unit.
    EXPECT_FALSE(unit.boxCol->enabled());
    EXPECT_FALSE(unit.GetComponent<Rigidbody>()->isKinematic);
}

// A ground unit's first tick is an idle tick whose counter starts at 0.5, so it searches at once.
INSTANTIATE_TEST_SUITE_P(Kinds, BattleStart,
                         ::testing::Values(StartCase{NPCTypes::Melee, NPCStates::Search},
                                           StartCase{NPCTypes::Ranged, NPCStates::Search},
                                           StartCase{NPCTypes::Cavalry, NPCStates::Search},
                                           StartCase{NPCTypes::Cars, NPCStates::Search},
                                           StartCase{NPCTypes::Ships, NPCStates::Search},
                                           StartCase{NPCTypes::AirWithStaticFire, NPCStates::FlyUp}));

// This kind starts no loop of its own. On the ground it is still switched to FlyUp, in the air it
// stays Idle, and in both cases nothing runs that could take it further.
TEST_F(StateMachine, AircraftWithoutTierNeverActs) {
    for (bool inAir : {false, true}) {
        Json unit = UnitTemplate("Plane", NPCTeams::TeamA, NPCTypes::AirWithContinueFire);
        ComponentOf(unit, "NPCBehaviourType")["InAir"] = inAir;
        NPCStateManager& machine = MachineOf(SetUpUnit(unit));
        machine.StartBattle();
        EXPECT_EQ(machine.State, inAir ? NPCStates::Idle : NPCStates::FlyUp) << "InAir " << inAir;
        EXPECT_EQ(machine.runningRoutineCount(), 0u);
    }
}

TEST_F(StateMachine, GiantMeleeAnimatesAtItsOwnSpeed) {
    struct Case {
        NPCTypes kind;
        const char* era;
        Json giantSpeed;
        float animationSpeed;
    };
    // A null speed leaves the field at its default, which gives 2 for a melee giant; 3.5 replaces
    // that. The last two cases each lack one condition, era or kind, and stay at 1.
    for (const Case& c : {Case{NPCTypes::Melee, "Giant", nullptr, 2}, Case{NPCTypes::Melee, "Giant", 3.5, 3.5f},
                          Case{NPCTypes::Melee, "None", nullptr, 1}, Case{NPCTypes::Ranged, "Giant", nullptr, 1}}) {
        Json unit = WithModel(UnitTemplate("Unit", NPCTeams::TeamA, c.kind));
        ComponentOf(unit, "NPCBehaviourType")["Era"] = c.era;
        if (!c.giantSpeed.is_null()) ComponentOf(unit, "NPCBehaviourType")["GiantAnimationSpeed"] = c.giantSpeed;
        NPCBehaviour& npc = SetUpUnit(unit);
        MachineOf(npc).StartBattle();
        EXPECT_FLOAT_EQ(npc.transform().Find("Model")->gameObject().GetComponent<Animator>()->speed, c.animationSpeed)
            << EnumName(c.kind) << " " << c.era;
    }
}

// Tells whether the loop of a kind has a retreat operation to run.
struct IdleStateCase {
    NPCTypes kind;
    bool retreatRuns;
};

class RetreatState : public StateMachine, public ::testing::WithParamInterface<IdleStateCase> {};

// Forces every kind into Retreat. A loop without such an operation must leave the unit alone, yet
// go on ticking, so that a later change of state is still picked up.
TEST_P(RetreatState, OnlyLoopsWithARetreatServeIt) {
    const IdleStateCase c = GetParam();
    Json unit = UnitTemplate("Unit", NPCTeams::TeamA, c.kind);
    // Far more than the ticks of one second add up to, so the retreat cannot finish and change the
    // state during the test.
    ComponentOf(unit, "NPCBehaviourType")["retreatCoolDown"] = 1000;
    NPCBehaviour& npc = SetUpUnit(unit);
    NPCStateManager& machine = MachineOf(npc);
    machine.StartBattle();
    machine.ChangeNPCState(NPCStates::Retreat);
    // A recognisable value: an idle tick would change it, so finding it untouched shows that no
    // idle operation ran in place of the retreat.
    npc.IdleTime = 0.25f;

    RunSeconds(1.0f);
    EXPECT_EQ(machine.State, NPCStates::Retreat);
    EXPECT_FLOAT_EQ(npc.IdleTime, 0.25f);
    // The cooldown grows with each retreat tick, so a value above zero is the trace that the
    // operation ran.
    EXPECT_EQ(npc.GetBehaviouType()->cooldown > 0, c.retreatRuns);
    EXPECT_EQ(machine.runningRoutineCount(), 1u) << "the loop keeps ticking";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RetreatState,
                         ::testing::Values(IdleStateCase{NPCTypes::Melee, false}, IdleStateCase{NPCTypes::Ranged, false},
                                           IdleStateCase{NPCTypes::Ships, false}, IdleStateCase{NPCTypes::Cavalry, true},
                                           IdleStateCase{NPCTypes::Cars, true}));

TEST_F(StateMachine, TickWaitIsMadeOnceAtStartUp) {
    Json unit = UnitTemplate("Rider", NPCTeams::TeamA, NPCTypes::Cavalry);
    ComponentOf(unit, "NPCStateManager")["UpdateDelay"] = 0.5;
    ComponentOf(unit, "NPCBehaviourType")["retreatCoolDown"] = 1000;
    NPCBehaviour& npc = SetUpUnit(unit);
    NPCStateManager& machine = MachineOf(npc);
    machine.StartBattle();
    machine.ChangeNPCState(NPCStates::Retreat);
    // Changed only after the start, when the wait already exists. The loop must keep its
    // half-second rhythm.
    machine.UpdateDelay = 0.01f;

    RunSeconds(2.0f);
    // One retreat tick per half second: four in two seconds, not two hundred.
    EXPECT_NEAR(npc.GetBehaviouType()->cooldown, 0.4f, 0.11f);
}

TEST_F(StateMachine, NoOperationRunsOnceIsAliveIsCleared) {
    NPCBehaviour& npc = SetUpUnit(UnitTemplate());
    NPCStateManager& machine = MachineOf(npc);
    machine.StartBattle();
    // The loop is waiting between ticks at this moment. It must notice the cleared flag when it
    // wakes and end without another operation.
    machine.IsAlive = false;
    // Idle is chosen because its tick leaves traces: it would raise IdleTime or move the unit on
    // to Search.
    machine.ChangeNPCState(NPCStates::Idle);
    npc.IdleTime = 0;

    RunSeconds(1.0f);
    EXPECT_FLOAT_EQ(npc.IdleTime, 0);
    EXPECT_EQ(machine.State, NPCStates::Idle);
    EXPECT_EQ(machine.runningRoutineCount(), 0u);
}

TEST_F(StateMachine, ChangeNPCStateOnlySetsTheState) {
    NPCBehaviour& npc = SetUpUnit(UnitTemplate());
    NPCStateManager& machine = MachineOf(npc);
    machine.ChangeNPCState(NPCStates::Strafe);
    // Repeating the current state must be harmless too.
    machine.ChangeNPCState(NPCStates::Strafe);
    EXPECT_EQ(machine.State, NPCStates::Strafe);
    EXPECT_EQ(machine.runningRoutineCount(), 0u) << "no loop runs before the battle starts";
}

TEST_F(StateMachine, ShipListsTheAircraftOfItsActiveParkingSpots) {
    // Describes a parking spot whose aircraft is named by reference; all objects are parsed
    // together, so the name may point to another root.
    auto parking = [](const char* name, const char* plane, bool active) {
        return Json{{"name", name},
                    {"active", active},
                    {"components", Json::array({{{"type", "PlaneParking"},
                                                 {"PlaneToParkBehaviour", {{"ref", plane}, {"component", "NPCBehaviour"}}}}})}};
    };
    Json ship = UnitTemplate("Ship", NPCTeams::TeamA, NPCTypes::Ships);
    // The inactive hangar stands before Deck3, so skipping it must close the gap: Plane3 lands at
    // index 2 and the list has three entries, not four.
    ship["children"] = Json::array({parking("Deck1", "Plane1", true), parking("Deck2", "Plane2", true),
                                    parking("Hangar", "Plane4", false), parking("Deck3", "Plane3", true)});
    Json objects = Json::array();
    for (const char* plane : {"Plane1", "Plane2", "Plane3", "Plane4"})
        objects.push_back(UnitTemplate(plane, NPCTeams::TeamA, NPCTypes::AirWithContinueFire));
    objects.push_back(ship);
    ObjectForest forest = SceneLoader::ParseObjects(objects, "test fleet");
    SceneLoader::AddToWorld(world, std::move(forest));
    // Set-up has to run before the battle starts, for the planes as well as for the ship.
    Frame();

    NPCBehaviour& shipUnit = *world.Find("Ship")->GetComponent<NPCBehaviour>();
    MachineOf(shipUnit).StartBattle();
    ASSERT_EQ(shipUnit.PlaneStoppingPoint.size(), 3u);
    EXPECT_EQ(shipUnit.PlaneStoppingPoint[0].get(), world.Find("Plane1")->GetComponent<NPCBehaviour>());
    EXPECT_EQ(shipUnit.PlaneStoppingPoint[1].get(), world.Find("Plane2")->GetComponent<NPCBehaviour>());
    EXPECT_EQ(shipUnit.PlaneStoppingPoint[2].get(), world.Find("Plane3")->GetComponent<NPCBehaviour>());
    EXPECT_EQ(MachineOf(shipUnit).State, NPCStates::Search) << "then it fights like a ranged unit";
}
