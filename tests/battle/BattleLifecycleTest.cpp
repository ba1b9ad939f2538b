// Rosters, the play button, the start of the battle and the end-of-battle
// decision, in the real battle scene.

#include <gtest/gtest.h>

#include "BattleTestWorld.h"
#include "cameras/ActionCamera.h"
#include "cameras/CameraMovement.h"
#include "flow/ZRN_GameController.h"
#include "platform/hud/MarkerManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "setup/NPCSpawner.h"
#include "units/NPCStateManager.h"

namespace skirmish {
namespace {

using testing::BattleWorld;

// Loads the real battle scene, spawns units into it and checks how the battle manager moves from
// placing units to fighting to a result. Spawned units enter the manager's rosters, the rosters
// decide whether the play button is usable, and pressing it starts the battle. EndBattle then
// reads the team counters and the game mode to choose a win, a loss or nothing. The tests advance
// the scene through Frames and Seconds, so effects that take time are checked only after such a
// step. The game manager and the save data are shared instances, which tests set up when the
// outcome depends on them.
Text& Label(World& world, const char* path) {
    GameObject* canvas = world.Find("Canvas");
    Transform* found = canvas ? canvas->transform().Find(path) : nullptr;
    EXPECT_NE(found, nullptr) << path;
    return *found->gameObject().GetComponent<Text>();
}

TEST(Roster, IsPlayerNPCOnlyForTeamA) {
    EXPECT_TRUE(NPCManager::IsPlayerNPC(NPCTeams::TeamA));
    EXPECT_FALSE(NPCManager::IsPlayerNPC(NPCTeams::TeamB));
}

TEST(Roster, RegistrationCountsAndRefreshesTeamBLabelRemovalDoesNot) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    Text& members = Label(*scene.world, "SetupPanel/TeamBMembers");
    std::vector<NPCBehaviour*> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(&scene.Spawn(NPCTeams::TeamB, {3.0f * i, 0, 20}));
        scene.Frames(1);
        EXPECT_EQ(scene.manager->TeamBCount, i + 1);
        EXPECT_EQ(members.text, std::to_string(i + 1) + "/120");
    }
    ASSERT_EQ(scene.manager->TeamB_NPCManager.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The two lists run in parallel: the same index must mean the same unit in both.
        EXPECT_EQ(scene.manager->TeamB_NPC[i].AI.get(), units[i]);
        EXPECT_EQ(scene.manager->TeamB_NPCManager[i].get(), units[i]->GetComponent<NPCStateManager>());
    }

    units[1]->RemoveNPC();
    EXPECT_EQ(scene.manager->TeamBCount, 2);
    EXPECT_EQ(scene.manager->TeamB_NPC.size(), 2u);
    // Removing the middle unit closes the gap, so the third unit moves from index 2 to 1.
    EXPECT_EQ(scene.manager->TeamB_NPCManager[1].get(), units[2]->GetComponent<NPCStateManager>());
    // The count is already 2, but the label is rewritten only when a unit registers.
    EXPECT_EQ(members.text, "3/120");

    // A unit that is not (or no longer) registered changes nothing.
    scene.Frames(1);
    NPCBehaviour stranger;
    stranger.ID = -77;
    scene.manager->RemoveFromNPCList(NPCTeams::TeamB, &stranger, nullptr);
    // This unit belongs to team B. Asking team A to remove it must not push that team's count
    // below zero.
    scene.manager->RemoveFromNPCList(NPCTeams::TeamA, units[0], nullptr);
    EXPECT_EQ(scene.manager->TeamBCount, 2);
    EXPECT_EQ(scene.manager->TeamACount, 0);
}

TEST(PlayButton, UsableOnlyWhileBothTeamsHaveUnits) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    Button& play = *scene.manager->Play;
    scene.Spawn(NPCTeams::TeamA, {0, 0, -20});
    // Gives the manager's repeated check time to run; with one team on the field the button must
    // stay off.
    scene.Seconds(1);
    EXPECT_FALSE(play.interactable);

    NPCBehaviour& enemy = scene.Spawn(NPCTeams::TeamB, {0, 0, 20});
    scene.Seconds(0.5f);
    EXPECT_TRUE(play.interactable);

    enemy.RemoveNPC();
    // The check has to go on after it has enabled the button, or losing the only enemy would go
    // unnoticed.
    scene.Seconds(0.5f);
    EXPECT_FALSE(play.interactable);
}

TEST(StartBattle, HandsTheSceneOverToTheBattle) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    // Set by hand so that the start of the battle has something to clear.
    GameManager::Instance().isPlacing = true;
    for (int i = 0; i < 3; ++i) scene.Spawn(NPCTeams::TeamA, {3.0f * i, 0, -20});
    NPCBehaviour& enemy = scene.Spawn(NPCTeams::TeamB, {0, 0, 20});
    scene.Spawn(NPCTeams::TeamB, {3, 0, 20});
    // Lets the units register and the play button become usable before it is pressed.
    scene.Seconds(0.6f);
    NPCManager& manager = *scene.manager;
    Text& counterA = Label(*scene.world, "BattlePanel/TeamACounter");
    Text& counterB = Label(*scene.world, "BattlePanel/TeamBCounter");
    EXPECT_EQ(counterA.text, "0/0");  // untouched before the battle

    manager.Play->Press();  // the button's own click action
    EXPECT_TRUE(GameManager::Instance().BattleStarted);
    EXPECT_FALSE(GameManager::Instance().isPlacing);
    EXPECT_FALSE(manager.IsCheckingPlayButton());
    // The totals record the team sizes at the start and form the second number of the counters
    // below.
    EXPECT_EQ(manager.TeamATotal, 3);
    EXPECT_EQ(manager.TeamBTotal, 2);
    EXPECT_FALSE(manager.GridA->activeSelf());
    EXPECT_FALSE(manager.GridB->activeSelf());
    EXPECT_TRUE(manager.Ground->enabled());
    EXPECT_TRUE(manager.Pause->activeSelf());
    EXPECT_FALSE(manager.Manager->enabled());
    auto* setup = scene.world->Find("Canvas")->transform().Find("SetupPanel")->gameObject().GetComponent<CanvasGroup>();
    auto* battle = scene.world->Find("Canvas")->transform().Find("BattlePanel")->gameObject().GetComponent<CanvasGroup>();
    EXPECT_EQ(setup->alpha, 0);
    EXPECT_FALSE(setup->interactable);
    EXPECT_EQ(battle->alpha, 1);
    EXPECT_TRUE(battle->blocksRaycasts);
    EXPECT_TRUE(CameraMovement::Instance()->enabled());
    for (auto& stateMachine : manager.TeamA_NPCManager) EXPECT_FALSE(stateMachine->GetComponent<BoxCollider>()->enabled());

    scene.Frames(1);
    EXPECT_EQ(counterA.text, "3/3");
    EXPECT_EQ(counterB.text, "2/2");
    // Far more damage than the unit has health, so this one hit kills it. The count then falls to
    // 1 while the total stays 2.
    enemy.ReceiveDamage(1e6f);
    scene.Seconds(0.2f);
    EXPECT_EQ(counterB.text, "1/2");
}

TEST(StartBattle, MainMenuFightStartsTheUnitsAndNothingElse) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    NPCBehaviour& a = scene.Spawn(NPCTeams::TeamA, {0, 0, -10});
    NPCBehaviour& b = scene.Spawn(NPCTeams::TeamB, {0, 0, 10});
    scene.Frames(1);
    EXPECT_EQ(a.GetComponent<BoxCollider>()->enabled(), true);
    // No frame runs between this call and the checks, so the first tick of each state machine
    // happens inside the call.
    scene.manager->StartBattleForMainMenu();
    // Each state machine has started: the placement collider is off and the first tick ran.
    for (NPCBehaviour* unit : {&a, &b}) {
        EXPECT_FALSE(unit->GetComponent<BoxCollider>()->enabled());
        EXPECT_EQ(unit->GetStateMachine()->State, NPCStates::Search);
    }
    EXPECT_FALSE(GameManager::Instance().BattleStarted);
    EXPECT_TRUE(scene.manager->IsCheckingPlayButton());
    EXPECT_TRUE(scene.manager->GridA->activeSelf());
    EXPECT_FALSE(scene.manager->Ground->enabled());
    // The totals are filled only by the full start, so they remain zero here.
    EXPECT_EQ(scene.manager->TeamATotal, 0);
}

// One situation in which a death is reported. The counters are set directly, so a case with four
// survivors needs only one real unit.
struct EndCase {
    const char* name;
    bool sandbox;
    int32_t teamACount;
    int32_t teamBCount;
    // The team of the unit handed to EndBattle, whose position the camera takes in the cases where
    // it moves.
    NPCTeams dying;
    std::vector<int32_t> levelChecks;  // what reached the level controller: 0 a win, 1 a loss
    bool cameraMoves;
    const char* panel;  // null: no panel
};

class EndBattleTable : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndBattleTable, DecidesByModeAndCounters) {
    const EndCase& c = GetParam();
    BattleWorld scene(c.sandbox);
    ASSERT_TRUE(scene.loaded);
    // A fresh record starts with no gems, so the reward can be checked as an exact amount.
    SaveData::SetInstance(std::make_shared<SaveData>());
    GameManager::Instance().Initialized = true;  // this record, not the one in the shared test folder
    NPCBehaviour& dying = scene.Spawn(c.dying, {5, 0, 5});
    // The unit must register first, since registration changes the counters that are overwritten
    // below.
    scene.Frames(1);
    NPCManager& manager = *scene.manager;
    manager.TeamACount = c.teamACount;
    manager.TeamBCount = c.teamBCount;

    manager.EndBattle(&dying);
    auto* controller = scene.world->FindWithTag("GameController")->GetComponent<ZRN_GameController>();
    EXPECT_EQ(controller->levelChecks(), c.levelChecks);
    // The battle manager's own gems; a campaign level's reward is the level controller's.
    if (c.sandbox) {
        EXPECT_EQ(SaveData::Instance()->Gems, c.levelChecks.empty() ? 0 : 10);
    }
    EXPECT_EQ(manager.camm->activeSelf(), c.cameraMoves);
    if (c.cameraMoves) {
        EXPECT_EQ(manager.camm->transform().position(), dying.transform().position());
        EXPECT_EQ(manager.camm->GetComponentInChildren<ActionCamera>()->Target.get(), &dying.transform());
        // Time slows to a fifth while the camera shows the deciding death.
        EXPECT_FLOAT_EQ(scene.world->time.timeScale, 0.2f);
    }
    // The panel appears with a delay: nothing may show after 0.9 seconds, and the right panel must
    // show by 1.05.
    scene.Seconds(0.9f);
    EXPECT_FALSE(manager.BattleCompleted->activeSelf());
    EXPECT_FALSE(manager.BattleLoose->activeSelf());
    scene.Seconds(0.15f);
    // The null test comes first because a string must not be built from a null pointer.
    EXPECT_EQ(manager.BattleCompleted->activeSelf(), c.panel && std::string(c.panel) == "won");
    EXPECT_EQ(manager.BattleLoose->activeSelf(), c.panel && std::string(c.panel) == "lost");
}

// In the sandbox a wiped-out team on either side counts as a win. In a campaign level the enemy
// count takes precedence, so 0 against 0 is a win too, though without the camera move.
INSTANTIATE_TEST_SUITE_P(
    Battle, EndBattleTable,
    ::testing::Values(EndCase{"SandboxBothStanding", true, 3, 2, NPCTeams::TeamB, {}, false, nullptr},
                      EndCase{"SandboxTeamAWipedOut", true, 0, 2, NPCTeams::TeamA, {0}, true, "won"},
                      EndCase{"SandboxTeamBWipedOut", true, 4, 0, NPCTeams::TeamB, {0}, true, "won"},
                      EndCase{"CampaignLastEnemyDies", false, 2, 0, NPCTeams::TeamB, {0}, true, "won"},
                      EndCase{"CampaignBothZeroCountsAsWin", false, 0, 0, NPCTeams::TeamA, {0}, false, "won"},
                      EndCase{"CampaignLastPlayerUnitDies", false, 0, 3, NPCTeams::TeamA, {1}, true, "lost"},
                      EndCase{"CampaignBothStanding", false, 1, 1, NPCTeams::TeamA, {}, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndBattle, SandboxRepeatsOnEveryLaterDeathButPaysOnce) {
    BattleWorld scene(true);
    ASSERT_TRUE(scene.loaded);
    SaveData::SetInstance(std::make_shared<SaveData>());
    GameManager::Instance().Initialized = true;
    NPCBehaviour& unit = scene.Spawn(NPCTeams::TeamA, {0, 0, 0});
    scene.Frames(1);
    // An empty team B ends a sandbox battle, so each of the three calls meets the condition for
    // the end. Paying every time would give 30 gems.
    scene.manager->TeamBCount = 0;
    scene.manager->EndBattle(&unit);
    scene.manager->EndBattle(&unit);
    scene.manager->EndBattle(&unit);
    EXPECT_EQ(SaveData::Instance()->Gems, 10) << "deaths after the end pay nothing more";
}

}  // namespace
}  // namespace skirmish
