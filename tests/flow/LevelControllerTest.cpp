// The level controller in a small scene of its own: the timer, the outcome of
// a level (won, lost, lost and later "won"), rewards by the time left, the
// unlock of the next level, objectives, pause and the scene buttons.

#include <gtest/gtest.h>

#include <filesystem>

#include "../progress/ProgressFixture.h"
#include "flow/GameManager.h"
#include "flow/ZRN_GameController.h"
#include "hooks/Hooks.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"
#include "platform/rendering/ColorGrading.h"
#include "platform/rendering/QualitySettings.h"
#include "progress/GraphicsSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

// Runs one level controller in small hand-made worlds and checks what reaches the labels, dialogs,
// save data, sounds, adverts and analytics. LevelWorld puts the shared state in place (data
// folder, GameManager, SaveData) and wires the controller. The first world.Step then runs the
// scene start, so a test changes levels or stored choices before that step. A level is decided
// through GameManager, by TaskComplete or GameLoose, or by the timer reaching zero, and its dialog
// follows one game second later. GameManager outlives a world, so some tests set or restore its
// flags by hand.
Reward_Data Tier(int32_t minTime, int32_t maxTime, int coinEntries) {
    Reward_Data tier;
    tier.MinTime = minTime;
    tier.MaxTime = maxTime;
    for (int i = 0; i < coinEntries; ++i) tier.RewardInfo.push_back({RewardTypes::Coins, 50});
    return tier;
}

// The limit matters only when timed is true; with the defaults the five minutes are stored but no
// countdown runs. The finish point stays empty, so a test that needs one sets it on the
// controller's own copy of the level.
Level_Data OneObjectiveLevel(bool timed = false, int32_t minutes = 5, int32_t seconds = 0) {
    Level_Data level;
    level.Objectives.push_back({{}, "Defeat the enemy army"});
    level.isTimeBased = timed;
    level.Minutes = minutes;
    level.Seconds = seconds;
    return level;
}

// A scene with a level controller and the dialogs, labels and sounds it drives.
struct LevelWorld {
    World world;
    ZRN_GameController* controller = nullptr;
    GameObject* levelComplete = nullptr;
    GameObject* finalComplete = nullptr;
    GameObject* levelFailed = nullptr;
    GameObject* reason = nullptr;
    GameObject* countDown = nullptr;
    GameObject* pauseMenu = nullptr;
    Text* timer = nullptr;
    Text* instruction = nullptr;
    Text* gems = nullptr;

    // currentLevel counts from 1, so 1 plays levels[0]. savedLevel is the highest level the save
    // has open, which may be above currentLevel when an earlier level is replayed.
    explicit LevelWorld(std::vector<Level_Data> levels, int32_t currentLevel = 1, int32_t savedLevel = 1) {
        // The folder is set before anything can save, so that files land in the test's own place;
        // some tests read the save back from there or check that none was written.
        Storage::SetPersistentDataPath(testing::MakeTempFolder("level"));
        GameManager& game = GameManager::Instance();
        game.CurrentLevel = currentLevel;
        // The game's start-up normally leaves Initialized true and a SaveData instance in place.
        // No splash scene runs here, so both are set by hand.
        game.Initialized = true;
        auto save = std::make_shared<SaveData>();
        save->Level = savedLevel;
        SaveData::SetInstance(save);
        world.MakeCurrent();

        // Scene start hangs the controller's FX_AudioSource under this object, as SceneStart
        // checks, so it has to exist before the first step.
        world.CreateGameObject("SFXController");
        GameObject& holder = world.CreateGameObject("GameController");
        holder.tag = "GameController";
        controller = &holder.AddComponent<ZRN_GameController>();
        // Dialogs start hidden, so an active one later in a test was shown by the controller.
        auto dialog = [&](const char* name) {
            GameObject& made = world.CreateGameObject(name);
            made.SetActive(false);
            return &made;
        };
        levelComplete = dialog("LevelComplete");
        finalComplete = dialog("FinalComplete");
        levelFailed = dialog("LevelFailed");
        reason = dialog("Reason");
        countDown = dialog("CountDown");
        pauseMenu = dialog("PauseMenu");
        timer = &world.CreateGameObject("Timer").AddComponent<Text>();
        // The colour is set to a known white so that the turn to red near the end of the countdown
        // is a visible change.
        timer->color = Color::white();
        instruction = &world.CreateGameObject("Instruction").AddComponent<Text>();
        gems = &world.CreateGameObject("Gems").AddComponent<Text>();

        Game_Dialogues& dialogs = controller->Game_Elements;
        dialogs.LevelComplete = levelComplete;
        dialogs.FinalComplete = finalComplete;
        dialogs.LevelFailed = levelFailed;
        dialogs.ReasonObject = reason;
        dialogs.GameOverText = &reason->AddComponent<Text>();
        dialogs.GameOverLogo = &reason->AddComponent<Image>();
        dialogs.PauseMenu = pauseMenu;
        dialogs.Timer = &timer->gameObject();
        dialogs.Timer_txt = timer;
        dialogs.InstructionText = instruction;
        controller->SFX_Elements.CountDown = countDown;
        controller->SFX_Elements.LevelCompleteSFX = AssetRef<AudioClip>::Load("sounds/level/Victory");
        controller->SFX_Elements.LevelFailedSFX = AssetRef<AudioClip>::Load("sounds/level/Defeat");
        controller->GemsEarnedLabels = {gems};
        controller->Levels = std::move(levels);
        // The size is read from the controller because levels has just been moved from. The last
        // entry of the list is thereby also the last playable level.
        controller->PlayableLevels = static_cast<int32_t>(controller->Levels.size());
        controller->ReasonBased = true;
        // The index in this list is the reason of the loss: 0 for time, 1 for the army. A reason
        // of 2 or more has no entry here, which ReasonWithoutEntryIsLoggedAndTheDialogStillShows
        // relies on.
        controller->States = {{{}, "Time is up!"}, {{}, "Your army was wiped out!"}};
        // With both delays at one second, tests that wait 1.1 seconds after the outcome find the
        // dialog open.
        controller->GameWinDelay = 1;
        controller->GameLooseDelay = 1;
    }

    // Steps frames of 1/60 s until that much game time has passed. It returns early once the time
    // scale is 0, because game time then stands still and the loop would not end; a caller must
    // not take the full span as elapsed after a freeze.
    void Seconds(float gameSeconds) {
        // Summed 1/60 steps can land a hair below the target. The loop's tolerance of 1e-6 keeps
        // that from costing an extra frame, which could tip the timer into its next second.
        const double until = world.time.time + gameSeconds;
        while (world.time.time < until - 1e-6 && world.time.timeScale > 0) world.Step(1.0f / 60);
    }
    int Heard(const char* clip) { return world.Module<AudioModule>().HeardCount(clip); }
    int Gems() const { return SaveData::Instance()->Gems; }
};

// One row pairs what the save holds with the quality level the engine should end up at. In both
// rows the level is twice the stored step: 2 gives 4 and 1 gives 2.
struct StoredChoicesCase {
    const char* name;
    bool sound;
    int32_t qualityStep;
    bool postprocessing;
    int expectedQualityLevel;
};

class SceneStart : public ::testing::TestWithParam<StoredChoicesCase> {};

TEST_P(SceneStart, AppliesTheStoredSoundQualityAndColourGrading) {
    const StoredChoicesCase& c = GetParam();
    LevelWorld scene({OneObjectiveLevel()});
    // The choices are written after LevelWorld is built, since its constructor installs a new
    // SaveData, and before the first step, which applies them.
    SaveData::Instance()->Sound = c.sound;
    SaveData::Instance()->qualitysetting = c.qualityStep;
    SaveData::Instance()->Postprocessing = c.postprocessing;
    scene.controller->GraphicsSettings = &scene.controller->gameObject().AddComponent<GraphicsSettings>();
    auto& mainGrading = scene.world.CreateGameObject("Main Camera").AddComponent<ColorGrading>();
    auto& actionGrading = scene.world.CreateGameObject("ActionCamera").AddComponent<ColorGrading>();
    // Both gradings start in the opposite state of the stored choice, so agreement afterwards has
    // to come from the scene start and not from a default.
    mainGrading.SetEnabled(!c.postprocessing);
    actionGrading.SetEnabled(!c.postprocessing);
    scene.controller->effectMainCamera = &mainGrading;
    scene.controller->effectActionCamera = &actionGrading;
    // Level 1 is the result of neither row, so a scene start that left the quality alone would
    // fail.
    QualitySettings::SetQualityLevel(1);
    scene.world.Step(1.0f / 60);

    EXPECT_EQ(AudioListener::pause(), !c.sound);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.expectedQualityLevel);
    EXPECT_EQ(mainGrading.enabled(), c.postprocessing);
    EXPECT_EQ(actionGrading.enabled(), c.postprocessing);
    EXPECT_EQ(scene.world.time.timeScale, 1);
    const auto& events = Hooks::SentEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "gameplay_level_1_start");
    EXPECT_EQ(events.back().value, "started");
    EXPECT_EQ(Hooks::RequestedAdverts().back(), "banner hidden");
    ASSERT_TRUE(scene.controller->FX_AudioSource);
    EXPECT_EQ(scene.controller->FX_AudioSource->transform().parent(), &scene.world.Find("SFXController")->transform());
    // The muted row leaves the listener paused; releasing it keeps that state out of what runs
    // next.
    AudioListener::SetPause(false);
}

INSTANTIATE_TEST_SUITE_P(Level, SceneStart,
                         ::testing::Values(StoredChoicesCase{"FreshSave", true, 2, false, 4},
                                           StoredChoicesCase{"LowQualityGradedAndMuted", false, 1, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneStart, SandboxSkipsTheLevelAndShowsItsOwnTitle) {
    // Sandbox and Objectives are not touched by LevelWorld's constructor, so values set here still
    // stand at the first step. Objectives begins at 0 because setting up a level with one
    // objective would raise it.
    GameManager::Instance().Sandbox = true;
    GameManager::Instance().Objectives = 0;
    // The level has a limit of 1:30 on purpose: an empty timer label can then be put down to the
    // sandbox and not to an untimed level.
    LevelWorld scene({OneObjectiveLevel(true, 1, 30)});
    GameObject& levelTitle = scene.world.CreateGameObject("LevelTitle");
    GameObject& sandboxTitle = scene.world.CreateGameObject("SandboxTitle");
    sandboxTitle.SetActive(false);
    scene.controller->LvlCompeleteTitle = &levelTitle;
    scene.controller->SandBoxTitle = &sandboxTitle;
    scene.world.Step(1.0f / 60);
    EXPECT_FALSE(levelTitle.activeSelf());
    EXPECT_TRUE(sandboxTitle.activeSelf());
    EXPECT_EQ(Hooks::SentEvents().back().name, "sandbox_start");
    EXPECT_EQ(GameManager::Instance().Objectives, 0);  // no level set-up
    scene.Seconds(3);
    EXPECT_EQ(scene.timer->text, "");  // the timer does not run in the sandbox
}

TEST(LevelTimer, CountsDownTurnsRedAndLosesWithReasonZeroAtZero) {
    LevelWorld scene({OneObjectiveLevel(true, 1, 30)});
    scene.world.Step(1.0f / 60);  // scene start: the first timer step runs at once
    // The limit is 90 seconds and the first step already takes one off, so the label starts at 89,
    // not at 90.
    EXPECT_EQ(scene.timer->text, "01:29");
    EXPECT_TRUE(scene.timer->gameObject().activeSelf());
    scene.Seconds(1.0f);
    EXPECT_EQ(scene.timer->text, "01:28");
    EXPECT_EQ(scene.timer->color, Color::white());

    // The arithmetic runs 89 after the first step, 88 one second later, then 88 - 73 = 15.
    scene.Seconds(73.0f);  // 15 seconds left
    EXPECT_EQ(scene.timer->text, "00:15");
    EXPECT_EQ(scene.timer->color, Color::red());
    EXPECT_TRUE(scene.countDown->activeSelf());
    // The red label and the countdown sound are a warning only; the level is still undecided with
    // 15 seconds left.
    EXPECT_TRUE(scene.controller->levelChecks().empty());

    scene.Seconds(15.0f);
    EXPECT_EQ(scene.timer->text, "00:00");
    // A completed objective can add a 0 to levelChecks as well, see TheFirstOutcomeStands, so the
    // status and the reason below are needed to tell that this was a loss by time.
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{0}));
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_EQ(scene.controller->lostForReason(), 0);
    EXPECT_FALSE(scene.countDown->activeSelf());
    EXPECT_TRUE(scene.reason->activeSelf());
    EXPECT_EQ(scene.reason->GetComponent<Text>()->text, "Time is up!");
    EXPECT_EQ(scene.Heard("sounds/level/Defeat"), 1);

    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelFailed->activeSelf());
    EXPECT_FALSE(scene.levelComplete->activeSelf());
    scene.Seconds(2.1f);  // frozen behind the dialog
    EXPECT_EQ(scene.world.time.timeScale, 0);
    EXPECT_EQ(scene.Gems(), 0);
}

// Counting down from a limit of zero would run below it and never meet 00:00:
// such a level is lost by time at its first step, and no negative time shows.
TEST(LevelTimer, ALimitOfZeroLosesAtTheFirstStep) {
    // The first step takes a second off a normal limit. Here there is none to take, so the level
    // must be decided before the subtraction, and LevelTime stays at 0 afterwards.
    LevelWorld scene({OneObjectiveLevel(true, 0, 0)});
    scene.world.Step(1.0f / 60);
    EXPECT_EQ(scene.timer->text, "00:00");
    EXPECT_EQ(scene.controller->levelChecks(), (std::vector<int32_t>{0}));
    EXPECT_EQ(scene.controller->lostForReason(), 0);
    scene.Seconds(3);
    EXPECT_EQ(scene.timer->text, "00:00");
    EXPECT_EQ(scene.controller->LevelTime, 0);
    EXPECT_TRUE(scene.levelFailed->activeSelf());
}

TEST(LevelTimer, UntimedLevelHidesTheTimerAndNeverLoses) {
    // The limit is 5 seconds and the wait below 10, so a timer that ran in spite of the flag would
    // have lost the level by then.
    LevelWorld scene({OneObjectiveLevel(false, 0, 5)});
    scene.world.Step(1.0f / 60);
    EXPECT_FALSE(scene.timer->gameObject().activeSelf());
    scene.Seconds(10);
    EXPECT_TRUE(scene.controller->levelChecks().empty());
}

// The share of time left picks the tiers, with both ends included. 45 of 90 is 50 percent and
// meets both tiers, 1 + 2 entries or 30 gems; 30 of 90 is about 33 percent and pays 10; 90 of 90
// is 100 percent and pays 20.
struct RewardCase {
    const char* name;
    float secondsLeft;  // of a 90-second limit
    int expectedGems;
};

class RewardTiers : public ::testing::TestWithParam<RewardCase> {};

// Tiers 0-50 (one coin entry) and 50-100 (two entries) overlap at 50.
TEST_P(RewardTiers, PayTenGemsPerCoinEntryOfEveryTierThatHolds) {
    const RewardCase& c = GetParam();
    Level_Data level = OneObjectiveLevel(true, 1, 30);
    level.GiveReward = true;
    level.RewardLevels = {Tier(0, 50, 1), Tier(50, 100, 2)};
    // The second level keeps the first from being the last one, so the win opens LevelComplete and
    // not FinalComplete.
    LevelWorld scene({level, OneObjectiveLevel()});
    scene.world.Step(1.0f / 60);
    // The time left is written straight into the controller after the first step, which has
    // already counted one second off; this makes the share exact without playing the level down.
    scene.controller->LevelTime = c.secondsLeft;
    LogCapture log;

    GameManager::Instance().TaskComplete();

    EXPECT_EQ(scene.Gems(), c.expectedGems);
    // The file is read before another frame runs, so the payment must have been written within
    // TaskComplete itself.
    auto saved = Storage::ReadTextFile(ZRN_SaveLoad::GetSavePath());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(Json::parse(*saved)["Gems"], c.expectedGems);  // each payment is saved at once
    // The entry's amount of 50 appears in the log, while the gems paid are 10 per entry whatever
    // that amount.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Reward # 0-> 50 Coins"));
    EXPECT_EQ(scene.Heard("sounds/level/Victory"), 1);
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelComplete->activeSelf());
    EXPECT_EQ(scene.gems->text, "+" + std::to_string(c.expectedGems) + " gems");
}

INSTANTIATE_TEST_SUITE_P(Level, RewardTiers,
                         ::testing::Values(RewardCase{"HalfLeftPaysBothTiers", 45, 30},
                                           RewardCase{"AThirdLeftPaysTheLowTier", 30, 10},
                                           RewardCase{"AllLeftPaysTheHighTier", 90, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelRewards, MissingTiersAreReportedAtStartAndAtTheWin) {
    Level_Data level = OneObjectiveLevel();
    level.GiveReward = true;
    // The capture has to begin before the scene starts, or the first of the two reports would be
    // lost.
    LogCapture log;
    LevelWorld scene({level});
    scene.world.Step(1.0f / 60);
    GameManager::Instance().TaskComplete();
    // The two messages differ only in the capital R of "Rewards". Counting each of them once
    // separates the report at the start from the one at the win.
    EXPECT_EQ(log.Count(LogLevel::Error, "No Rewards have been defined in the inspector !"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "No rewards have been defined in the inspector !"), 1);
    EXPECT_EQ(scene.Gems(), 0);
}

struct UnlockCase {
    const char* name;
    int32_t level;
    int32_t savedLevel;
    bool sandbox;
    int32_t savedLevelAfter;
};

class NextLevelUnlock : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(NextLevelUnlock, OnlyWinningTheHighestOpenCampaignLevelOpensTheNext) {
    const UnlockCase& c = GetParam();
    // Each row sets the flag itself, so a value left in GameManager by an earlier test has no
    // effect.
    GameManager::Instance().Sandbox = c.sandbox;
    // Four levels leave room above level 3, so no row plays the last level and the plain
    // LevelComplete dialog is expected throughout.
    LevelWorld scene({OneObjectiveLevel(), OneObjectiveLevel(), OneObjectiveLevel(), OneObjectiveLevel()}, c.level,
                     c.savedLevel);
    scene.world.Step(1.0f / 60);
    GameManager::Instance().TaskComplete();
    EXPECT_EQ(SaveData::Instance()->Level, c.savedLevelAfter);
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelComplete->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Level, NextLevelUnlock,
                         ::testing::Values(UnlockCase{"HighestOpenLevelUnlocksTheNext", 3, 3, false, 4},
                                           UnlockCase{"EarlierLevelChangesNothing", 2, 3, false, 3},
                                           UnlockCase{"SandboxBattleUnlocksNothing", 1, 1, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelOutcome, ArmyWipedOutLosesWithReasonOneAndPaysNothing) {
    Level_Data level = OneObjectiveLevel();
    level.GiveReward = true;
    // This tier covers the whole range from 0 to 100 and would pay 20 gems on a win at whatever
    // time, so zero gems can only come from the loss.
    level.RewardLevels = {Tier(0, 100, 2)};
    LevelWorld scene({level});
    scene.world.Step(1.0f / 60);

    GameManager::Instance().GameLoose(1);
    EXPECT_EQ(scene.controller->lostForReason(), 1);
    EXPECT_EQ(scene.reason->GetComponent<Text>()->text, "Your army was wiped out!");
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelFailed->activeSelf());
    EXPECT_EQ(scene.Gems(), 0);
    EXPECT_EQ(SaveData::Instance()->Level, 1);
    EXPECT_FALSE(std::filesystem::exists(ZRN_SaveLoad::GetSavePath()));  // nothing to save
    const auto& events = Hooks::SentEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "gameplay_level_1_failed");
}

// Once lost (out of time, or the army gone) the level stays lost: the enemy's
// last unit falling afterwards pays nothing, plays no victory and opens no
// level; a straggler's death after a win does not pay twice.
TEST(LevelOutcome, TheFirstOutcomeStands) {
    Level_Data level = OneObjectiveLevel();
    level.GiveReward = true;
    level.RewardLevels = {Tier(0, 100, 2)};
    {
        // The inner block destroys the lost world before the won one is built, so two controllers
        // do not exist at once. The second LevelWorld also installs a new SaveData with its own
        // gem count.
        LevelWorld lost({level});
        lost.world.Step(1.0f / 60);
        GameManager::Instance().GameLoose(1);
        GameManager::Instance().TaskComplete();
        // The second entry shows that TaskComplete did reach the controller after the loss; the
        // checks below show that it was refused there.
        EXPECT_EQ(lost.controller->levelChecks(), (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(lost.Gems(), 0);
        EXPECT_EQ(lost.Heard("sounds/level/Victory"), 0);
        EXPECT_EQ(lost.Heard("sounds/level/Defeat"), 1);
        lost.Seconds(3.5f);
        EXPECT_TRUE(lost.levelFailed->activeSelf());
        EXPECT_FALSE(lost.levelComplete->activeSelf());
        EXPECT_EQ(SaveData::Instance()->Level, 1);
    }
    // The objective count lives in GameManager and not in the world, so it is cleared before the
    // next level sets it up.
    GameManager::Instance().Objectives = 0;
    LevelWorld won({level});
    won.world.Step(1.0f / 60);
    GameManager::Instance().TaskComplete();
    GameManager::Instance().TaskComplete();
    // Two coin entries at 10 gems make 20; paying the second completion too would give 40.
    EXPECT_EQ(won.Gems(), 20);
    EXPECT_EQ(won.Heard("sounds/level/Victory"), 1);
    EXPECT_EQ(SaveData::Instance()->Level, 2);
}

TEST(LevelOutcome, TwoObjectivesNeedTwoCompletions) {
    Level_Data level = OneObjectiveLevel();
    level.Objectives.push_back({{}, "Hold the bridge"});
    LevelWorld scene({level});
    GameObject& first = scene.world.CreateGameObject("First");
    GameObject& second = scene.world.CreateGameObject("Second");
    // The controller owns its own copy of the level, so the finish points go there; changing the
    // local level would have no effect.
    scene.controller->Levels[0].Objectives[0].FinishPoint = &first;
    scene.controller->Levels[0].Objectives[1].FinishPoint = &second;
    scene.world.Step(1.0f / 60);
    EXPECT_EQ(scene.instruction->text, "Defeat the enemy army");
    EXPECT_TRUE(first.activeSelf());
    // Both objects were created active, so it is the set-up that hides the finish point of an
    // objective whose turn has not come.
    EXPECT_FALSE(second.activeSelf());

    GameManager::Instance().TaskComplete();
    EXPECT_FALSE(scene.controller->levelDecided());
    EXPECT_EQ(scene.instruction->text, "Hold the bridge");
    EXPECT_FALSE(first.activeSelf());
    EXPECT_TRUE(second.activeSelf());

    GameManager::Instance().TaskComplete();
    EXPECT_TRUE(scene.controller->levelDecided());
    EXPECT_FALSE(second.activeSelf());
}

TEST(LevelOutcome, ReasonWithoutEntryIsLoggedAndTheDialogStillShows) {
    LevelWorld scene({OneObjectiveLevel()});
    scene.world.Step(1.0f / 60);
    LogCapture log;
    GameManager::Instance().GameLoose(5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Game over reason for index 5 does not exist !"));
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelFailed->activeSelf());
}

TEST(LevelOutcome, LastLevelShowsFinalCompleteAndHasNoNextLevel) {
    LevelWorld scene({OneObjectiveLevel(), OneObjectiveLevel()}, 2, 2);
    scene.world.Step(1.0f / 60);
    GameManager::Instance().TaskComplete();
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.finalComplete->activeSelf());
    EXPECT_FALSE(scene.levelComplete->activeSelf());
    EXPECT_EQ(Hooks::SentEvents().back().name, "gameplay_finallevel_2_complete");
    // Advancing from level 2 of 2 would give 3, an index past the end of the list, so the call
    // must leave CurrentLevel alone.
    scene.controller->NextLevel();
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
}

// The sandbox is no campaign level, not even when the level last chosen is the
// last one: its battles end with the plain dialog, not the campaign's end.
TEST(LevelOutcome, SandboxOnTheLastLevelShowsThePlainDialog) {
    GameManager::Instance().Sandbox = true;
    LevelWorld scene({OneObjectiveLevel(), OneObjectiveLevel()}, 2, 2);
    scene.world.Step(1.0f / 60);
    GameManager::Instance().TaskComplete();
    scene.Seconds(1.1f);
    EXPECT_TRUE(scene.levelComplete->activeSelf());
    EXPECT_FALSE(scene.finalComplete->activeSelf());
    // Level 2 is the highest open one here, which a campaign win would raise to 3; the sandbox
    // flag alone prevents it.
    EXPECT_EQ(SaveData::Instance()->Level, 2);
    GameManager::Instance().Sandbox = false;
}

TEST(LevelButtons, PauseFreezesAndMutesResumeKeepsTheStoredSoundChoice) {
    LevelWorld scene({OneObjectiveLevel()});
    scene.world.Step(1.0f / 60);
    scene.controller->PauseGame();
    EXPECT_EQ(scene.world.time.timeScale, 0);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_TRUE(scene.pauseMenu->activeSelf());
    EXPECT_EQ(Hooks::RequestedAdverts().back(), "interstitial 0 Game Play - Level : 1");

    // The choice changes while the game is paused. Resuming therefore has to read the save again,
    // and not just undo the mute that the pause made.
    SaveData::Instance()->Sound = false;
    scene.controller->ResumeGame();
    EXPECT_EQ(scene.world.time.timeScale, 1);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(scene.pauseMenu->activeSelf());
    AudioListener::SetPause(false);
}

TEST(LevelButtons, MainMenuWithoutItsSceneStaysAndSaysSo) {
    LevelWorld scene({OneObjectiveLevel()});
    GameObject& loading = scene.world.CreateGameObject("LoadingScreen");
    loading.SetActive(false);
    scene.controller->Game_Elements.LoadingScreen = &loading;
    scene.world.Step(1.0f / 60);
    // The asset folder is swapped only after the level has started, so the controller's start is
    // not affected and just the later scene load fails.
    Storage::SetAssetPath(testing::MakeTempFolder("no-scenes"));  // a build without the menus
    LogCapture log;

    scene.controller->MainMenu();
    // One more frame gives a requested scene change the chance to happen, so the checks below see
    // the settled state.
    scene.world.Step(1.0f / 60);

    EXPECT_TRUE(log.Contains(LogLevel::Error, "The scene \"MainMenu\" does not exist: staying in this scene"));
    // The loading screen must be gone after the failed load, or it would cover a level that is
    // still running.
    EXPECT_FALSE(loading.activeSelf());
    EXPECT_EQ(scene.world.FindWithTag("GameController"), &scene.controller->gameObject());
}

}  // namespace
}  // namespace skirmish
