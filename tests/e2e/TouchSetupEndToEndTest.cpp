// Set-up by touch from end to end: the shipped example script through the
// binary, and a battle's own touches replayed by hand giving the same battle.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "cameras/CameraMovement.h"
#include "cameras/PlacementCamera.h"
#include "platform/ui/CanvasGroup.h"
#include "flow/GameManager.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "progress/GameStartup.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

// Checks setting up a battle by touch, first by running the shipped example script through the
// binary, then by comparing two battles inside the process. For the comparison, one battle is
// started from options and fought, its plan is turned into a touch script, and that script is
// played on a newly loaded scene with the same seed. Both results must agree exactly. The two
// worlds share the GameManager, the random generator and the Storage path, so the first is
// destroyed and these are set again before the second is loaded.
fs::path FreshFolder(const std::string& name) {
    fs::path folder = fs::path(::testing::TempDir()) / ("skirmish-touch-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(ExampleScript, SetsUpTenAgainstTenByTouchPlaysAndSeesTheResults) {
    const fs::path data = FreshFolder("example");
    const fs::path script = fs::path(SKIRMISH_ASSET_DIR) / "scripts/sandbox-10-v-10.json";
    // No display: the screenshots are skipped, everything else runs.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(SKIRMISH_BINARY) +
                                "' --data-dir '" + data.string() + "' --log-level off script '" + script.string() +
                                "' 2>&1";
    // Standard output and errors arrive together through the pipe, and are read to the end before
    // it is closed.
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    // Like std::system, pclose gives a wait status that has to be unpacked to get the exit code.
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test: a warning printed ahead of the line would fail it.
    EXPECT_EQ(output.rfind("script done after ", 0), 0u) << output;
}

// Durations and damage are compared without tolerance, because a replay with the same seed and
// frame rate should repeat each calculation. The characters must also come in the same order.
void ExpectSameBattle(const BattleResult& a, const BattleResult& b) {
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.durationSeconds, b.durationSeconds);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.teamA.start, b.teamA.start);
    EXPECT_EQ(a.teamA.alive, b.teamA.alive);
    EXPECT_EQ(a.teamB.start, b.teamB.start);
    EXPECT_EQ(a.teamB.alive, b.teamB.alive);
    const auto& ca = a.statistics.characters;
    const auto& cb = b.statistics.characters;
    // Stops this function when the sizes differ, as the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i].name, cb[i].name);
        EXPECT_EQ(ca[i].placed, cb[i].placed);
        EXPECT_EQ(ca[i].alive, cb[i].alive);
        EXPECT_EQ(ca[i].kills, cb[i].kills);
        EXPECT_EQ(ca[i].damageDealt, cb[i].damageDealt);
    }
}

TEST(TouchSetup, ABattlesOwnTouchesReplayedByHandGiveTheSameBattle) {
    BattleOptions options;
    options.teamA = "Knights:Footman*3,Longbowman*2,Paladin*2";
    options.teamB = "Orcs*6";
    options.seed = 9;
    std::string error;

    Storage::SetPersistentDataPath(FreshFolder("battle"));
    BattlePlan plan;
    // Fills in plan, which then supplies the touch script, the seed and the frame rate of the
    // replay.
    std::unique_ptr<World> battle = StartSandboxBattle(options, plan, error);
    ASSERT_NE(battle, nullptr) << error;
    const BattleResult byCommand = RunBattle(*battle, plan);
    ASSERT_TRUE(byCommand.decided);
    // The first world has to go before the second is made current, so that no Instance() still
    // refers to it.
    battle.reset();

    std::optional<Json> script = PlanSetupScript(plan, error);
    ASSERT_TRUE(script.has_value()) << error;
    // By hand: a fresh data folder, the scene as a player opens it, the same seed, the touches.
    Storage::SetPersistentDataPath(FreshFolder("by-hand"));
    // Deliberately not the Knights and Orcs of the plan: if the script failed to choose the
    // armies, the results would differ.
    GameManager::Instance().ArmyA = ArmyType::HighElves;  // the script's army rows choose
    GameManager::Instance().ArmyB = ArmyType::Goblins;
    // Seeded before the scene loads, so that any random numbers drawn while loading belong to the
    // same sequence.
    Random::InitState(plan.seed);
    GameManager::Instance().Sandbox = true;
    auto world = std::make_unique<World>();
    world->MakeCurrent();
    ASSERT_TRUE(world->LoadSceneNow("GamePlay"));
    StartUpProgress();
    // Writing the script out and parsing it again replays what a script file would hold, rather
    // than the object in memory.
    ASSERT_TRUE(RunInputScript(*world, Json::parse(script->dump()), plan.fps, error)) << error;
    ASSERT_TRUE(GameManager::Instance().BattleStarted);
    // PLAY handed the view over: set-up interface and placement camera off, battle interface and camera on.
    EXPECT_FALSE(PlacementCamera::Instance()->enabled());
    EXPECT_TRUE(CameraMovement::Instance()->enabled());
    const auto* setupPanel = world->Find("Canvas")->transform().Find("SetupPanel")->gameObject().GetComponent<CanvasGroup>();
    const auto* battlePanel = world->Find("Canvas")->transform().Find("BattlePanel")->gameObject().GetComponent<CanvasGroup>();
    EXPECT_EQ(setupPanel->alpha, 0);
    // Being invisible is not enough: a panel with alpha 0 could still catch touches meant for the
    // battle.
    EXPECT_FALSE(setupPanel->blocksRaycasts);
    EXPECT_EQ(battlePanel->alpha, 1);
    EXPECT_TRUE(battlePanel->interactable);
    ExpectSameBattle(byCommand, RunBattle(*world, plan));
}

}  // namespace
}  // namespace skirmish
