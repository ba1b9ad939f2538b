// Ground behaviours, one call per state-machine tick: idle, search, chase,
// strafe, the four attacks (tick counts, squared range, facing), the retreats
// and the attacker bookkeeping.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "flow/GameManager.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCEvents.h"
#include "units/NPCMovement.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Tests call the behaviour methods by hand, and one call stands for one state-machine tick, so
// tick counts are exact and do not depend on world time. World time runs only where a test asks
// for it.
class GroundCombat : public UnitField {
protected:
    // Both are null until a test sets them, and the world owns the units. A further Duel in the
    // same test points them at a new pair and leaves the earlier units in the world.
    NPCBehaviour* attacker = nullptr;
    NPCBehaviour* enemy = nullptr;

    void SetUp() override {
        UnitField::SetUp();
        // Team B keeps its template statistics whatever catalogue the assets hold.
        GameManager::Instance().Sandbox = true;
    }

    // A team A unit of `kind` at the origin facing +z, and a team B unit at
    // `enemyPosition`, which the attacker holds as its target.
    void Duel(NPCTypes kind, Vector3 enemyPosition, const std::function<void(Json&)>& tune = {}) {
        Json unit = UnitTemplate("Attacker", NPCTeams::TeamA, kind);
        // The tuning edits the description before the unit is built from it, so the changed values
        // are already there when the components are set up.
        if (tune) tune(unit);
        attacker = &SetUpUnit(unit);
        enemy = &SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, enemyPosition));
        // The attacker is placed before the enemy exists and so cannot have found it by itself;
        // the target has to be handed over here.
        Hold(*attacker, *enemy);
    }

    // Sets both halves of the target link but does not call AssignAttacker, so the target's
    // attacker list is left alone.
    static void Hold(NPCBehaviour& unit, NPCBehaviour& target) {
        unit.TargetAI_T = &target.transform();
        unit.TargetAI_B = &target;
    }

    static NPCStates StateOf(const NPCBehaviour& unit) { return unit.GetStateMachine()->State; }
    // The flag is read by field name, so renaming CanMove means changing the strings in this file
    // as well.
    static bool Moving(const NPCBehaviour& unit) { return FieldOf<bool>(*unit.GetNPCMovement(), "CanMove"); }

    // Calls `tick` until the unit fires (its attack counter drops back to 0)
    // and returns the number of that tick; 0 if it never fires within `limit`.
    static int TicksUntilFire(NPCBehaviour& unit, void (NPCBehaviour::*tick)(), int limit = 100) {
        // A counter of 0 after a call is taken as a shot. The unit must therefore be in range and
        // facing its target from the first call: out of range the counter stays at 0 and this
        // would return 1.
        for (int i = 1; i <= limit; ++i) {
            (unit.*tick)();
            if (unit.AttackTime == 0) return i;
        }
        return 0;
    }
};

}  // namespace

// The attack method is held as a member pointer, so one test body can drive all four attacks.
struct FireTickCase {
    NPCTypes kind;
    void (NPCBehaviour::*attack)();
    int fireTick;
};

class AttackTiming : public GroundCombat, public ::testing::WithParamInterface<FireTickCase> {};

TEST_P(AttackTiming, FiresOnTheTickItsCounterReaches) {
    const FireTickCase c = GetParam();
    Duel(c.kind, {0, 0, 5});
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    int attackTicksHeard = 0;
    attacker->GetComponent<NPCEvents>()->OnStartAttacking.AddListener([&] { ++attackTicksHeard; });

    EXPECT_EQ(TicksUntilFire(*attacker, c.attack), c.fireTick);
    EXPECT_EQ(attackTicksHeard, c.fireTick) << "raised on every attack tick";
    // The counter starts again after a strike.
    if (c.kind != NPCTypes::Cavalry) {
        // Cavalry is left out because its first blow already puts it into Retreat.
        EXPECT_EQ(TicksUntilFire(*attacker, c.attack), c.fireTick);
    }
}

// A counted tick adds 0.1, so 20 ticks bring the counter to 2, while the ranged attack already
// fires at about 1.7, on tick 17.
INSTANTIATE_TEST_SUITE_P(AttackDelayTwo, AttackTiming,
                         ::testing::Values(FireTickCase{NPCTypes::Melee, &NPCBehaviour::Attack, 20},
                                           FireTickCase{NPCTypes::Ranged, &NPCBehaviour::AttackRanged, 17},
                                           FireTickCase{NPCTypes::Cavalry, &NPCBehaviour::AttackCavalry, 20},
                                           FireTickCase{NPCTypes::Cars, &NPCBehaviour::AttackCars, 20}));

// The distance is in plain world units; the squaring is left to the unit.
struct RangeCase {
    float distance;
    bool inRange;
};

class AttackRangeBoundary : public GroundCombat, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AttackRangeBoundary, ComparesAttackRangeWithTheSquaredDistance) {
    const RangeCase c = GetParam();
    Duel(NPCTypes::Melee, {0, 0, c.distance});
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    // Movement is stopped first so that a unit found moving afterwards was started by Attack()
    // itself.
    attacker->GetNPCMovement()->StopMovement();

    attacker->Attack();
    EXPECT_NEAR(attacker->distanceToTarget, c.distance * c.distance, 1e-3f);
    if (c.inRange) {
        EXPECT_EQ(StateOf(*attacker), NPCStates::Attack);
        EXPECT_FLOAT_EQ(attacker->AttackTime, 0.1f);
        EXPECT_FALSE(Moving(*attacker));
    } else {
        EXPECT_EQ(StateOf(*attacker), NPCStates::Chase);
        // An out-of-range tick sends the unit back to the chase and adds nothing to the counter.
        EXPECT_FLOAT_EQ(attacker->AttackTime, 0);
        EXPECT_TRUE(Moving(*attacker));
    }
}

// AttackRange 50 is compared with squares: 7 gives 49 and is in range, 7.1 gives 50.41 and is out.
// The real reach is therefore about 7.07 units, not 50.
INSTANTIATE_TEST_SUITE_P(RangeFifty, AttackRangeBoundary,
                         ::testing::Values(RangeCase{7.0f, true}, RangeCase{7.1f, false}, RangeCase{2.0f, true}));

TEST_F(GroundCombat, CountsOnlyWhileFacingStrictlyBetterThanAttackerAngle) {
    // 45 degrees off to the right; with no turning the facing value stays put.
    Duel(NPCTypes::Melee, {4, 0, 4}, [](Json& unit) { ComponentOf(unit, "NPCBehaviour")["lookAtSpeed"] = 0; });
    attacker->Attack();
    const float facing = attacker->angleToTarget;
    // The facing value is the cosine of the angle to the target: 1 straight ahead, 0 at the side,
    // -1 behind. At 45 degrees it is about 0.7071.
    ASSERT_NEAR(facing, std::sqrt(0.5f), 1e-4f);

    // The first call was made only to measure the facing value and may have counted, so the
    // counter is cleared before the real check.
    attacker->AttackTime = 0;
    attacker->AttackerAngle = facing;
    attacker->Attack();
    EXPECT_FLOAT_EQ(attacker->AttackTime, 0) << "a facing value equal to AttackerAngle must not count";

    // The next float below the measured value is the smallest change that makes a strict
    // comparison true. Both checks rely on the unit not turning, so that each call computes the
    // same facing value.
    attacker->AttackerAngle = std::nextafter(facing, -1.0f);
    attacker->Attack();
    EXPECT_FLOAT_EQ(attacker->AttackTime, 0.1f);
}

TEST_F(GroundCombat, UnitFacingAwayTurnsBeforeItCounts) {
    Duel(NPCTypes::Melee, {0, 0, -5}, [](Json& unit) { ComponentOf(unit, "NPCBehaviour")["lookAtSpeed"] = 0; });
    // A melee unit strikes on its 20th counted tick, so if these calls counted, the counter would
    // have restarted and stand near 1.0 now, not at 0.
    for (int i = 0; i < 30; ++i) attacker->Attack();
    EXPECT_FLOAT_EQ(attacker->AttackTime, 0);
    EXPECT_LT(attacker->angleToTarget, -0.99f);

    // At the default rate a frame of 1/60 s already turns the whole way.
    attacker->lookAtSpeed = 200;
    // The turn factor is speed times frame time, 200 / 60 or about 3.3, clamped to 1. The turn
    // comes before the facing check within one call, so this very tick already counts.
    attacker->Attack();
    EXPECT_NEAR(attacker->angleToTarget, 1, 1e-4f);
    EXPECT_FLOAT_EQ(attacker->AttackTime, 0.1f);
}

// Yaw is blended along the shorter arc, so a target across north is reached
// through north, never by swinging round through south.
TEST_F(GroundCombat, TurningTakesTheShorterArc) {
    struct Case {
        float fromYaw, targetYaw, halfwayYaw;
    };
    // In the first three rows a plain blend of the numbers would give 180, for example (350 + 10)
    // / 2, the opposite of the 0 expected here. Only the last row gives 180 either way.
    const Case cases[] = {
        {350, 10, 0},     // across 0/360 upwards
        {10, 350, 0},     // across 0/360 downwards
        {300, 60, 0},     // 120 degrees across north
        {170, 190, 180},  // no wrap: the plain blend and the arc agree
    };
    for (const Case& c : cases) {
        Duel(NPCTypes::Melee, {0, 0, 5});
        Transform& self = attacker->transform();
        self.SetRotation(Quaternion::Euler(0, c.fromYaw, 0));
        // Places the enemy 5 units from the origin in the direction of the target yaw, so looking
        // at it means turning to exactly that yaw.
        enemy->transform().SetPosition(Quaternion::Euler(0, c.targetYaw, 0) * Vector3::forward() * 5.0f);

        // The frame time is written by hand because no frame runs here: 50 * 0.01 gives the factor
        // 0.5.
        world.time.deltaTime = 0.01f;
        attacker->LookAtCustom(50, &enemy->transform());  // factor 0.5
        // The difference is taken as an angle, so a result of 359.999 counts as close to 0.
        EXPECT_NEAR(Mathf::DeltaAngle(self.eulerAngles().y, c.halfwayYaw), 0, 1e-2f)
            << "from " << c.fromYaw << " to " << c.targetYaw << " got " << self.eulerAngles().y;

        // The second turn starts from the halfway yaw. With 50 * 0.02 = 1 it must arrive at the
        // target in one call.
        world.time.deltaTime = 0.02f;
        attacker->LookAtCustom(50, &enemy->transform());  // factor clamped to 1
        EXPECT_NEAR(Mathf::DeltaAngle(self.eulerAngles().y, c.targetYaw), 0, 1e-2f);
    }
}

// A unit keeps the yaw and heading of its last turn for the very same inputs:
// whatever it turned before, each turn ends exactly where the same turn of a
// unit that never turned does, bit for bit (a rotation and a direction met
// again after others, each kept while the other changes).
TEST_F(GroundCombat, ATurnEndsWhereAFreshUnitsTurnEnds) {
    struct Step {
        float fromYaw;
        Vector3 enemyPosition;
    };
    // The second step changes only the direction and the third only the yaw; the fourth returns to
    // the inputs of the first, and the last repeats the one before it. A kept value that is reused
    // for the wrong inputs would show in one of these.
    const Step steps[] = {
        {30, {0, 0, 5}}, {30, {3, 0, 4}}, {80, {3, 0, 4}}, {30, {0, 0, 5}}, {200, {-2, 0, -6}}, {200, {-2, 0, -6}},
    };
    Duel(NPCTypes::Melee, {0, 0, 5});
    // With speed 100 this gives a factor of 0.4. A partial turn depends on both the starting yaw
    // and the heading, whereas a full turn would hide an error in the first.
    world.time.deltaTime = 0.004f;
    // Compares the raw bits of the four components, so even a difference in the last place or in
    // the sign of a zero shows. The copy needs a quaternion that fits in four 32-bit words.
    const auto bitsOf = [](Quaternion q) {
        std::array<uint32_t, 4> bits;
        std::memcpy(bits.data(), &q, sizeof q);
        return bits;
    };
    int index = 0;
    for (const Step& step : steps) {
        const Quaternion from = Quaternion::Euler(0, step.fromYaw, 0);
        // A new unit for each step has no earlier turn to remember, while the attacker carries its
        // memory through all steps.
        NPCBehaviour& fresh = SetUpUnit(UnitTemplate("Fresh", NPCTeams::TeamA, NPCTypes::Melee));
        // Both units stand at the origin and get the same rotation, enemy position and speed, so
        // their turning history is the only difference between them.
        for (NPCBehaviour* unit : {attacker, &fresh}) {
            unit->transform().SetRotation(from);
            enemy->transform().SetPosition(step.enemyPosition);
            unit->LookAtCustom(100, &enemy->transform());
        }
        EXPECT_EQ(bitsOf(attacker->transform().rotation()), bitsOf(fresh.transform().rotation())) << "step " << index;
        ++index;
    }
}

TEST_F(GroundCombat, KamikazeDiesRightAfterItsShot) {
    Duel(NPCTypes::Ranged, {0, 0, 5}, [](Json& unit) { ComponentOf(unit, "NPCBehaviourType")["Era"] = "Kamikaze"; });
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    // Ticks 1 to 16 must leave the unit alive and attacking; the 17th, after the loop, is the one
    // that fires and kills it.
    for (int i = 1; i < 17; ++i) {
        attacker->AttackRanged();
        ASSERT_EQ(StateOf(*attacker), NPCStates::Attack) << "tick " << i;
    }
    attacker->AttackRanged();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Dead);
}

TEST_F(GroundCombat, AttackWithoutTargetSearchesAgain) {
    Duel(NPCTypes::Melee, {0, 0, 3});
    // Only the behaviour reference is dropped. The transform is still held, so distance and facing
    // can be worked out and it is the missing unit that ends the attack.
    attacker->TargetAI_B.reset();
    attacker->Attack();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search) << "facing and in range, but the target unit is gone";
    EXPECT_FALSE(Moving(*attacker));

    // Now the transform is gone too, and the state has to be set back to Attack because the call
    // above left it at Search.
    attacker->TargetAI_T.reset();
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    attacker->AttackRanged();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search);
}

TEST_F(GroundCombat, SearchChasesTheNearestEnemyOrIdles) {
    attacker = &SetUpUnit(UnitTemplate("Alone", NPCTeams::TeamA));
    int searchesHeard = 0;
    attacker->GetComponent<NPCEvents>()->OnStartSearching.AddListener([&] { ++searchesHeard; });
    attacker->Search();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Idle);
    EXPECT_FALSE(Moving(*attacker));

    // The farther enemy is created first, so a search that simply took the first enemy in creation
    // order would fail.
    enemy = &SetUpUnit(UnitTemplate("Far", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 30}));
    NPCBehaviour& nearer = SetUpUnit(UnitTemplate("Near", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 10}));
    attacker->Search();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Chase);
    EXPECT_EQ(attacker->TargetAI_B.get(), &nearer);
    EXPECT_EQ(attacker->TargetAI_T.get(), &nearer.transform());
    EXPECT_TRUE(Moving(*attacker));
    // The event is raised by both searches, also by the first one that found nobody.
    EXPECT_EQ(searchesHeard, 2);
}

TEST_F(GroundCombat, ChaseSlowsToStrafeAndStrafeStopsForTheAttack) {
    Duel(NPCTypes::Melee, {0, 0, 20}, [](Json& unit) {
        ComponentOf(unit, "NPCBehaviour")["StrafeRange"] = 100;
        ComponentOf(unit, "NPCBehaviour")["AttackRange"] = 50;
    });
    // The unit has to be moving first, otherwise the later check that Strafe stopped it would
    // prove nothing.
    attacker->GetNPCMovement()->StartMovement(&enemy->transform(), true, false, false);
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Chase);

    attacker->Chase();  // 400 > 100
    EXPECT_EQ(StateOf(*attacker), NPCStates::Chase);
    EXPECT_FLOAT_EQ(attacker->GetNPCMovement()->MoveSpeed, 13);

    enemy->transform().SetPosition({0, 0, 9});
    attacker->Chase();  // 81 <= 100
    EXPECT_EQ(StateOf(*attacker), NPCStates::Strafe);
    attacker->Strafe();  // 81 > 50
    EXPECT_EQ(StateOf(*attacker), NPCStates::Strafe);
    // The slower speed appears once a Strafe tick has run; the chase before it ran at 13.
    EXPECT_FLOAT_EQ(attacker->GetNPCMovement()->MoveSpeed, 5);
    EXPECT_TRUE(Moving(*attacker));

    enemy->transform().SetPosition({0, 0, 7});
    attacker->Strafe();  // 49 <= 50
    EXPECT_EQ(StateOf(*attacker), NPCStates::Attack);
    EXPECT_FALSE(Moving(*attacker));
}

TEST_F(GroundCombat, StrafeRangeBelowAttackRangePassesStrafeInOneTick) {
    Duel(NPCTypes::Melee, {0, 0, 3}, [](Json& unit) {
        ComponentOf(unit, "NPCBehaviour")["StrafeRange"] = 10;
        ComponentOf(unit, "NPCBehaviour")["AttackRange"] = 50;
    });
    attacker->GetNPCMovement()->StartMovement(&enemy->transform(), true, false, false);
    // The squared distance is 9, within both the strafe range of 10 and the attack range of 50.
    // Chase still goes only as far as Strafe, so the attack needs one more tick.
    attacker->Chase();
    ASSERT_EQ(StateOf(*attacker), NPCStates::Strafe);
    attacker->Strafe();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Attack);
    EXPECT_FALSE(Moving(*attacker));
}

TEST_F(GroundCombat, CavalryAndCarsChaseStraightIntoTheAttackAndKeepDriving) {
    for (NPCTypes kind : {NPCTypes::Cavalry, NPCTypes::Cars}) {
        // A distance of 7 squares to 49, just within the attack range of 50.
        Duel(kind, {0, 0, 7});
        attacker->GetNPCMovement()->StartMovement(&enemy->transform(), true, false, false);
        if (kind == NPCTypes::Cavalry) attacker->ChaseCavalry();
        else attacker->ChaseCars();
        EXPECT_EQ(StateOf(*attacker), NPCStates::Attack) << EnumName(kind);
        // Unlike melee units, which stop when Strafe hands over to the attack, these two go on
        // moving into it.
        EXPECT_TRUE(Moving(*attacker)) << EnumName(kind);
    }
}

TEST_F(GroundCombat, ChaseWithAGoneTargetStopsAndSearches) {
    Duel(NPCTypes::Melee, {0, 0, 20});
    attacker->GetNPCMovement()->StartMovement(&enemy->transform(), true, false, false);
    // A dead target keeps its body but loses its behaviour.
    world.Destroy(*enemy);
    // The destruction shows only after a frame; before that the target reference would still be
    // set.
    Frame();
    ASSERT_FALSE(attacker->TargetAI_B);
    attacker->Chase();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search);
    EXPECT_FALSE(Moving(*attacker));
}

TEST_F(GroundCombat, CavalryRetreatsAfterEveryBlowForFiftyOneTicks) {
    Duel(NPCTypes::Cavalry, {3, 0, 5});
    // Puts the unit level with its enemy, 5 units straight ahead. An x other than zero matters for
    // the marker checks below.
    attacker->transform().SetPosition({3, 0, 0});
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    ASSERT_EQ(TicksUntilFire(*attacker, &NPCBehaviour::AttackCavalry), 20);
    EXPECT_EQ(StateOf(*attacker), NPCStates::Retreat);

    NPCBehaviourType& kind = *attacker->GetBehaviouType();
    ASSERT_TRUE(kind.RetreatPoint);
    Transform& marker = *kind.RetreatPoint;
    EXPECT_EQ(marker.parent(), &attacker->transform()) << "the cavalry marker rides along until the retreat";
    EXPECT_NEAR(marker.localPosition().x, 23, 1e-4f);  // local x 3, plus the offset 20, in the unit's frame
    EXPECT_NEAR(marker.localPosition().z, 0, 1e-4f);

    int ticks = 0;
    // The limit of 100 ends the loop if the unit does not leave Retreat, so an error shows as a
    // wrong count instead of a hang.
    while (StateOf(*attacker) == NPCStates::Retreat && ticks < 100) {
        attacker->RetreatForwardCavalry();
        ++ticks;
        if (ticks == 1) {
            EXPECT_EQ(marker.parent(), nullptr);
            // The first retreat tick frees the marker at its world place: the unit's x of 3 plus
            // the local 23 gives 26.
            EXPECT_NEAR(marker.position().x, 26, 1e-3f);
            EXPECT_FALSE(attacker->TargetAI_B);
        }
    }
    // Fifty single-precision steps of 0.1 stay just under 5, so the retreat needs one tick more.
    EXPECT_EQ(ticks, 51);
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search);
    EXPECT_FLOAT_EQ(kind.cooldown, 0);
    EXPECT_FALSE(kind.RetreatPoint);
    Frame();
    EXPECT_EQ(world.FindObjectsOfType<DestroyObject>().size(), 1u) << "only the marker template is left";
}

TEST_F(GroundCombat, CarFiresTwiceThenReversesToAMarkerBehindIt) {
    Duel(NPCTypes::Cars, {0, 0, 5});
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Attack);
    std::vector<int> fireTicks;
    int tick = 0;
    while (StateOf(*attacker) == NPCStates::Attack && tick < 100) {
        const float before = attacker->AttackTime;
        attacker->AttackCars();
        ++tick;
        // A counter of 0 alone could also mean a tick that did not count. Only a drop from above
        // zero is a shot.
        if (attacker->AttackTime == 0 && before > 0) fireTicks.push_back(tick);
    }
    EXPECT_EQ(fireTicks, (std::vector<int>{20, 40}));
    // The second shot falls on tick 40, but the change to Retreat comes one tick later.
    EXPECT_EQ(tick, 41);
    EXPECT_EQ(StateOf(*attacker), NPCStates::Retreat);
    EXPECT_FLOAT_EQ(FieldOf<float>(*attacker, "retreatdelaycounter"), 0);

    attacker->RetreatBackward();
    NPCBehaviourType& kind = *attacker->GetBehaviouType();
    ASSERT_TRUE(kind.RetreatPoint);
    EXPECT_EQ(kind.RetreatPoint->parent(), nullptr);
    // The car stands at the origin facing +z, so a marker 20 units behind it lies at z = -20.
    EXPECT_NEAR(kind.RetreatPoint->position().z, -20, 1e-3f);
    const NPCMovement& mover = *attacker->GetNPCMovement();
    EXPECT_TRUE(FieldOf<bool>(mover, "CanMove"));
    EXPECT_FALSE(FieldOf<bool>(mover, "canRotate")) << "a car reverses without turning";

    // Starts at 1 because the call above, which placed the marker, was already a retreat tick.
    int retreatTicks = 1;
    while (StateOf(*attacker) == NPCStates::Retreat && retreatTicks < 100) {
        attacker->RetreatBackward();
        ++retreatTicks;
    }
    EXPECT_EQ(retreatTicks, 51);
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search);
}

TEST_F(GroundCombat, RetreatLastsUntilCooldownReachesRetreatCoolDown) {
    // Single-precision 0.1 steps: ten reach 1.0000001, thirty fall short of 3, fifty short of 5.
    const std::pair<float, int> cases[] = {{1.0f, 10}, {3.0f, 31}, {5.0f, 51}};
    for (const auto& [coolDown, expectedTicks] : cases) {
        Duel(NPCTypes::Cars, {0, 0, 5},
             [&](Json& unit) { ComponentOf(unit, "NPCBehaviourType")["retreatCoolDown"] = coolDown; });
        // The unit is put into Retreat directly, with no attack before it, so the count covers
        // retreat ticks alone.
        attacker->GetStateMachine()->ChangeNPCState(NPCStates::Retreat);
        int ticks = 0;
        while (StateOf(*attacker) == NPCStates::Retreat && ticks < 100) {
            attacker->RetreatBackward();
            ++ticks;
        }
        EXPECT_EQ(ticks, expectedTicks) << "retreatCoolDown " << coolDown;
    }
}

// The last field tells whether the target's transform must still be held after the tick.
struct IdleCase {
    bool mainMenu;
    bool holdsTarget;
    NPCStates next;
    bool keepsTarget;
};

class IdleBehaviour : public GroundCombat, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleBehaviour, FirstIdleTickEndsAtOnce) {
    const IdleCase c = GetParam();
    Duel(NPCTypes::Melee, {0, 0, 5}, [&](Json& unit) { ComponentOf(unit, "NPCBehaviour")["IsForMainMenu"] = c.mainMenu; });
    if (!c.holdsTarget) attacker->TargetAI_B.reset();
    // The unit keeps the IdleTime it was built with, and one tick is enough to end the idling. Set
    // to 0, as in IdleCountsFiveTicksBeforeSearching, it takes five.
    attacker->Idle();
    EXPECT_EQ(StateOf(*attacker), c.next);
    EXPECT_FLOAT_EQ(attacker->IdleTime, 0);
    EXPECT_EQ(static_cast<bool>(attacker->TargetAI_T), c.keepsTarget);
}

// In battle the held target is dropped in favour of a new search. In the main menu a held target
// is attacked at once, and without a target unit the soldier stays idle and keeps the transform.
INSTANTIATE_TEST_SUITE_P(BattleAndMainMenu, IdleBehaviour,
                         ::testing::Values(IdleCase{false, true, NPCStates::Search, false},
                                           IdleCase{true, true, NPCStates::Attack, true},
                                           IdleCase{true, false, NPCStates::Idle, true}));

TEST_F(GroundCombat, IdleCountsFiveTicksBeforeSearching) {
    Duel(NPCTypes::Melee, {0, 0, 5});
    attacker->IdleTime = 0;
    for (int i = 1; i < 5; ++i) {
        attacker->Idle();
        ASSERT_EQ(StateOf(*attacker), NPCStates::Idle) << "tick " << i;
    }
    attacker->Idle();
    EXPECT_EQ(StateOf(*attacker), NPCStates::Search);
}

TEST_F(GroundCombat, AttackerBookkeeping) {
    Duel(NPCTypes::Melee, {0, 0, 5});
    NPCBehaviour& other = SetUpUnit(UnitTemplate("Other", NPCTeams::TeamB, NPCTypes::Melee, {5, 0, 0}));

    // Starts from an empty list, since units may have been entered during their placement.
    attacker->ClearAttackerList();
    attacker->AssignAttacker(&enemy->transform(), enemy);
    attacker->AssignAttacker(&other.transform(), &other);
    // The same attacker may be entered twice; the list does not filter repeats.
    attacker->AssignAttacker(&enemy->transform(), enemy);
    EXPECT_EQ(attacker->CurrentAttackers, 3);
    ASSERT_EQ(attacker->NPCAttackers.size(), 3u);
    EXPECT_EQ(attacker->NPCAttackers[1].AI.get(), &other);

    attacker->RemoveAttacker(enemy);
    // Removing an attacker takes out all its entries and lowers the count by as many: 3 minus 2
    // leaves the other unit.
    EXPECT_EQ(attacker->CurrentAttackers, 1);
    ASSERT_EQ(attacker->NPCAttackers.size(), 1u);

    attacker->ClearAttackerList();
    EXPECT_EQ(attacker->CurrentAttackers, 0);
    EXPECT_TRUE(attacker->NPCAttackers.empty());
    attacker->RemoveAttacker(enemy);
    EXPECT_EQ(attacker->CurrentAttackers, 0) << "nothing to remove";

    // An entry whose count was already taken down elsewhere: the count stops at zero.
    attacker->AssignAttacker(&enemy->transform(), enemy);
    attacker->CurrentAttackers = 0;
    attacker->RemoveAttacker(enemy);
    EXPECT_EQ(attacker->CurrentAttackers, 0) << "a count of attackers never goes below zero";
}

TEST_F(GroundCombat, RetreatPrologueDropsTargetsAndAttackers) {
    Duel(NPCTypes::Cavalry, {0, 0, 5});
    // Gives the retreat something to clear, as Duel itself enters no attacker. A single retreat
    // tick must then empty both the list and the target link.
    attacker->AssignAttacker(&enemy->transform(), enemy);
    attacker->GetStateMachine()->ChangeNPCState(NPCStates::Retreat);
    attacker->RetreatForwardCavalry();
    EXPECT_FALSE(attacker->TargetAI_T);
    EXPECT_FALSE(attacker->TargetAI_B);
    EXPECT_TRUE(attacker->NPCAttackers.empty());
    EXPECT_EQ(attacker->CurrentAttackers, 0);
}

TEST_F(GroundCombat, TargetRefreshRunsAtOnceThenEverySearchDelayUntilAnAttackEndsIt) {
    // Placed before the scout, so that the scout's first search, run during its placement, already
    // has an enemy to find.
    NPCBehaviour& far = SetUpUnit(UnitTemplate("Far", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 40}));
    Json unit = UnitTemplate("Scout", NPCTeams::TeamA);
    ComponentOf(unit, "NPCBehaviour")["SearchDelay"] = 1.0;
    NPCBehaviour& scout = SetUpUnit(unit);
    EXPECT_EQ(scout.TargetAI_B.get(), &far) << "the first pass runs during placement";
    EXPECT_EQ(scout.CurrentAttackers, 1);

    NPCBehaviour& near = SetUpUnit(UnitTemplate("Near", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 10}));
    // The nearer enemy is ignored at 0.5 s, but by 1.1 s the pass due after one SearchDelay has
    // run and switched to it.
    world.RunFor(0.5f);
    EXPECT_EQ(scout.TargetAI_B.get(), &far);
    world.RunFor(0.6f);
    EXPECT_EQ(scout.TargetAI_B.get(), &near);

    // An attack tick clears the flag; the routine ends at its next run and never comes back.
    scout.TargetAI_T = &near.transform();
    scout.TargetAI_B = &near;
    scout.Attack();
    // Waits past the next pass, due about 2 s after placement, because the routine notices the
    // cleared flag only when it runs again.
    world.RunFor(1.1f);
    EXPECT_EQ(scout.runningRoutineCount(), 0u);
    scout.Chase();
    // At 80 units this enemy is now farther than the other one at 40, so a refresh that was still
    // running would change the target within the two seconds that follow.
    near.transform().SetPosition({0, 0, 80});
    world.RunFor(2.0f);
    EXPECT_EQ(scout.TargetAI_B.get(), &near) << "no refresh runs after the routine has ended";
}
