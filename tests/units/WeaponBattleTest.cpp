// Ranged and air units in whole battles: the real scene, the real templates,
// the real play button.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "battle/BattleSetup.h"
#include "platform/ObjectPool.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"
#include "units/NPCProjectileBullet.h"
#include "units/NPCStateManager.h"
#include "support/SandboxBattle.h"

using namespace skirmish;

namespace {

// Plays whole sandbox battles between two line-ups and checks how they unfold. Each test asserts
// that the battle started and notes the units' initial state. It then either lets RunBattle play
// to the end or advances with Frame when it has to watch units along the way. Units that may
// vanish during the fight are held through Ref, which reads as null once they are gone.
struct Battle : SandboxBattle {
    // The first line-up fights as TeamA and the second as TeamB. The fixed default seed gives
    // every run the same starting point.
    Battle(const std::string& a, const std::string& b, uint64_t seed = 3)
        : SandboxBattle(a, b, seed, "skirmish-weapon-battle") {}
};

TEST(RangedBattle, ArchersShootDownAnApproachingMeleeLineBeforeItReachesThem) {
    Battle battle("Knights:Longbowman*20", "Orcs:Grunt*2");
    ASSERT_TRUE(battle.started);
    std::map<NPCBehaviour*, float> fullHealth;
    for (NPCBehaviour* archer : battle.Units(NPCTeams::TeamA)) fullHealth[archer] = archer->Health;
    ASSERT_EQ(fullHealth.size(), 20u);

    BattleResult result = RunBattle(*battle.world, battle.plan);
    EXPECT_EQ(result.winner, "TeamA");
    EXPECT_EQ(result.teamA.alive, 20);
    // Stricter than counting survivors: a single hit on any archer would lower its health and fail
    // the test.
    for (auto [archer, health] : fullHealth) EXPECT_FLOAT_EQ(archer->Health, health) << "no grunt got to strike";
}

TEST(RangedBattle, AKamikazeDiesOnItsOwnShotAndTakesItsTargetWithIt) {
    Battle battle("Goblins:Sapper*2", "Knights:Longbowman*1");
    ASSERT_TRUE(battle.started);
    std::vector<Ref<NPCBehaviour>> sappers;
    for (NPCBehaviour* sapper : battle.Units(NPCTeams::TeamA)) sappers.emplace_back(sapper);
    ASSERT_EQ(sappers.size(), 2u);
    std::vector<float> healthAtDeath;
    std::vector<bool> seen(sappers.size(), true);
    // The archer may shoot one sapper down on its way; the other gets there.
    for (int frame = 0; frame < 60 * 60 && healthAtDeath.size() < sappers.size(); ++frame) {
        // Health is noted before each frame because a sapper that dies during the frame can no
        // longer be read afterwards. The -1 only fills the slot of one already gone, keeping the
        // indices aligned.
        std::vector<float> before;
        for (auto& s : sappers) before.push_back(s ? s->Health : -1);
        battle.Frame();
        for (size_t i = 0; i < sappers.size(); ++i)
            if (seen[i] && !sappers[i]) {
                // Makes each death count once; otherwise the empty reference would be recorded
                // again every frame.
                seen[i] = false;
                healthAtDeath.push_back(before[i]);
            }
    }
    ASSERT_FALSE(healthAtDeath.empty()) << "a sapper died";
    // The highest value is enough, since one sapper may fall to arrows. Health above zero just
    // before the end means that it was not worn down.
    EXPECT_GT(*std::max_element(healthAtDeath.begin(), healthAtDeath.end()), 0)
        << "one died of its own shot, not of wounds";
    // Continues the same battle from the frame at which the loop stopped.
    BattleResult result = RunBattle(*battle.world, battle.plan);
    EXPECT_EQ(result.teamB.alive, 0) << "the bomb killed the archer";
}

TEST(AirBattle, ACarriersPlanesTakeOffAttackLandAndTakeOffAgain) {
    Battle battle("Knights:Airship*1", "Orcs:Javelineer*2");
    ASSERT_TRUE(battle.started);
    std::vector<Ref<NPCStateManager>> planes;
    // The planes are ordinary units of the carrier's team, told apart by a name that begins with
    // "Plane".
    for (NPCBehaviour* unit : battle.Units(NPCTeams::TeamA))
        if (unit->gameObject().name.rfind("Plane", 0) == 0) planes.emplace_back(unit->GetStateMachine());
    ASSERT_EQ(planes.size(), 3u) << "the carrier brings three planes to its side";

    const std::vector<NPCStates> cycle{NPCStates::FlyUp,   NPCStates::Attack, NPCStates::Retreat,
                                       NPCStates::FlyDown, NPCStates::FlyUp,  NPCStates::Attack};
    // For each plane, how many steps of the cycle it has been through, which is also the index of
    // the step it must enter next.
    std::vector<size_t> matched(planes.size(), 0);
    // Starts from a state outside the cycle, so that a plane's first observed state counts as a
    // change.
    std::vector<NPCStates> last(planes.size(), NPCStates::Dead);
    float enemyHealth = 0;
    for (NPCBehaviour* grunt : battle.Units(NPCTeams::TeamB)) enemyHealth += grunt->Health;
    bool done = false;
    for (int frame = 0; frame < 120 * 60 && !done; ++frame) {
        battle.Frame();
        for (size_t i = 0; i < planes.size(); ++i) {
            if (!planes[i] || !planes[i]->IsAlive) continue;
            NPCStates now = planes[i]->State;
            // Only entering a state counts, so a long Attack is one step. With two steps matched
            // the plane must enter Retreat next; other states in between neither advance nor reset
            // it.
            if (now != last[i] && matched[i] < cycle.size() && now == cycle[matched[i]]) ++matched[i];
            last[i] = now;
            // One plane completing the cycle is enough, since the others may be shot down.
            done |= matched[i] == cycle.size();
        }
    }
    EXPECT_TRUE(done) << "best plane got " << *std::max_element(matched.begin(), matched.end()) << " of "
                      << cycle.size() << " steps of its cycle";
    float enemyHealthNow = 0;
    for (NPCBehaviour* grunt : battle.Units(NPCTeams::TeamB)) enemyHealthNow += grunt->Health;
    EXPECT_LT(enemyHealthNow, enemyHealth);
}

}  // namespace
