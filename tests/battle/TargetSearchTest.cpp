// The target search: passes over a rising attacker limit with one best
// distance kept across all passes, and what it writes on the searching unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "BattleTestWorld.h"
#include "units/NPCWeapon.h"

namespace skirmish {
namespace {

using testing::BattleWorld;

// Tests add enemies with Enemy, then call Search, which applies the requested counts and runs one
// search on clean fields. GoogleTest builds a new fixture for each test, so rosters never carry
// over. Roster order follows the order of spawning, and several tests depend on it.
class TargetSearch : public ::testing::Test {
protected:
    // The searching unit stands at the origin on team A; enemies are placed along +z.
    void SetUp() override {
        ASSERT_TRUE(scene.loaded);
        searcher = &scene.Spawn(NPCTeams::TeamA, {0, 0, 0});
    }

    // Only notes the wanted count and kind; Search writes them after the first frame, since values
    // set here would be overwritten. As the searcher is at the origin, the squared distance is
    // simply distance * distance.
    NPCBehaviour& Enemy(float distance, int32_t currentAttackers = 0, NPCTypes kind = NPCTypes::Melee) {
        NPCBehaviour& enemy = scene.Spawn(NPCTeams::TeamB, {0, 0, distance});
        pending.push_back({&enemy, currentAttackers, kind});
        return enemy;
    }

    // Lets every unit set itself up, then gives the enemies the counts and kinds
    // the case asks for (their own first searches changed their counts).
    Transform* Search() {
        scene.Frames(1);
        for (const Pending& p : pending) {
            p.unit->CurrentAttackers = p.currentAttackers;
            p.unit->GetBehaviouType()->Type = p.kind;
        }
        // The searcher also made its own search during that frame. Without clearing the list and
        // the target, the counts and entries asserted by the tests would include that earlier
        // search.
        searcher->ClearAttackerList();
        searcher->TargetAI_B = nullptr;
        return scene.manager->FindNearestNPC(NPCTeams::TeamA, &searcher->transform(), searcher, false);
    }

    // Holds a plain pointer, so a test that destroys a unit must drop its entry before calling
    // Search.
    struct Pending {
        NPCBehaviour* unit;
        int32_t currentAttackers;
        NPCTypes kind;
    };
    BattleWorld scene;
    NPCBehaviour* searcher = nullptr;
    std::vector<Pending> pending;
};

// In pass 0 the far enemy is accepted because 400 is below infinity, then the near one because 100
// is below 400. Each acceptance is recorded on the searcher and a replaced one is not taken back,
// hence two entries and a count of 2.
TEST_F(TargetSearch, FarFirstIsAcceptedThenReplacedByTheNearer) {
    NPCBehaviour& far = Enemy(20);  // squared distance 400
    NPCBehaviour& near = Enemy(10);  // squared distance 100
    EXPECT_EQ(Search(), &near.transform());
    EXPECT_EQ(searcher->TargetAI_B.get(), &near);
    EXPECT_EQ(searcher->CurrentAttackers, 2);
    ASSERT_EQ(searcher->NPCAttackers.size(), 2u);
    EXPECT_EQ(searcher->NPCAttackers[0].AI.get(), &far);
    EXPECT_EQ(searcher->NPCAttackers[1].AI.get(), &near);
}

// With the best distance already at 100, the enemy at 400 is never accepted, so only one entry is
// recorded.
TEST_F(TargetSearch, NearFirstIsTheOnlyAcceptance) {
    NPCBehaviour& near = Enemy(10);
    Enemy(20);
    EXPECT_EQ(Search(), &near.transform());
    EXPECT_EQ(searcher->CurrentAttackers, 1);
}

// Both enemies are at squared distance 36 + 64 = 100. A candidate must be strictly nearer to
// replace the current one, so the first in the roster stays.
TEST_F(TargetSearch, EqualDistancesKeepTheEarlierEntry) {
    NPCBehaviour& first = scene.Spawn(NPCTeams::TeamB, {6, 0, 8});
    scene.Spawn(NPCTeams::TeamB, {-6, 0, 8});
    EXPECT_EQ(Search(), &first.transform());
    EXPECT_EQ(searcher->CurrentAttackers, 1);
}

TEST_F(TargetSearch, MeleeAndAircraft) {
    struct Case {
        const char* name;
        bool aircraftFirst;
        NPCWeapons weapon;
        int expected;  // 0 ground, 1 aircraft, -1 none
    };
    const Case cases[] = {
        {"melee, ground enemy first", false, NPCWeapons::MELEE, 0},
        {"melee, aircraft first", true, NPCWeapons::MELEE, -1},
        {"projectile, aircraft first", true, NPCWeapons::PROJECTILE, 1},
        {"salvo, ground enemy first", false, NPCWeapons::SEQUENCIAL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWorld world;
        NPCBehaviour& unit = world.Spawn(NPCTeams::TeamA, {0, 0, 0});
        NPCBehaviour* ground = nullptr;
        NPCBehaviour* aircraft = nullptr;
        // The ground enemy at squared distance 100, the aircraft at 25.
        if (!c.aircraftFirst) ground = &world.Spawn(NPCTeams::TeamB, {0, 0, 10});
        aircraft = &world.Spawn(NPCTeams::TeamB, {0, 0, 5});
        if (c.aircraftFirst) ground = &world.Spawn(NPCTeams::TeamB, {0, 0, 10});
        world.Frames(1);
        ground->CurrentAttackers = 0;
        aircraft->CurrentAttackers = 0;
        aircraft->GetBehaviouType()->Type = NPCTypes::AirWithStaticFire;
        unit.GetComponent<NPCWeapon>()->Weapon = c.weapon;
        unit.ClearAttackerList();
        unit.TargetAI_B = nullptr;
        Transform* found = world.manager->FindNearestNPC(NPCTeams::TeamA, &unit.transform(), &unit, false);
        Transform* expected = c.expected == 0 ? &ground->transform() : c.expected == 1 ? &aircraft->transform() : nullptr;
        EXPECT_EQ(found, expected);
        if (!expected) {
            EXPECT_EQ(unit.CurrentAttackers, 0);
        }
    }
}

TEST_F(TargetSearch, AttackerLimitIsOwnTeamSize) {
    // Team A has two units, so passes 0 to 2 run: a count of 3 is never admitted.
    scene.Spawn(NPCTeams::TeamA, {40, 0, -40});
    // This enemy is nearer, 25 against 900, but it is over the limit in every pass. It must not
    // lower the best distance either, or the farther enemy could not be admitted in pass 2.
    Enemy(5, 3);
    NPCBehaviour& admitted = Enemy(30, 2);
    EXPECT_EQ(Search(), &admitted.transform());
}

TEST_F(TargetSearch, AnEnemyAboveTheLimitAloneGivesNone) {
    Enemy(5, 3);
    // The second team mate raises the last pass to 2, which is still below the enemy's count of 3.
    scene.Spawn(NPCTeams::TeamA, {40, 0, -40});
    EXPECT_EQ(Search(), nullptr);
    EXPECT_EQ(searcher->TargetAI_B.get(), nullptr);
}

// Pass 0 admits only the free enemy, at 625. Pass 1 admits the busy one too, and its 25 beats the
// best distance kept from pass 0. A low count therefore gives an earlier chance, not a lasting
// preference.
TEST_F(TargetSearch, LowerCountsWinEarlierPassesButNearerOnesStillReplaceThem) {
    NPCBehaviour& busyButNear = Enemy(5, 1);
    NPCBehaviour& freeButFar = Enemy(25, 0);
    EXPECT_EQ(Search(), &busyButNear.transform());
    ASSERT_EQ(searcher->NPCAttackers.size(), 2u);
    EXPECT_EQ(searcher->NPCAttackers[0].AI.get(), &freeButFar);  // pass 0
    EXPECT_EQ(searcher->NPCAttackers[1].AI.get(), &busyButNear);  // pass 1
}

TEST_F(TargetSearch, EmptyEnemyRosterLeavesTheCallersFields) {
    scene.Frames(1);
    NPCBehaviour& friendly = scene.Spawn(NPCTeams::TeamA, {3, 0, 0});
    scene.Frames(1);
    searcher->ClearAttackerList();
    // A friendly unit serves as a marker here: a search that wrote anything to the target, even
    // null, would be noticed. Search() is not used because it clears this field first.
    searcher->TargetAI_B = &friendly;
    EXPECT_EQ(scene.manager->FindNearestNPC(NPCTeams::TeamA, &searcher->transform(), searcher, false), nullptr);
    EXPECT_EQ(searcher->TargetAI_B.get(), &friendly);
    EXPECT_EQ(searcher->CurrentAttackers, 0);
}

TEST_F(TargetSearch, RemovedUnitsAreSkipped) {
    NPCBehaviour& gone = Enemy(5);
    NPCBehaviour& standing = Enemy(15);
    // The unit has to join the roster before it is destroyed; otherwise there would be nothing to
    // skip.
    scene.Frames(1);
    scene.world->DestroyImmediate(gone.gameObject());
    // The first entry belongs to the destroyed unit, and Search would write through its pointer.
    pending.erase(pending.begin());
    EXPECT_EQ(Search(), &standing.transform());
}

// A unit's count is kept apart from the unit, where the search reads it: every way of
// writing it must reach the search, and a copy of a unit must own its count.
TEST(TargetSearchCounts, TheSearchSeesEveryWriteAndACopyOwnsItsCount) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    NPCBehaviour& searcher = scene.Spawn(NPCTeams::TeamA, {0, 0, 0});
    NPCBehaviour& near = scene.Spawn(NPCTeams::TeamB, {0, 0, 10});
    near.CurrentAttackers = 3;
    NPCBehaviour& copy =
        *scene.world->Instantiate(near.gameObject(), Vector3{0, 0, 20}, Quaternion::identity()).GetComponent<NPCBehaviour>();
    EXPECT_EQ(copy.CurrentAttackers, 3);
    copy.CurrentAttackers = 7;
    EXPECT_EQ(near.CurrentAttackers, 3) << "the copy writes a count of its own";
    scene.Frames(1);

    // A lone searcher runs passes 0 and 1, so a count above 1 keeps the nearer unit out.
    const auto search = [&] {
        searcher.ClearAttackerList();
        return scene.manager->FindNearestNPC(NPCTeams::TeamA, &searcher.transform(), &searcher, false);
    };
    near.CurrentAttackers = 2;
    copy.CurrentAttackers = 0;
    EXPECT_EQ(search(), &copy.transform());
    near.ClearAttackerList();
    EXPECT_EQ(search(), &near.transform());
    near.AssignAttacker(&copy.transform(), &copy);
    near.AssignAttacker(&copy.transform(), &copy);
    EXPECT_EQ(search(), &copy.transform());
    near.RemoveAttacker(&copy);
    EXPECT_EQ(search(), &near.transform());

    // As a data file or the inspector writes it, and as a script reads it back.
    const FieldInfo* field = NPCBehaviour::StaticType().FindField("CurrentAttackers");
    ASSERT_NE(field, nullptr);
    LoadContext context;
    field->read(&near, Json(5), context);
    EXPECT_EQ(field->write(&near), Json(5));
    EXPECT_EQ(search(), &copy.transform());
}

// The search as written down, pass by pass, with no shortcut; `take` is told of
// every candidate it takes, in order. The manager's version must give the same
// answer and the same attacker list.
template <typename Take>
Transform* LiteralSearch(const std::vector<NPCs>& attackers, const std::vector<NPCs>& targets, Vector3 position,
                         bool meleeSearcher, Take take) {
    float best = std::numeric_limits<float>::infinity();
    Transform* result = nullptr;
    for (size_t pass = 0; pass < attackers.size() + 1; ++pass) {
        for (const NPCs& candidate : targets) {
            if (!candidate.AITransform) continue;
            const float d = (candidate.AITransform->position() - position).sqrMagnitude();
            if (!(d < best)) continue;
            if (!candidate.AI) continue;
            if (candidate.AI->CurrentAttackers > static_cast<int32_t>(pass)) continue;
            const NPCTypes kind = candidate.AI->GetBehaviouType()->Type;
            if ((kind == NPCTypes::AirWithContinueFire || kind == NPCTypes::AirWithStaticFire) && meleeSearcher) {
                best = d;
                break;
            }
            result = candidate.AITransform.get();
            take(candidate);
            best = d;
        }
    }
    return result;
}

// Noting what it takes, without touching anyone's count.
Transform* ReferenceSearch(const std::vector<NPCs>& attackers, const std::vector<NPCs>& targets, Vector3 position,
                           bool meleeSearcher, std::vector<NPCBehaviour*>& accepted) {
    return LiteralSearch(attackers, targets, position, meleeSearcher,
                         [&](const NPCs& candidate) { accepted.push_back(candidate.AI.get()); });
}

TEST(TargetSearchAgainstReference, RandomRostersGiveTheSameTargetAndAttackerList) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-30, 30);
    std::vector<NPCBehaviour*> teamA, teamB;
    for (int i = 0; i < 6; ++i) teamA.push_back(&scene.Spawn(NPCTeams::TeamA, {coordinate(random), 0, coordinate(random)}));
    for (int i = 0; i < 14; ++i) teamB.push_back(&scene.Spawn(NPCTeams::TeamB, {coordinate(random), 0, coordinate(random)}));
    scene.Frames(1);

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Between searches the field changes as in a battle: enemies move, one leaves the
        // scene without leaving its roster, another joins.
        if (round % 25 == 10) teamB[random() % teamB.size()]->transform().SetPosition({coordinate(random), 0, coordinate(random)});
        if (round == 60) {
            scene.world->Destroy(teamB[3]->gameObject());
            teamB.erase(teamB.begin() + 3);
            scene.Frames(1);
        }
        if (round == 120) {
            teamB.push_back(&scene.Spawn(NPCTeams::TeamB, {coordinate(random), 0, coordinate(random)}));
            scene.Frames(1);
        }
        for (NPCBehaviour* enemy : teamB) {
            enemy->CurrentAttackers = static_cast<int32_t>(random() % 9);
            enemy->GetBehaviouType()->Type = random() % 5 == 0 ? NPCTypes::AirWithContinueFire : NPCTypes::Melee;
        }
        NPCBehaviour& unit = *teamA[random() % teamA.size()];
        const bool melee = random() % 2 == 0;
        unit.GetComponent<NPCWeapon>()->Weapon = melee ? NPCWeapons::MELEE : NPCWeapons::PROJECTILE;

        std::vector<NPCBehaviour*> expectedAccepted;
        Transform* expected = ReferenceSearch(scene.manager->TeamA_NPC, scene.manager->TeamB_NPC,
                                              unit.transform().position(), melee, expectedAccepted);
        unit.ClearAttackerList();
        Transform* found = scene.manager->FindNearestNPC(NPCTeams::TeamA, &unit.transform(), &unit, false);
        EXPECT_EQ(found, expected);
        ASSERT_EQ(unit.NPCAttackers.size(), expectedAccepted.size());
        for (size_t i = 0; i < expectedAccepted.size(); ++i) EXPECT_EQ(unit.NPCAttackers[i].AI.get(), expectedAccepted[i]);
        EXPECT_EQ(unit.CurrentAttackers, static_cast<int32_t>(expectedAccepted.size()));
    }
}

// The same walk taking as the game does, on the searcher itself: its own count rises as it
// takes, which is what it meets where it is listed among its own candidates.
Transform* TakingReferenceSearch(const std::vector<NPCs>& attackers, const std::vector<NPCs>& targets, Vector3 position,
                                 bool meleeSearcher, NPCBehaviour& searcher) {
    return LiteralSearch(attackers, targets, position, meleeSearcher, [&](const NPCs& candidate) {
        searcher.TargetAI_B = candidate.AI.get();
        searcher.AssignAttacker(candidate.AITransform.get(), candidate.AI.get());
    });
}

// Rosters of many blocks of candidates (the last one part full) laid out so that the
// search's shortcuts are put to the test: many candidates at exactly the same distance,
// rosters that close in on the searcher (every candidate nearer than all before it, so
// several are taken within one block, between ties), counts that keep the first pass from taking
// anyone, counts of every kind on one block, a count below zero, aircraft, count cells
// no longer side by side once units leave and others take their cells, and the searcher
// listed among its own candidates.
TEST(TargetSearchAgainstReference, CrowdedRostersWithTiesGiveTheSameTargetAndAttackerList) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    std::mt19937 random(777);
    std::vector<NPCBehaviour*> teamA, teamB;
    for (int i = 0; i < 5; ++i) teamA.push_back(&scene.Spawn(NPCTeams::TeamA, {-40.0f - 3 * i, 0, -40}));
    for (int i = 0; i < 47; ++i) teamB.push_back(&scene.Spawn(NPCTeams::TeamB, {3.0f * (i % 7), 0, 30.0f + 3 * (i / 7)}));
    scene.Frames(1);

    // Points at whole-number offsets whose squared distances from the origin repeat:
    // (3, 4), (4, 3), (5, 0) and their mirrors all lie 25 away, and so on.
    const auto ring = [](int k) {
        static const int offsets[12][2] = {{3, 4}, {4, 3}, {5, 0}, {0, 5}, {-3, 4}, {-4, 3},
                                           {-5, 0}, {0, -5}, {3, -4}, {4, -3}, {-3, -4}, {-4, -3}};
        const float scale = static_cast<float>(1 + k / 12);
        return Vector3{offsets[k % 12][0] * scale, 0, offsets[k % 12][1] * scale};
    };
    enum class Layout { Rings, ClosingIn, Grid };
    enum class Counts { Mixed, NoneFree, AllBusy, WithNegative };
    // What the layouts are for: rounds that take many in a row, and a searcher that takes itself.
    size_t mostTaken = 0;
    bool searcherTookItself = false;
    NPCBehaviour* beforeSearcher = nullptr;
    for (int round = 0; round < 240; ++round) {
        SCOPED_TRACE(round);
        if (round == 80) {
            // Units leave and others come: the newcomers take the freed count cells, out of order.
            for (int k : {30, 17, 5, 2}) {
                scene.world->Destroy(teamB[k]->gameObject());
                teamB.erase(teamB.begin() + k);
            }
            scene.Frames(1);
            for (int i = 0; i < 6; ++i) teamB.push_back(&scene.Spawn(NPCTeams::TeamB, {-20.0f - 3 * i, 0, 30}));
            scene.Frames(1);
        }
        if (round == 160) {
            // The searcher listed among the enemies too: the counts it meets change as it takes.
            scene.manager->AddToNPCList(NPCTeams::TeamB, teamA[0], &teamA[0]->transform());
            beforeSearcher = teamB.back();
            teamB.push_back(&scene.Spawn(NPCTeams::TeamB, {-40, 0, 30}));
            scene.Frames(1);
        }
        NPCBehaviour& unit = round >= 160 && round % 2 == 0 ? *teamA[0] : *teamA[random() % teamA.size()];
        unit.transform().SetPosition({0, 0, 0});
        const auto layout = static_cast<Layout>(round % 3);
        const auto counts = static_cast<Counts>((round / 3) % 4);
        const size_t enemies = teamB.size();
        for (size_t k = 0; k < enemies; ++k) {
            Vector3 at;
            if (layout == Layout::Rings) at = ring(static_cast<int>(random() % 36));
            if (layout == Layout::ClosingIn) {
                // Each nearer than the one before, but every third as near as the one before, on the other side.
                const float side = k % 3 == 0 && k > 0 ? -1.0f : 1.0f;
                at = {0, 0, side * static_cast<float>(2 * enemies - (k - k / 3))};
            }
            if (layout == Layout::Grid)
                at = {3.0f * static_cast<float>(random() % 9) - 12, 0, 3.0f * static_cast<float>(random() % 9) - 12};
            teamB[k]->transform().SetPosition(at);
            int32_t attackers = static_cast<int32_t>(random() % 4);
            if (counts == Counts::NoneFree) attackers += 1;
            if (counts == Counts::AllBusy) attackers = static_cast<int32_t>(teamA.size());
            if (counts == Counts::WithNegative && k % 11 == 3) attackers = -1;
            teamB[k]->CurrentAttackers = attackers;
            teamB[k]->GetBehaviouType()->Type = random() % 7 == 0 ? NPCTypes::AirWithStaticFire : NPCTypes::Melee;
        }
        const bool melee = random() % 2 == 0;
        unit.GetComponent<NPCWeapon>()->Weapon = melee ? NPCWeapons::MELEE : NPCWeapons::PROJECTILE;
        unit.ClearAttackerList();
        if (&unit == teamA[0]) unit.CurrentAttackers = static_cast<int32_t>(random() % 3);
        if (beforeSearcher && &unit == teamA[0] && layout == Layout::ClosingIn && round % 4 == 0) {
            // The enemies listed just before and just after the searcher are free, each the
            // nearest so far: taking the first raises the searcher's own count right before the
            // walk meets it, so the first pass passes it by and takes the second.
            for (NPCBehaviour* free : {beforeSearcher, teamB.back()}) {
                free->CurrentAttackers = 0;
                free->GetBehaviouType()->Type = NPCTypes::Melee;
            }
            unit.CurrentAttackers = 0;
        }

        // The reference takes on the searcher as the manager does, so both start from the same fields.
        const int32_t searcherCount = unit.CurrentAttackers;
        unit.TargetAI_B = nullptr;
        Transform* expected = TakingReferenceSearch(scene.manager->TeamA_NPC, scene.manager->TeamB_NPC,
                                                    unit.transform().position(), melee, unit);
        std::vector<NPCBehaviour*> expectedAccepted;
        for (const NPCs& taken : unit.NPCAttackers) expectedAccepted.push_back(taken.AI.get());
        NPCBehaviour* expectedTarget = unit.TargetAI_B.get();
        unit.ClearAttackerList();
        unit.CurrentAttackers = searcherCount;
        unit.TargetAI_B = nullptr;
        Transform* found = scene.manager->FindNearestNPC(NPCTeams::TeamA, &unit.transform(), &unit, false);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(unit.TargetAI_B.get(), expectedTarget);
        ASSERT_EQ(unit.NPCAttackers.size(), expectedAccepted.size());
        for (size_t i = 0; i < expectedAccepted.size(); ++i) EXPECT_EQ(unit.NPCAttackers[i].AI.get(), expectedAccepted[i]);
        EXPECT_EQ(unit.CurrentAttackers, searcherCount + static_cast<int32_t>(expectedAccepted.size()));
        mostTaken = std::max(mostTaken, expectedAccepted.size());
        searcherTookItself |= std::find(expectedAccepted.begin(), expectedAccepted.end(), &unit) != expectedAccepted.end();
    }
    EXPECT_GE(mostTaken, 8u);
    EXPECT_TRUE(searcherTookItself);
}

}  // namespace
}  // namespace skirmish
