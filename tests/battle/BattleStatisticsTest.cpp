// The battle statistics: what a hit credits to whom, which death decides, and
// whole battles whose numbers add up (every kill is an enemy's death, every
// point of damage dealt is a point taken), carrier planes in a row of their own.

#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleStatistics.h"
#include "support/SandboxBattle.h"
#include "units/UnitTestSupport.h"

namespace skirmish {
namespace {

class StatisticsCredit : public testing::UnitField {
protected:
    NPCBehaviour& Soldier(const std::string& name, NPCTeams team, float health, Vector3 position = {}) {
        NPCBehaviour& unit = SetUpUnit(testing::UnitTemplate(name, team, NPCTypes::Melee, position));
        unit.Health = health;
        // Outside the catalogue, so each row goes by the unit's own name.
        unit.CharacterId = 1000 + static_cast<int32_t>(++soldiers);
        return unit;
    }
    const CharacterStatistics& Row(const BattleStatisticsSummary& summary, NPCTeams team) {
        for (const CharacterStatistics& row : summary.characters)
            if (row.team == team) return row;
        ADD_FAILURE() << "no row for " << EnumName(team);
        static CharacterStatistics none;
        return none;
    }
    BattleStatistics& Statistics() { return world.Module<BattleStatistics>(); }
    int soldiers = 0;
};

TEST_F(StatisticsCredit, HitsCreditTheHealthActuallyTakenAndTheKillingBlow) {
    NPCBehaviour& striker = Soldier("Striker", NPCTeams::TeamA, 100);
    NPCBehaviour& victim = Soldier("Victim", NPCTeams::TeamB, 100, {0, 0, 6});
    Soldier("Bystander", NPCTeams::TeamB, 100, {3, 0, 6});
    Statistics().Muster(*manager);

    victim.ReceiveDamageFrom(30, striker.ID);
    victim.ReceiveDamageFrom(500, striker.ID);  // only the 70 left count
    victim.ReceiveDamageFrom(40, striker.ID);   // a blow on a dying unit takes nothing
    striker.ReceiveDamage(25);                  // no known source: taken, dealt by no one

    const BattleStatisticsSummary summary = Statistics().Summary();
    const CharacterStatistics& a = Row(summary, NPCTeams::TeamA);
    EXPECT_DOUBLE_EQ(a.damageDealt, 100);
    EXPECT_EQ(a.kills, 1);
    EXPECT_DOUBLE_EQ(a.damageTaken, 25);
    EXPECT_DOUBLE_EQ(summary.teamB.damageTaken, 100);
    EXPECT_EQ(summary.teamB.kills, 0);
    EXPECT_EQ(summary.teamA.placed, 1);
    EXPECT_EQ(summary.teamB.placed, 2);
    EXPECT_FALSE(summary.decided) << "a dying unit is still in its roster";
}

TEST_F(StatisticsCredit, TheFirstDeathThatEmptiesATeamDecidesAndNamesItsKiller) {
    NPCBehaviour& striker = Soldier("Striker", NPCTeams::TeamA, 100);
    NPCBehaviour& other = Soldier("Other", NPCTeams::TeamA, 100, {3, 0, 0});
    NPCBehaviour& first = Soldier("First", NPCTeams::TeamB, 10, {0, 0, 6});
    NPCBehaviour& last = Soldier("Last", NPCTeams::TeamB, 10, {3, 0, 6});
    Statistics().Muster(*manager);

    first.ReceiveDamageFrom(50, striker.ID);
    first.Dead();
    EXPECT_FALSE(Statistics().Summary().decided);
    last.ReceiveDamageFrom(50, other.ID);
    last.Dead();
    striker.ReceiveDamageFrom(500, 0);
    striker.Dead();  // a later death does not take the decision over

    const BattleStatisticsSummary summary = Statistics().Summary();
    ASSERT_TRUE(summary.decided);
    EXPECT_EQ(summary.decidingTeam, NPCTeams::TeamA);
    EXPECT_EQ(summary.decidingUnit, "Other");
    EXPECT_EQ(summary.decidingVictim, "Last");
    EXPECT_EQ(summary.teamB.alive, 0);
    EXPECT_EQ(summary.teamA.alive, 1);
    EXPECT_EQ(summary.teamA.kills, 2);
}

// Whole battles through the real scene and templates.
struct WholeBattle {
    const char* a;
    const char* b;
    uint64_t seed;
};

class StatisticsOfWholeBattles : public ::testing::TestWithParam<WholeBattle> {};

TEST_P(StatisticsOfWholeBattles, KillsAreDeathsAndDamageDealtIsDamageTaken) {
    SandboxBattle battle(GetParam().a, GetParam().b, GetParam().seed, "skirmish-battle-statistics");
    ASSERT_TRUE(battle.started);
    const BattleResult result = RunBattle(*battle.world, battle.plan);
    ASSERT_TRUE(result.decided);
    const BattleStatisticsSummary& statistics = result.statistics;

    // No army here has kamikaze units, so every death is some enemy's kill.
    EXPECT_EQ(statistics.teamA.kills, statistics.teamB.placed - statistics.teamB.alive);
    EXPECT_EQ(statistics.teamB.kills, statistics.teamA.placed - statistics.teamA.alive);
    EXPECT_NEAR(statistics.teamA.damageDealt, statistics.teamB.damageTaken, 1e-6 * statistics.teamB.damageTaken);
    EXPECT_NEAR(statistics.teamB.damageDealt, statistics.teamA.damageTaken, 1e-6 * statistics.teamA.damageTaken);
    EXPECT_EQ(statistics.teamA.placed, result.teamA.start);
    EXPECT_EQ(statistics.teamB.alive, result.teamB.alive);

    // The rows add up to the team totals.
    TeamStatistics sums[2];
    for (const CharacterStatistics& row : statistics.characters) {
        TeamStatistics& sum = sums[row.team == NPCTeams::TeamA ? 0 : 1];
        sum.placed += row.placed;
        sum.alive += row.alive;
        sum.kills += row.kills;
        sum.damageDealt += row.damageDealt;
    }
    EXPECT_EQ(sums[0].placed, statistics.teamA.placed);
    EXPECT_EQ(sums[1].alive, statistics.teamB.alive);
    EXPECT_EQ(sums[0].kills, statistics.teamA.kills);
    EXPECT_NEAR(sums[1].damageDealt, statistics.teamB.damageDealt, 1e-6 * statistics.teamB.damageDealt);

    // The deciding unit belongs to the winners and killed the last of the losers.
    ASSERT_TRUE(statistics.decided);
    EXPECT_EQ(EnumName(statistics.decidingTeam), result.winner);
    EXPECT_FALSE(statistics.decidingUnit.empty());
}

INSTANTIATE_TEST_SUITE_P(Armies, StatisticsOfWholeBattles,
                         ::testing::Values(WholeBattle{"Knights*12", "HighElves*12", 2},
                                           WholeBattle{"Orcs*10", "Skeletons*10", 4},
                                           WholeBattle{"Barbarian*10", "Knights*10", 3}),
                         [](const ::testing::TestParamInfo<WholeBattle>& info) {
                             std::string name = std::string(info.param.a) + "_v_" + info.param.b;
                             std::erase(name, '*');
                             return name;
                         });

TEST(BattleStatisticsCarrier, PlanesHaveARowOfTheirOwnAndTheirShotsCount) {
    SandboxBattle battle("Knights:Airship*2", "Orcs:Javelineer*6", 1, "skirmish-battle-statistics");
    ASSERT_TRUE(battle.started);
    const BattleResult result = RunBattle(*battle.world, battle.plan);
    const CharacterStatistics* planes = nullptr;
    const CharacterStatistics* carriers = nullptr;
    for (const CharacterStatistics& row : result.statistics.characters) {
        if (row.team != NPCTeams::TeamA) continue;
        (row.carrier.empty() ? carriers : planes) = &row;
    }
    ASSERT_NE(carriers, nullptr);
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(carriers->name, "Airship");
    EXPECT_EQ(carriers->placed, 2);
    EXPECT_EQ(planes->carrier, "Airship");
    EXPECT_EQ(planes->placed, 6) << "three planes on every carrier";
    EXPECT_NE(planes->kind, NPCTypes::Ships);
    EXPECT_GT(planes->damageDealt, 0) << "the planes' own shots are credited to the planes";
}

}  // namespace
}  // namespace skirmish
