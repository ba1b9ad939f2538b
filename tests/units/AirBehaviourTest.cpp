// The air behaviours tick by tick: take-off length, the landing test, the
// turning rates of chase and break-away, the search that keeps its course,
// and the attack run that always ends in a retreat.

#include <gtest/gtest.h>

#include "units/NPCBehaviourType.h"
#include "units/NPCMovement.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Drives an aircraft's behaviour methods directly, one call per tick, and reads the resulting
// state, turning rate and counters. A test first calls MakePlane, which fills the pointers below,
// then places an enemy or landing point, sets the state it wants and calls the method for that
// state. The pointers are null until MakePlane has run. Setting the state comes before the call
// because the checks are about which state the method leaves behind.
class AirUnit : public UnitField {
protected:
    NPCBehaviour* plane = nullptr;
    NPCStateManager* state = nullptr;
    NPCBehaviourType* kind = nullptr;
    NPCMovement* mover = nullptr;

    void MakePlane(AirForceTier tier, Vector3 at = {}, float moveUpTime = 2) {
        Json unit = UnitTemplate("Plane", NPCTeams::TeamA, NPCTypes::AirWithContinueFire, at);
        // A reference into the template, so the writes below change the unit itself; they must
        // come before SetUpUnit builds it.
        Json& type = ComponentOf(unit, "NPCBehaviourType");
        type["Tier"] = EnumName(tier);
        type["moveUpTime"] = moveUpTime;
        // The two turning rates differ so that a test can tell from RotateSpeed which one was
        // applied.
        type["rotatespeed"] = 2.5;
        type["AttackRotateSpeed"] = 4;
        ComponentOf(unit, "NPCBehaviour")["AttackDelay"] = 0.5;
        // Compared with squared distances: 400 means a reach of 20 units.
        ComponentOf(unit, "NPCBehaviour")["AttackRange"] = 400;
        ComponentOf(unit, "NPCBehaviour")["StrafeRange"] = 900;
        plane = &SetUpUnit(unit);
        SetField(*plane, "updateTargetBool", false);
        Frame();
        state = plane->GetStateMachine();
        kind = plane->GetBehaviouType();
        mover = plane->GetNPCMovement();
    }
    NPCBehaviour& EnemyAt(Vector3 at) {
        return SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, at));
    }
    // The target is held twice, as a transform and as a behaviour, and both must point to the same
    // unit.
    void Target(NPCBehaviour& enemy) {
        plane->TargetAI_T = &enemy.transform();
        plane->TargetAI_B = &enemy;
    }
};

struct TakeOffCase {
    float moveUpTime;
    int ticksInFlyUp;
};
class TakeOff : public AirUnit, public ::testing::WithParamInterface<TakeOffCase> {};

TEST_P(TakeOff, LeavesFlyUpOnTheTickItsCounterReachesTheLimit) {
    MakePlane(AirForceTier::StayInAir, {}, GetParam().moveUpTime);
    state->ChangeNPCState(NPCStates::FlyUp);
    int ticks = 0;
    // The cap keeps a plane that never leaves FlyUp from hanging the run; it then fails on the
    // tick count. The call that changes the state is counted too.
    while (state->State == NPCStates::FlyUp && ticks < 100) {
        plane->Fly();
        ++ticks;
    }
    EXPECT_EQ(ticks, GetParam().ticksInFlyUp);
    EXPECT_EQ(state->State, NPCStates::Idle);
    EXPECT_TRUE(kind->InAir);
    EXPECT_EQ(FieldOf<float>(*plane, "moveUptime"), 0) << "the counter starts over for the next take-off";
}

// Single-precision counting: 20 additions of 0.1 give 2.0000002; 30 give 2.9999993, below 3.
INSTANTIATE_TEST_SUITE_P(ClimbLimits, TakeOff, ::testing::Values(TakeOffCase{2, 20}, TakeOffCase{3, 31}));

// Offsets are signed, so being past the point in x and z counts as landed however far away, while
// falling short by more than a small tolerance does not. The cases place that tolerance between
// 0.15 and 0.3.
struct LandingCase {
    const char* description;
    Vector3 planeMinusLandingPoint;
    bool landed;
};
class LandingTest : public AirUnit, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, ComparesTheSignedDifferencesWithTheTolerance) {
    // The plane is 8 above the landing point throughout, yet some cases must land, so height plays
    // no part in the test. For "short in x" the plane stands at (4.7, 8, 5) against (5, 0, 5) and
    // keeps retreating.
    MakePlane(AirForceTier::PatrolingAttack, GetParam().planeMinusLandingPoint + Vector3{5, 8, 5});
    GameObject& home = world.CreateGameObject("LandingPoint");
    home.transform().SetPosition({5, 0, 5});
    kind->LandingPoint = &home.transform();
    state->ChangeNPCState(NPCStates::Retreat);
    plane->RetreatForwardGoesDown();
    EXPECT_EQ(state->State, GetParam().landed ? NPCStates::FlyDown : NPCStates::Retreat) << GetParam().description;
    EXPECT_FLOAT_EQ(mover->RotateSpeed, 2.5f) << "heads home at its retreat turning rate";
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, LandingTest,
    ::testing::Values(LandingCase{"right over it", {0, 0, 0}, true},
                      LandingCase{"just short in both", {-0.15f, 0, -0.15f}, true},
                      LandingCase{"short in x", {-0.3f, 0, 0}, false},
                      LandingCase{"short in z", {0, 0, -5}, false},
                      LandingCase{"far beyond in x and z", {80, 0, 60}, true}),
    [](const auto& info) {
        // Descriptions contain spaces, which test names may not, so "short in x" becomes
        // short_in_x.
        std::string name = info.param.description;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(AirUnit, ChasesAtTheAttackTurningRateAndBreaksAwayAtTheRetreatRateToAMarkerAhead) {
    MakePlane(AirForceTier::StayInAir, {0, 10, 0});
    NPCBehaviour& enemy = EnemyAt({0, 0, 60});
    Target(enemy);
    state->ChangeNPCState(NPCStates::Chase);
    plane->ChaseAir();
    EXPECT_FLOAT_EQ(mover->RotateSpeed, 4);
    EXPECT_EQ(state->State, NPCStates::Chase);

    state->ChangeNPCState(NPCStates::Retreat);
    plane->RetreatForward();
    EXPECT_FLOAT_EQ(mover->RotateSpeed, 2.5f);
    EXPECT_FALSE(plane->TargetAI_T) << "a retreat forgets the target";
    Transform* marker = kind->RetreatPoint.get();
    // Fatal, since the marker is dereferenced right after.
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent(), nullptr) << "the marker is left behind in the world";
    // For a plane at (0,10,0) with no turn or scale the expected point is (0,20,20): the local
    // position is run through the unit's own transform, so its height enters twice.
    EXPECT_NEAR(Vector3::Distance(marker->position(), plane->transform().TransformPoint({0, 10, 20})), 0, 1e-3)
        << "the unit's local position moved 20 along z, taken in the unit's own frame";
}

TEST_F(AirUnit, AnAirSearchThatFindsNothingKeepsTheCourseAndSearchesAgain) {
    MakePlane(AirForceTier::StayInAir, {0, 10, 0});
    GameObject& waypoint = world.CreateGameObject("Waypoint");
    waypoint.transform().SetPosition({0, 10, 50});
    // Movement is started first, so that CanMove still being true afterwards shows the search did
    // not stop it. No enemy exists for it to find.
    mover->StartMovement(&waypoint.transform(), true, false, false);
    state->ChangeNPCState(NPCStates::Search);
    plane->SearchAir();
    EXPECT_EQ(state->State, NPCStates::Search);
    EXPECT_TRUE(FieldOf<bool>(*mover, "CanMove")) << "an aircraft is never parked by a failed search";
}

TEST_F(AirUnit, EveryShotOfAnAttackRunIsFollowedByARetreat) {
    MakePlane(AirForceTier::StayInAir, {0, 0, 0});
    // Squared distance 100 is inside AttackRange 400, so the run counts towards its shot instead
    // of returning to the chase.
    NPCBehaviour& enemy = EnemyAt({0, 0, 10});
    Target(enemy);
    state->ChangeNPCState(NPCStates::Attack);
    int ticks = 0;
    while (state->State == NPCStates::Attack && ticks < 20) {
        plane->AttackAir();
        ++ticks;
    }
    EXPECT_EQ(ticks, 5) << "AttackDelay 0.5 is reached on the fifth counting tick";
    EXPECT_EQ(state->State, NPCStates::Retreat);
    // The counter must be back at zero, or the next run would fire early.
    EXPECT_EQ(plane->AttackTime, 0);
}

TEST_F(AirUnit, AnAttackRunOutOfRangeGoesBackToTheChase) {
    MakePlane(AirForceTier::StayInAir, {0, 0, 0});
    NPCBehaviour& enemy = EnemyAt({0, 0, 25});  // squared distance 625 > AttackRange 400
    Target(enemy);
    state->ChangeNPCState(NPCStates::Attack);
    // One call is enough: the range check sends the plane away without waiting for AttackDelay.
    plane->AttackAir();
    EXPECT_EQ(state->State, NPCStates::Chase);
    EXPECT_TRUE(FieldOf<bool>(*mover, "CanMove"));
}

}  // namespace
