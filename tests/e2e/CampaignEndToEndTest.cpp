// Campaign levels through the real battle scene: won, lost, retried, moved on
// from and finished, and `skirmish campaign` as a user runs it, with the save
// file read back by `skirmish save show` and spent by `skirmish upgrade`.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "flow/CampaignSetup.h"
#include "flow/GameManager.h"
#include "flow/GameTutorial.h"
#include "flow/ZRN_GameController.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"
#include "setup/AutoLevelGeneration.h"
#include "setup/NPCSpawner.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

// Tests campaign levels in two ways: in-process, by opening the battle scene and stepping a World
// frame by frame, and from outside, by running the binary through a shell and checking its exit
// code and output. The in-process cases mostly open a level in an empty data folder, wipe out one
// team, step until the controller has decided, then look at dialogs, progress and the save file.
// GameManager, SaveData and the Storage path are reached through static access and outlive a
// single World, so the set-up must put them in a known state. After a scene load, pointers into
// the old scene must be fetched again.
fs::path FreshDataFolder(const std::string& name) {
    // Unique per process: test cases run side by side, and so may other checkouts' suites.
    fs::path folder = fs::path(::testing::TempDir()) / ("skirmish-campaign-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty string, not an error, so a failed read shows up in
// the caller's comparison or parse.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// exitCode stays -1 for a command that did not exit normally, such as one ended by a signal; a
// real exit status lies between 0 and 255, so the two cannot be confused.
struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Captures both streams in files beside the data folder, not inside it, so that a test can still
// check that the command left the folder empty. A folder named "x" gets "x.out" and "x.err" as
// neighbours, overwritten by the next run on the same folder. The paths are quoted here, but the
// arguments go to the shell as they are, so a caller must quote any path it puts in them.
CommandRun RunSkirmish(const std::string& arguments, const fs::path& dataFolder) {
    const fs::path out = dataFolder.parent_path() / (dataFolder.filename().string() + ".out");
    const fs::path err = dataFolder.parent_path() / (dataFolder.filename().string() + ".err");
    const std::string command = "'" + std::string(SKIRMISH_BINARY) + "' --data-dir '" + dataFolder.string() + "' " +
                                arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    // std::system returns a wait status, not the exit code, so it has to be unpacked before it can
    // be compared with 0 or 2. It also blocks until the command ends, so both capture files are
    // complete when they are read.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

// A campaign level opened in a data folder of its own, team A placed by the built-in placement.
struct CampaignLevel {
    // Owns the scene; the two raw pointers below only borrow from it and go stale when another
    // scene is loaded.
    std::unique_ptr<World> world;
    ZRN_GameController* controller = nullptr;
    NPCManager* manager = nullptr;

    // A constructor cannot use ASSERT, so a failure is recorded with EXPECT and controller is left
    // null; that is why the tests check level.controller before anything else. With startBattle
    // false the level is open but team A is not placed and PLAY is not pressed.
    CampaignLevel(int32_t level, const std::string& folder, bool startBattle = true, uint64_t seed = 3) {
        // Must come before the level is opened, so that progress is read from and saved to this
        // test's own folder.
        Storage::SetPersistentDataPath(FreshDataFolder(folder));
        std::string error;
        world = OpenCampaignLevel(level, seed, true, error);
        EXPECT_NE(world, nullptr) << error;
        if (!world) return;
        Refresh();
        if (!startBattle) return;
        EXPECT_TRUE(PlaceTeamAWithinBudget(*world, 60, error)) << error;
        EXPECT_TRUE(PressPlay(*world, 60));
    }
    // Call this after each scene load: the controller and manager of the previous scene are
    // replaced by those of the new one.
    void Refresh() {
        controller = LevelController();
        manager = NPCManager::Instance();
    }
    // Waits in game time, not in frames, so slow motion takes more steps for the same wait. It
    // returns early when the time scale reaches zero, because game time then stands still and the
    // loop would never end.
    void Seconds(float gameSeconds) {
        // The small tolerance in the loop below keeps rounding in the summed frame times from
        // costing an extra frame.
        const double until = world->time.time + gameSeconds;
        while (world->time.time < until - 1e-6 && world->time.timeScale > 0) world->Step(1.0f / 60);
    }
    // Steps until the level controller has decided the level (a death lands at the unit's next tick).
    bool UntilDecided() {
        // Gives up after 600 frames, 10 seconds at 60 steps a second, so a level that is never
        // decided fails the caller's assertion instead of hanging the test.
        for (int frame = 0; frame < 600 && !controller->levelDecided(); ++frame) world->Step(1.0f / 60);
        return controller->levelDecided();
    }
    // Only deals the damage; the caller has to step the world before the deaths count.
    void WipeOut(NPCTeams team) {
        // A copy of the roster, so the loop stays valid even if a unit leaves the team's list
        // while it is being damaged.
        const auto roster = team == NPCTeams::TeamA ? manager->TeamA_NPC : manager->TeamB_NPC;
        for (const NPCs& entry : roster)
            if (NPCBehaviour* unit = entry.AI.get()) unit->ReceiveDamage(1e9f);
    }
    // A missing object counts as not shown, and an active dialog under an inactive parent does
    // too.
    bool Shown(const Ref<GameObject>& dialog) const { return dialog && dialog->activeInHierarchy(); }
    // Steps until the tutorial's set-up steps have completed the first of level 1's two objectives.
    bool UntilTutorialDone() {
        // Objectives counts down, from 2 to 1 here, within at most 1200 frames or 20 seconds of
        // steps. The exact comparison with 1 also rejects a level that has already run down to 0.
        for (int frame = 0; frame < 1200 && GameManager::Instance().Objectives > 1; ++frame) world->Step(1.0f / 60);
        return GameManager::Instance().Objectives == 1;
    }
};

TEST(CampaignLevels, SceneStartSetsUpTheLevelAndItsEnemyArmy) {
    // The battle is not started, so the amounts checked below come from the enemy army alone.
    CampaignLevel level(3, "start", false);
    ASSERT_TRUE(level.controller);
    const AutoLevelGeneration* generator = level.world->FindObjectOfType<AutoLevelGeneration>();
    ASSERT_TRUE(generator);
    level.world->Step(1.0f / 60);  // the enemy units join their roster
    // Levels are numbered from 1 but stored from 0, so level 3 is entry 2 here and in the
    // controller's Levels.
    EXPECT_EQ(level.manager->TeamBCount, generator->Level[2].numberOfNPC);
    EXPECT_GT(GameManager::Instance().placedAmount, 0);
    // Team B's labels show the generated army's size and price.
    const NPCSpawner* spawner = level.manager->GetSpawner();
    ASSERT_TRUE(spawner);
    EXPECT_EQ(spawner->TeamB_Price->text, std::to_string(GameManager::Instance().placedAmount));
    // Both placeholders take the same argument: an army of 12 reads "12/12".
    EXPECT_EQ(spawner->TeamB_Members->text,
              fmt::format("{0}/{0}", generator->Level[2].numberOfNPC));
    EXPECT_EQ(GameManager::Instance().Objectives, 1);
    // Level 3 is timed: the timer's first step ran at scene start.
    const Level_Data& data = level.controller->Levels[2];
    ASSERT_TRUE(data.isTimeBased);
    EXPECT_TRUE(level.controller->Game_Elements.Timer->activeInHierarchy());
    // One second is already gone from the limit: a level of 2 minutes and 0 seconds has 119
    // seconds left and shows "01:59".
    EXPECT_EQ(level.controller->Game_Elements.Timer_txt->text,
              fmt::format("{:02d}:{:02d}", (data.Minutes * 60 + data.Seconds - 1) / 60, (data.Minutes * 60 + data.Seconds - 1) % 60));
    // Only this level's root stays.
    level.world->Step(1.0f / 60);
    EXPECT_TRUE(level.controller->Levels[2].LevelObject);
    EXPECT_FALSE(level.controller->Levels[0].LevelObject);
}

TEST(CampaignLevels, WonLevelPaysSavesSlowsThenFreezesAndNextLevelLoadsTheNextOne) {
    CampaignLevel level(1, "won");
    ASSERT_TRUE(level.controller);
    // Level 1 has two objectives, so wiping out the enemy wins it only once the tutorial has
    // completed the other one.
    ASSERT_TRUE(level.UntilTutorialDone());
    level.WipeOut(NPCTeams::TeamB);
    ASSERT_TRUE(level.UntilDecided());
    EXPECT_FLOAT_EQ(level.world->time.timeScale, 0.2f);  // the action view
    EXPECT_EQ(SaveData::Instance()->Gems, 30);
    EXPECT_EQ(SaveData::Instance()->Level, 2);
    // Reads the file as well as the object in memory, to show that the progress was written as
    // soon as the level was decided, before the dialog opens.
    const Json saved = Json::parse(*Storage::ReadTextFile(ZRN_SaveLoad::GetSavePath()));
    EXPECT_EQ(saved["Gems"], 30);
    EXPECT_EQ(saved["Level"], 2);

    // An upper limit rather than an exact wait: it ends as soon as the dialog freezes the game.
    level.Seconds(10);
    EXPECT_TRUE(level.Shown(level.controller->Game_Elements.LevelComplete));
    EXPECT_TRUE(level.Shown(level.controller->NextButton));
    // The results panel says who won.
    EXPECT_TRUE(level.Shown(level.manager->BattleCompleted));
    EXPECT_FALSE(level.Shown(level.manager->BattleLoose));
    EXPECT_TRUE(level.Shown(level.controller->LvlCompeleteTitle));
    EXPECT_FALSE(level.Shown(level.controller->SandBoxTitle));
    EXPECT_EQ(level.controller->LvlCompeleteTitle->GetComponent<Text>()->text, "VICTORY");
    EXPECT_EQ(level.world->time.timeScale, 0);  // frozen behind the dialog

    level.controller->NextLevel();
    level.world->Step(1.0f / 60);  // the load happens at the end of the frame
    level.world->Step(1.0f / 60);  // and the new scene starts
    level.Refresh();
    ASSERT_TRUE(level.controller);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
    EXPECT_EQ(level.controller->currentLevel, 2);
    // The frozen time scale must not carry over, or the new level would stand still from its first
    // frame.
    EXPECT_EQ(level.world->time.timeScale, 1);
    EXPECT_FALSE(level.controller->levelDecided());
    // One more frame lets the new level's enemy units join their roster before they are counted.
    level.world->Step(1.0f / 60);
    EXPECT_EQ(level.manager->TeamBCount, level.world->FindObjectOfType<AutoLevelGeneration>()->Level[1].numberOfNPC);
}

TEST(CampaignLevels, LostLevelChangesNoProgressAndRetryReloadsIt) {
    CampaignLevel level(2, "lost");
    ASSERT_TRUE(level.controller);
    // The whole text of the save is kept, so a change to any saved value would show, not just one
    // to gems or level.
    const std::string before = *Storage::ReadTextFile(ZRN_SaveLoad::GetSavePath());
    level.WipeOut(NPCTeams::TeamA);
    ASSERT_TRUE(level.UntilDecided());
    level.Seconds(10);
    // The reason is also the index into States that supplies the text on the dialog, as checked
    // two lines below.
    EXPECT_EQ(level.controller->lostForReason(), 1);
    EXPECT_TRUE(level.Shown(level.controller->Game_Elements.LevelFailed));
    EXPECT_EQ(level.controller->Game_Elements.GameOverText->text, level.controller->States[1].Reason);
    // The results panel says the player lost, not that the battle is complete.
    EXPECT_TRUE(level.Shown(level.manager->BattleLoose));
    EXPECT_FALSE(level.Shown(level.manager->BattleCompleted));
    const Transform* lostTitle = level.manager->BattleLoose->transform().Find("Window/Title");
    ASSERT_TRUE(lostTitle);
    EXPECT_EQ(lostTitle->gameObject().GetComponent<Text>()->text, "DEFEAT");
    EXPECT_EQ(*Storage::ReadTextFile(ZRN_SaveLoad::GetSavePath()), before);
    EXPECT_EQ(SaveData::Instance()->Gems, 0);

    // The enemy's last unit falling after the loss does not turn it into a win.
    level.WipeOut(NPCTeams::TeamB);
    // Seconds() returns at once while the time scale is zero, so time has to run again for the
    // enemy deaths to land.
    level.world->time.timeScale = 1;
    level.Seconds(3);
    EXPECT_EQ(level.manager->TeamBCount, 0);
    EXPECT_FALSE(level.Shown(level.manager->BattleCompleted));
    EXPECT_EQ(*Storage::ReadTextFile(ZRN_SaveLoad::GetSavePath()), before);

    // As with NextLevel, the first step carries out the load and the second starts the scene, and
    // only then can the pointers be refreshed.
    level.controller->RetryLevel();
    level.world->Step(1.0f / 60);
    level.world->Step(1.0f / 60);
    level.Refresh();
    ASSERT_TRUE(level.controller);
    EXPECT_EQ(level.controller->currentLevel, 2);
    EXPECT_TRUE(GameManager::Instance().GameStatus.empty());
    EXPECT_FALSE(level.controller->levelDecided());
}

// Level 1 is the tutorial: its panels follow the player's own set-up by touch,
// a step done early counts once its panel shows, and the finished tutorial is
// the first of the level's two objectives; the battle is the second.
TEST(CampaignLevels, TutorialLevelTeachesTheSetUpAndTheBattleWinsIt) {
    CampaignLevel level(1, "tutorial", false);
    ASSERT_TRUE(level.controller);
    GameObject* root = level.controller->Levels[0].LevelObject.get();
    ASSERT_TRUE(root);
    GameTutorial* tutorial = root->GetComponentInChildren<GameTutorial>();
    ASSERT_TRUE(tutorial);
    ASSERT_EQ(tutorial->Instruction.size(), 3u);
    level.world->Step(1.0f / 60);
    // Gives the number of the first visible panel counted from 1, as tutorial->x does, or 0 when
    // none is visible.
    const auto shownStep = [&] {
        for (size_t i = 0; i < tutorial->Instruction.size(); ++i)
            if (level.Shown(tutorial->Instruction[i])) return static_cast<int>(i) + 1;
        return 0;
    };
    EXPECT_EQ(shownStep(), 1);
    EXPECT_EQ(GameManager::Instance().Objectives, 2);
    const Text* instruction = level.controller->Game_Elements.InstructionText.get();
    EXPECT_EQ(instruction->text, level.controller->Levels[0].Objectives[0].Instruction);

    // The whole army placed by touch while the first panel shows: the second
    // panel then counts its step at once, and the third waits for PLAY.
    std::string error;
    ASSERT_TRUE(PlaceTeamAWithinBudget(*level.world, 60, error)) << error;
    EXPECT_EQ(tutorial->x, 2);
    // Long enough for one step to advance: x goes from 2 to 3 during this wait, and the third
    // panel is up by the end of the next.
    level.Seconds(3.1f);
    EXPECT_EQ(tutorial->x, 3);
    level.Seconds(3.1f);
    EXPECT_EQ(shownStep(), 3);
    // A further wait shows that the third step does not run out by itself; only PLAY completes it.
    level.Seconds(5);
    EXPECT_EQ(shownStep(), 3);
    EXPECT_EQ(tutorial->x, 3) << "the battle has not started";
    EXPECT_EQ(GameManager::Instance().Objectives, 2);

    ASSERT_TRUE(PressPlay(*level.world, 60));
    // The panel disappears with PLAY, but the objective is counted some frames later, hence the
    // stepping on the next line.
    EXPECT_EQ(shownStep(), 0);
    ASSERT_TRUE(level.UntilTutorialDone());
    EXPECT_EQ(instruction->text, level.controller->Levels[0].Objectives[1].Instruction);
    EXPECT_FALSE(level.controller->levelDecided());

    level.WipeOut(NPCTeams::TeamB);
    ASSERT_TRUE(level.UntilDecided());
    // -1 means no reason for a loss, so the level was won.
    EXPECT_EQ(level.controller->lostForReason(), -1);
    EXPECT_EQ(SaveData::Instance()->Level, 2);
}

TEST(CampaignLevels, NeitherALaterLevelNorTheSandboxShowsTheTutorial) {
    for (const bool sandbox : {false, true}) {
        SCOPED_TRACE(sandbox ? "sandbox" : "level 2");
        Storage::SetPersistentDataPath(FreshDataFolder("no-tutorial"));
        // Set in both rounds, because GameManager keeps its values from one World to the next.
        GameManager::Instance().Sandbox = sandbox;
        GameManager::Instance().CurrentLevel = 2;
        World world;
        world.MakeCurrent();
        ASSERT_TRUE(world.LoadSceneNow("GamePlay"));
        world.Step(1.0f / 60);
        world.Step(1.0f / 60);
        // The true includes inactive objects; without it the sandbox's hidden tutorial would not
        // be found and the count of 1 could not be checked.
        const std::vector<GameTutorial*> tutorials = world.FindObjectsOfType<GameTutorial>(true);
        // A later level removes the tutorial level's root; the sandbox leaves every level root unshown.
        EXPECT_EQ(tutorials.size(), sandbox ? 1u : 0u);
        for (const GameTutorial* tutorial : tutorials) {
            EXPECT_FALSE(tutorial->gameObject().activeInHierarchy());
            EXPECT_FALSE(tutorial->MsgPanel->activeInHierarchy());
        }
    }
    // Put back for later tests in the same process, which would otherwise inherit the sandbox
    // setting.
    GameManager::Instance().Sandbox = false;
}

TEST(CampaignLevels, LastLevelShowsFinalCompleteAndOffersNoNextLevel) {
    CampaignLevel level(7, "final");
    ASSERT_TRUE(level.controller);
    // The level number above is written out, so this stops the test if 7 is no longer the last
    // playable level.
    ASSERT_EQ(level.controller->PlayableLevels, 7);
    level.WipeOut(NPCTeams::TeamB);
    ASSERT_TRUE(level.UntilDecided());
    level.Seconds(10);
    EXPECT_TRUE(level.Shown(level.controller->Game_Elements.FinalComplete));
    EXPECT_FALSE(level.Shown(level.controller->Game_Elements.LevelComplete));
    level.controller->NextLevel();
    level.world->Step(1.0f / 60);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 7);
    // The same controller object is still there after the frame in which a load would have
    // happened, so no scene was loaded.
    EXPECT_EQ(LevelController(), level.controller);
}

// ---- the command -----------------------------------------------------------------

TEST(CampaignCommand, FirstLevelWonPaysGemsThatBuyAnUpgrade) {
    // The runs below share this folder, so what one command earns reaches the next only through
    // the save file.
    const fs::path data = FreshDataFolder("command");
    CommandRun run = RunSkirmish("--seed 5 --log-level off campaign --level 1 --json", data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["outcome"], "won");
    EXPECT_EQ(result["gemsPaid"], 30);
    EXPECT_EQ(result["gems"], 30);
    EXPECT_EQ(result["levelUnlocked"], 2);
    EXPECT_EQ(result["saveFile"], (data / "SavedGame.json").string());
    EXPECT_LE(result["spent"].get<int>(), result["budget"].get<int>());
    EXPECT_GT(result["teams"]["TeamA"]["start"].get<int>(), 0);

    CommandRun show = RunSkirmish("--log-level off save show", data);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const Json saved = Json::parse(show.out);
    EXPECT_EQ(saved["Level"], 2);
    EXPECT_EQ(saved["Gems"], 30);

    // The 30 gems just won are all there is to spend, as the folder started empty.
    CommandRun upgrade = RunSkirmish("--log-level off upgrade Footman", data);
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;
    EXPECT_NE(upgrade.out.find("Bought LevelTwo of Footman"), std::string::npos) << upgrade.out;

    // Level 2 is open now, level 3 is not.
    CommandRun locked = RunSkirmish("--seed 5 campaign --level 3", data);
    EXPECT_EQ(locked.exitCode, 2);
    EXPECT_NE(locked.err.find("level 3 is locked: reach it by winning level 2"), std::string::npos) << locked.err;
}

TEST(CampaignCommand, AScriptPlacesTeamAInsteadOfTheBuiltInPlacement) {
    const fs::path data = FreshDataFolder("script");
    const std::string script = std::string(SKIRMISH_TEST_DATA) + "/campaign-two-paladins.json";
    CommandRun run = RunSkirmish("--seed 2 --log-level off campaign --level 1 --json --script '" + script + "'", data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["teams"]["TeamA"]["start"], 2);
    EXPECT_EQ(result["spent"], 600);
    // Winning or losing with this small army is equally acceptable; the battle only has to reach a
    // decision.
    EXPECT_NE(result["outcome"], "undecided");
    ASSERT_FALSE(result["characters"].empty());
    EXPECT_EQ(result["characters"][0]["name"], "Paladin");
}

TEST(CampaignCommand, SameSeedSameOutputByteForByte) {
    const std::string arguments = "--seed 9 --log-level off campaign --level 2 --unlocked";
    const fs::path data = FreshDataFolder("repeat");
    CommandRun first = RunSkirmish(arguments, data);
    // The first run may leave progress behind that would alter the second. The same path is
    // emptied and used again, rather than a new one, so that even a printed path would match.
    fs::remove_all(data);
    fs::create_directories(data);
    CommandRun second = RunSkirmish(arguments, data);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out.find("Campaign level 2 of 7"), std::string::npos) << first.out;
}

TEST(CampaignCommand, LockedOrMissingLevelsExitTwoAndWriteNothing) {
    // The message need only occur somewhere in the error output, so other text around it does not
    // matter.
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"campaign --level 3", "level 3 is locked: reach it by winning level 2"},
        {"campaign --level 99 --unlocked", "there is no level 99: the campaign has levels 1 to 7"},
        {"campaign --level 0", "there is no level 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Emptied for each case, so level 3 is locked and a file written by one case cannot be
        // blamed on another.
        const fs::path data = FreshDataFolder("refused");
        CommandRun run = RunSkirmish(std::string("--seed 1 --log-level off ") + c.arguments, data);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(data)) << "something was written";
    }
}

}  // namespace
}  // namespace skirmish
