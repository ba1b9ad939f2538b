// The game state's fields at first access and its level events reaching the
// level controller of the current scene.

#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "flow/ZRNDemo.h"
#include "flow/ZRN_GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace skirmish {
namespace {

// A scene with a level controller on the object tagged "GameController".
struct LevelScene {
    // The controller below belongs to an object in this world, so the pointer is good only while
    // the scene lives.
    World world;
    ZRN_GameController* controller = nullptr;
    LevelScene() {
        GameObject& holder = world.CreateGameObject("GameController");
        holder.tag = "GameController";
        controller = &holder.AddComponent<ZRN_GameController>();
        // The game state sends its events to the controller in the current world, so the scene has
        // to be current before a test raises one.
        world.MakeCurrent();
    }
};

TEST(GameManagerTest, FirstAccessYieldsAFreshRecord) {
    GameManager& state = GameManager::Instance();
    // Two calls must yield the same object, since the other tests change the state through one
    // reference and expect the game to see it.
    EXPECT_EQ(&state, &GameManager::Instance());
    EXPECT_EQ(state.CurrentLevel, 1);
    EXPECT_EQ(state.CurrentPlayer, 1);
    EXPECT_FALSE(state.Initialized);
    EXPECT_TRUE(state.GameStatus.empty());
    EXPECT_EQ(state.Objectives, 0);
    EXPECT_EQ(state.PlacingTeam, NPCTeams::TeamA);
    EXPECT_EQ(state.ArmyA, ArmyType::Knights);
    EXPECT_EQ(state.MetaOfPlayer, nullptr);
    EXPECT_TRUE(state.Prefab_to_Instantiate.empty());
    // One expectation covers four flags: a single true among them makes the whole condition true
    // and fails it.
    EXPECT_FALSE(state.Sandbox || state.BattleStarted || state.isPlacing || state.SessionAd);
}

// Starting from 2, three calls leave 1, 0 and 0: the count stops at zero and does not go to -1.
// The third call still reaches the controller, which is why it records three checks of 0.
TEST(GameManagerTest, TaskCompleteLowersObjectivesToZeroAndAlwaysReachesTheController) {
    LevelScene scene;
    GameManager& state = GameManager::Instance();
    state.Objectives = 2;
    std::vector<int> objectivesSeen;
    for (int call = 0; call < 3; ++call) {
        state.TaskComplete();
        objectivesSeen.push_back(state.Objectives);
    }
    EXPECT_EQ(objectivesSeen, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{0, 0, 0}));
}

TEST(GameManagerTest, LevelIsLostOnceUntilTheStatusIsCleared) {
    LevelScene scene;
    GameManager& state = GameManager::Instance();
    LogCapture log;

    // The first loss sets the status and passes its argument 1 on. The second finds the status
    // already set, so it logs the warning and its 0 does not reach the controller.
    state.GameLoose(1);
    state.GameLoose(0);

    EXPECT_EQ(state.GameStatus, "Loose");
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{1}));
    EXPECT_EQ(log.Count(LogLevel::Warning, "Game loose being called multiple times !"), 1);

    state.GameStatus.clear();  // the level controller of a retried level
    // With the status empty again a loss counts as new, so the recorded checks grow from {1} to
    // {1, 0}.
    state.GameLoose(0);
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{1, 0}));
}

TEST(GameManagerTest, TimerAndPlayerEventsReachTheController) {
    LevelScene scene;
    GameManager& state = GameManager::Instance();
    state.PauseTimer();
    EXPECT_TRUE(scene.controller->TimerPaused);
    state.ResumeTimer();
    EXPECT_FALSE(scene.controller->TimerPaused);
    state.SwitchPlayer(1, false);
    // Both arguments are compared as a pair, so a dropped or fixed second value would show.
    EXPECT_EQ(scene.controller->playerSwitches(), (std::vector<std::pair<int32_t, bool>>{{1, false}}));
}

TEST(GameManagerTest, EventsGoToTheControllerOfTheSceneRunningNow) {
    // Held by pointer so that the first scene can be destroyed before the second is built. A game
    // state that kept the first controller's address would then miss the second one.
    auto first = std::make_unique<LevelScene>();
    GameManager::Instance().TaskComplete();
    EXPECT_EQ(first->controller->levelChecks().size(), 1u);
    first.reset();
    LevelScene second;
    GameManager::Instance().TaskComplete();
    EXPECT_EQ(second.controller->levelChecks().size(), 1u);
}

// The state changes come through even when nobody listens: the objectives fall from 1 to 0 and the
// status becomes "Loose". Each of the three calls logs its own error, hence the count of 3.
TEST(GameManagerTest, SceneWithoutControllerIsReportedNotACrash) {
    World world;
    world.MakeCurrent();
    GameManager& state = GameManager::Instance();
    state.Objectives = 1;
    LogCapture log;

    state.TaskComplete();
    state.GameLoose(1);
    state.PauseTimer();

    EXPECT_EQ(state.Objectives, 0);
    EXPECT_EQ(state.GameStatus, "Loose");
    EXPECT_EQ(log.Count(LogLevel::Error, "No level controller on an object tagged \"GameController\" in the scene !"), 3);
}

TEST(ZRNDemoTest, SceneControlsForwardTheLevelEvents) {
    LevelScene scene;
    auto& demo = scene.world.CreateGameObject("Demo").AddComponent<ZRNDemo>();
    // Calls the demo's methods by name through the registry, the way a binding in data does. A
    // failed ASSERT here leaves just the lambda, so the missing method is not called but the test
    // runs on.
    auto call = [&](const char* method, Json argument) {
        const MethodInfo* bound = ComponentRegistry::FindMethod(ZRNDemo::StaticType(), method);
        ASSERT_NE(bound, nullptr) << method;
        bound->call(demo, argument);
    };

    call("SwitchPlayer", 2);
    // The caller gives a player number alone; the demo adds the true that the controller receives
    // as second value.
    EXPECT_EQ(scene.controller->playerSwitches(), (std::vector<std::pair<int32_t, bool>>{{2, true}}));
    call("PauseTimer", nullptr);
    EXPECT_TRUE(scene.controller->TimerPaused);
    call("ResumeTimer", nullptr);
    EXPECT_FALSE(scene.controller->TimerPaused);
    call("TaskComplete", nullptr);
    call("GameLoose", 3);
    // The completed task is recorded as 0 and the loss as its own argument 3, in the order of the
    // calls.
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
}

}  // namespace
}  // namespace skirmish
