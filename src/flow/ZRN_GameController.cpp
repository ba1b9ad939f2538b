/*
 * Runs one visit to a battle level, from scene start to result dialog. Start copies the chosen
 * level and player from GameManager and, outside the sandbox, resets the scene, places the
 * players, removes the other levels and starts the timer, in that order. Afterwards GameManager's
 * Objectives count and GameStatus decide the course: OnLevelCheck reads them to move on to the
 * next objective or to settle the level once, and the timer reports its loss to GameManager
 * instead of ending the level itself. OnLevelStatus then finishes the visit as a routine with
 * waits.
 */
#include "flow/ZRN_GameController.h"

#include <fmt/format.h>

#include <filesystem>

#include "flow/GameManager.h"
#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSource.h"
#include "platform/rendering/ColorGrading.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameStartup.h"
#include "progress/GraphicsSettings.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

SKIRMISH_FIELDS(PlayerSpawn, PlayerIndex, SpawnPoint)
SKIRMISH_FIELDS(ItemSpawner, Item, SpawnPoint)
SKIRMISH_FIELDS(Objectives_Info, FinishPoint, Instruction)
SKIRMISH_FIELDS(Reward_Info, RewardType, RewardAmount)
SKIRMISH_FIELDS(Reward_Data, MinTime, MaxTime, RewardInfo)
SKIRMISH_FIELDS(Level_Data, LevelObject, PrimaryPlayer, EnableSecondarySpawns, SecondaryPlayers, Items, Objectives,
                isTimeBased, Minutes, Seconds, GiveReward, RewardLevels)
SKIRMISH_FIELDS(Player_Attributes, PlayerObject, PlayerControls)
SKIRMISH_FIELDS(SFX_Objects, BGMusicLoops, LevelCompleteSFX, LevelFailedSFX, CountDown)
SKIRMISH_FIELDS(GameOver, Icon, Reason)
SKIRMISH_FIELDS(Game_Dialogues, LevelComplete, FinalComplete, LevelFailed, ReasonObject, GameOverLogo, GameOverText,
                GameExit, PauseMenu, HelpScreen, LoadingScreen, Timer, Timer_txt, InstructionText)

SKIRMISH_FIELDS(ZRN_GameController, PreviousScene, NextScene, Players, Game_Elements, SFX_Elements, PlayableLevels,
                Levels, ReasonBased, States, GameWinDelay, GameLooseDelay, LvlCompeleteTitle, NextButton,
                SandBoxTitle, ArmyMembersSelectionPanelTeamB, GraphicsSettings, effectMainCamera, effectActionCamera,
                SequenceID, GemsEarnedLabels, PlayerMain, AudioSource_Parent, FX_AudioSource, minutes, seconds, time,
                currentLevel, currentPlayer, FinishCount, isTimerEnabled, Rewardamount, TimerPaused, StartLevel,
                ObjectivesLeft, LevelTime, reward, TimePerct)
SKIRMISH_REGISTER_COMPONENT(ZRN_GameController, SKIRMISH_METHOD(ZRN_GameController, OnLevelCheck),
                            SKIRMISH_METHOD(ZRN_GameController, PauseGame),
                            SKIRMISH_METHOD(ZRN_GameController, ResumeGame),
                            SKIRMISH_METHOD(ZRN_GameController, RetryLevel),
                            SKIRMISH_METHOD(ZRN_GameController, NextLevel),
                            SKIRMISH_METHOD(ZRN_GameController, MainMenu),
                            SKIRMISH_METHOD(ZRN_GameController, ShowInstruction));

namespace {

// Has to match the text in GameStatus exactly, since IsLost compares the two.
constexpr const char* kLost = "Loose";
// The timer turns red and the countdown sounds from this many seconds left.
constexpr float kCountdownSeconds = 15;
// The dialog stays live this long before the scene freezes behind it.
constexpr float kFreezeAfterDialogSeconds = 2;

// Scene references may be left empty, so callers pass them here without a check of their own.
void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

// All three values change together: with alpha alone at 0, invisible controls would still catch
// touches meant for what lies behind them.
void SetControls(CanvasGroup* controls, bool live) {
    if (!controls) return;
    controls->alpha = live ? 1.0f : 0.0f;
    controls->interactable = live;
    controls->blocksRaycasts = live;
}

bool IsLost() { return GameManager::Instance().GameStatus == kLost; }

}  // namespace

// ---- scene start ---------------------------------------------------------------

void ZRN_GameController::Start() {
    // GameManager outlives the scene, so a "Loose" left from the last visit has to be cleared, or
    // IsLost would report this level as lost from the start.
    GameManager& game = GameManager::Instance();
    game.GameStatus.clear();
    world()->time.timeScale = 1;
    AudioListener::SetPause(false);

    currentLevel = game.CurrentLevel;
    currentPlayer = game.CurrentPlayer;
    StartLevel = game.CurrentLevel;
    // An undefined level is only logged. Setup goes on with the empty record from
    // CurrentLevelData, which has no objectives and no timer.
    if (currentLevel < 1 || currentLevel > static_cast<int32_t>(Levels.size()))
        Log::Error("Level->{} has not been defined in the inspector !", currentLevel);

    isTimerEnabled = CurrentLevelData().isTimeBased;
    Show(Game_Elements.Timer, isTimerEnabled);

    // The progress has to be loaded before the gems are read: gemsEarned later subtracts this
    // starting value from the live save.
    if (!game.Initialized) InitializeGame();
    gemsAtStart_ = SaveData::Instance() ? SaveData::Instance()->Gems : 0;

    if (!game.Sandbox) {
        // InitializeLevel hides every player and finish point, so it comes first. SpawnPlayers
        // then shows one player, ActivateLevel sets the objective count and the time limit, and
        // ActivateFinishPoint reveals the first objective.
        InitializeLevel();
        SpawnPlayers();
        ActivateLevel();
        if (!CurrentLevelData().Objectives.empty()) ActivateFinishPoint();
        Show(LvlCompeleteTitle, true);
        Show(NextButton, true);
        Show(SandBoxTitle, false);
        Show(ArmyMembersSelectionPanelTeamB, false);
        if (isTimerEnabled) {
            // The direct call fills in the clock at once and already takes the first second: a
            // limit of 60 starts out as 00:59. The repeating calls follow from one second later.
            GameTimer();
            InvokeRepeating(&ZRN_GameController::GameTimer, 1.0f, 1.0f);
        }
        const std::string event = fmt::format("gameplay_level_{}_start", currentLevel);
        Hooks::SendAnalyticsEvent(event, event, "started");
    } else {
        Hooks::SendAnalyticsEvent("sandbox_start", "sandbox_start", "start");
        Show(LvlCompeleteTitle, false);
        Show(NextButton, false);
        Show(SandBoxTitle, true);
    }

    // Read again after the progress is loaded. The pause lifted at the top of Start comes back
    // only if the save has sound switched off.
    const SaveData* save = SaveData::Instance();
    AudioListener::SetPause(save && !save->Sound);

    if (save && GraphicsSettings) GraphicsSettings->value(save->qualitysetting);
    const bool grading = save && save->Postprocessing;
    if (effectMainCamera) effectMainCamera->SetEnabled(grading);
    if (effectActionCamera) effectActionCamera->SetEnabled(grading);

    // InitializeAudio returns nothing, so the holder it creates is looked up by the same name.
    // OnLevelCheck plays the win and loss sounds through it.
    InitializeAudio(nullptr, "FX_AudioSource");
    FX_AudioSource = world()->Find("FX_AudioSource");

    Hooks::ShowBanner(false);
}

// Creates an object with an AudioSource under "SFXController", at that object's position and
// rotation. Without such a parent the holder is still created, so the level sounds have a source
// either way.
void ZRN_GameController::InitializeAudio(GameObject* /*obj*/, const std::string& name) {
    AudioSource_Parent = world()->Find("SFXController");
    if (!AudioSource_Parent) Log::Warning("No \"SFXController\" object in the scene: level sounds play from the origin");
    Transform* parent = AudioSource_Parent ? &AudioSource_Parent->transform() : nullptr;
    GameObject& holder = world()->CreateGameObject(name, parent);
    if (parent) {
        holder.transform().SetPosition(parent->position());
        holder.transform().SetRotation(parent->rotation());
    }
    holder.AddComponent<AudioSource>().priority = 128;
}

// The full qualification matters: an unqualified call would find this method again and recurse
// without end.
void ZRN_GameController::InitializeGame() { ::skirmish::InitializeGame(); }

// Brings dialogs, players, finish points and items to their starting state. Gaps in the scene data
// are logged and the remaining steps still run.
void ZRN_GameController::InitializeLevel() {
    world()->time.timeScale = 1;
    for (const Ref<GameObject>* dialog :
         {&Game_Elements.LevelComplete, &Game_Elements.FinalComplete, &Game_Elements.LevelFailed,
          &Game_Elements.GameExit, &Game_Elements.LoadingScreen, &Game_Elements.PauseMenu, &Game_Elements.HelpScreen})
        Show(*dialog, false);

    if (Players.empty()) {
        Log::Error("No Players have been assigned in the inspector !");
    } else {
        // Hides all players and their controls, so that the switch made in SpawnPlayers leaves
        // just the chosen one showing.
        for (Player_Attributes& player : Players) {
            Show(player.PlayerObject, false);
            SetControls(player.PlayerControls.get(), false);
        }
    }

    const Level_Data& level = CurrentLevelData();
    if (level.Objectives.empty()) {
        Log::Error("No Objectives have been defined in the inspector !");
    } else {
        // Finish points all start hidden, since ActivateFinishPoint reveals them one at a time.
        // The warning numbers objectives from 1, hence i + 1.
        for (size_t i = 0; i < level.Objectives.size(); ++i) {
            Show(level.Objectives[i].FinishPoint, false);
            if (level.Objectives[i].Instruction.empty())
                Log::Warning("Please write insctruction for Level->{} Objective->{} in the inspector !",
                             GameManager::Instance().CurrentLevel, i + 1);
        }
    }

    for (const ItemSpawner& item : level.Items) SetPlayerPosition(item.Item.get(), item.SpawnPoint.get());

    if (level.GiveReward && level.RewardLevels.empty()) Log::Error("No Rewards have been defined in the inspector !");
}

// Also used for items. If either the object or the spawn point is missing, the object stays where
// the scene put it.
void ZRN_GameController::SetPlayerPosition(GameObject* Player, Transform* Position) {
    if (!Player || !Position) return;
    Player->transform().SetPosition(Position->position());
    Player->transform().SetRotation(Position->rotation());
}

void ZRN_GameController::SpawnPlayers() {
    if (Players.empty()) return;
    const int32_t playerCount = static_cast<int32_t>(Players.size());
    // Here currentPlayer is still the 1-based number from GameManager: with three players, 1 to 3
    // pass. SwitchPlayer below replaces it with a 0-based index.
    if (currentPlayer - 1 >= playerCount || currentPlayer < 1) {
        Log::Error("Player->{} has not been assigned in the inspector !", currentPlayer);
        return;
    }
    const Level_Data& level = CurrentLevelData();
    const int32_t primary = level.PrimaryPlayer.PlayerIndex;
    if (primary >= 0 && primary < playerCount) {
        // With SessionStatus 1 the player chosen in GameManager takes the primary spawn point,
        // otherwise the level's own primary does. A currentPlayer of 2 gives index 1. The level's
        // index must be valid in both cases.
        const int32_t chosen = GameManager::Instance().SessionStatus == 1 ? currentPlayer - 1 : primary;
        SetPlayerPosition(Players[chosen].PlayerObject.get(), level.PrimaryPlayer.SpawnPoint.get());
        SwitchPlayer(chosen, true);
    } else {
        Log::Error("Player at Index->{} has not been assigned in the inspector !", primary);
    }

    if (!level.EnableSecondarySpawns) return;
    if (level.SecondaryPlayers.empty()) {
        Log::Warning("You have not specified any secondary players for Level->{}", currentLevel);
        return;
    }
    // Secondary players are only placed, not shown or given controls. A bad entry is logged and
    // skipped, and the rest are still placed.
    for (const PlayerSpawn& spawn : level.SecondaryPlayers) {
        if (spawn.PlayerIndex == primary)
            Log::Error("Secondary player at Index->{} already specified as primary !", spawn.PlayerIndex);
        else if (spawn.PlayerIndex < 0 || spawn.PlayerIndex >= playerCount)
            Log::Error("Player at Index->{} has not been assigned in the inspector !", spawn.PlayerIndex);
        else
            SetPlayerPosition(Players[spawn.PlayerIndex].PlayerObject.get(), spawn.SpawnPoint.get());
    }
}

// Makes the player at a 0-based index the current one. The request is recorded before the range
// check, so playerSwitches also lists refused ones; a refused switch leaves the current player as
// it was.
void ZRN_GameController::SwitchPlayer(int32_t PlayerIndex, bool isActive) {
    playerSwitches_.emplace_back(PlayerIndex, isActive);
    // A negative index would read before the list as surely as a large one reads past it.
    if (PlayerIndex > static_cast<int32_t>(Players.size()) - 1 || PlayerIndex < 0) {
        Log::Error("Player at index-> {} does not exist !", PlayerIndex);
        return;
    }
    // PlayerMain still refers to the outgoing player here, so hiding it has to come before
    // ActivatePlayer overwrites the reference. On the first switch it is empty and there is
    // nothing to hide.
    if (PlayerMain) DeactivatePlayer(PlayerIndex, isActive);
    currentPlayer = PlayerIndex;
    // SwitchControls compares against currentPlayer, which therefore has to be set first.
    SwitchControls();
    ActivatePlayer(currentPlayer);
}

// With isActive false the outgoing player's object stays visible, and only its controls are
// switched off by SwitchControls.
void ZRN_GameController::DeactivatePlayer(int32_t /*PlayerIndex*/, bool isActive) {
    if (isActive) Show(PlayerMain, false);
}

// Indexes Players without a check: the caller must pass a valid index, as SwitchPlayer does after
// its own test.
void ZRN_GameController::ActivatePlayer(int32_t PlayerIndex) {
    PlayerMain = Players[PlayerIndex].PlayerObject;
    Show(PlayerMain, true);
}

void ZRN_GameController::SwitchControls() {
    for (int32_t i = 0; i < static_cast<int32_t>(Players.size()); ++i) {
        if (i == currentPlayer) {
            Show(Players[i].PlayerObject, true);
            SetControls(Players[i].PlayerControls.get(), true);
        } else {
            // Only the controls go off here. The other players' objects keep their state, so
            // placed companions are not hidden by a switch.
            SetControls(Players[i].PlayerControls.get(), false);
        }
    }
}

void ZRN_GameController::ActivateLevel() {
    for (int32_t i = 0; i < static_cast<int32_t>(Levels.size()); ++i) {
        Level_Data& level = Levels[i];
        if (i == currentLevel - 1) {
            Show(level.LevelObject, true);
            continue;
        }
        // The spawn point is destroyed separately, so it goes even when it is not a child of the
        // level's root. SpawnPlayers has already read the current level's position by now.
        if (Transform* spawnPoint = level.PrimaryPlayer.SpawnPoint.get()) Destroy(spawnPoint->gameObject());
        if (level.LevelObject) Destroy(*level.LevelObject);
    }
    GameManager& game = GameManager::Instance();
    // This count is what OnLevelCheck and GameTimer test: at 1 or more the level is still open, at
    // 0 it is won.
    game.Objectives = static_cast<int32_t>(CurrentLevelData().Objectives.size());
    ObjectivesLeft = game.Objectives;
    // Set for untimed levels too. With no timer running it stays at the full limit, and a limit
    // above zero then counts as 100 percent left in the reward calculation.
    LevelTime = LevelLimitSeconds();
}

// ---- objectives ------------------------------------------------------------------

void ZRN_GameController::ActivateFinishPoint() {
    const std::vector<Objectives_Info>& objectives = CurrentLevelData().Objectives;
    const int32_t k = FinishCount;
    const int32_t n = static_cast<int32_t>(objectives.size());
    if (k == 0) {
        if (n > 0) Show(objectives[0].FinishPoint, true);
        ShowInstruction();
    } else if (k > 0 && k < n) {
        Show(objectives[k - 1].FinishPoint, false);
        Show(objectives[k].FinishPoint, true);
        ShowInstruction();
    } else if (k == n && n > 0) {
        Show(objectives[k - 1].FinishPoint, false);
    }
}

void ZRN_GameController::ShowInstruction() {
    const std::vector<Objectives_Info>& objectives = CurrentLevelData().Objectives;
    // A button pressed after the last objective has nothing left to show.
    if (FinishCount < 0 || FinishCount >= static_cast<int32_t>(objectives.size())) return;
    if (Game_Elements.InstructionText) Game_Elements.InstructionText->text = objectives[FinishCount].Instruction;
    // After this FinishCount is the number of instructions shown, one past the current objective.
    // ActivateFinishPoint relies on that when it hides k - 1.
    ++FinishCount;
}

// ---- the level timer ---------------------------------------------------------------

void ZRN_GameController::GameTimer() {
    if (TimerPaused) return;
    GameManager& game = GameManager::Instance();
    // Counting stops at zero, so a limit of zero loses at the first step instead of running below it.
    if (LevelTime > 0 && !IsLost() && game.Objectives >= 1) LevelTime -= 1;

    // For example, 125 seconds left become 2 minutes and 5 seconds, shown as 02:05.
    const int32_t t = static_cast<int32_t>(LevelTime);
    minutes = t / 60;
    seconds = t % 60;
    time = fmt::format("{:02d}:{:02d}", minutes, seconds);
    if (Game_Elements.Timer_txt) Game_Elements.Timer_txt->text = time;

    if (LevelTime > 0 && LevelTime <= kCountdownSeconds) {
        if (Game_Elements.Timer_txt) Game_Elements.Timer_txt->color = Color::red();
        Show(SFX_Elements.CountDown, true);
        // Once no objective is left the countdown is hidden again in the same step, so a win
        // within the last seconds does not leave it sounding.
        if (game.Objectives <= 0) Show(SFX_Elements.CountDown, false);
        return;
    }
    // Comparing the float with zero is exact: the limit is a whole number of seconds and only 1 is
    // subtracted at a time.
    if (LevelTime == 0 && !IsLost() && game.Objectives >= 1) {
        Show(SFX_Elements.CountDown, false);
        // The loss goes through the game state, which passes it on to OnLevelCheck, so running out
        // of time ends the level by the same path as other losses.
        game.GameLoose(0);
    }
}

// ---- the outcome -------------------------------------------------------------------

void ZRN_GameController::OnLevelCheck(int32_t reasonIndex) {
    levelChecks_.push_back(reasonIndex);
    // The first outcome stands: a level already won is not paid again when a
    // straggler of the player's army dies, and a level already lost (army wiped
    // out, or out of time) is not paid as a win when the enemy's last unit
    // falls afterwards.
    if (levelDecided_) return;

    GameManager& game = GameManager::Instance();
    const Level_Data& level = CurrentLevelData();
    ObjectivesLeft = game.Objectives;

    if (game.Objectives >= 1 && !IsLost()) {
        if (level.Objectives.empty()) Log::Warning("No Objectives have been defined in the inspector !");
        else ActivateFinishPoint();
        return;
    }

    // Set before any payment or dialog, so a later report stops at the check above and cannot pay
    // or start OnLevelStatus twice.
    levelDecided_ = true;
    AudioSource* effects = FX_AudioSource ? FX_AudioSource->GetComponent<AudioSource>() : nullptr;
    if (game.Objectives <= 0) {
        if (!level.Objectives.empty()) ActivateFinishPoint();
        else Log::Warning("No Objectives have been defined in the inspector !");
        // Rewards are paid before OnLevelStatus starts, so the gems written beside the result
        // dialog already include them.
        if (level.GiveReward) GiveRewards();
        DisableAudio();
        if (effects) effects->PlayOneShot(SFX_Elements.LevelCompleteSFX);
        StartRoutine(OnLevelStatus());
        return;
    }
    lostForReason_ = reasonIndex;
    DisableAudio();
    if (ReasonBased) SetGameOverReason(reasonIndex);
    if (effects) effects->PlayOneShot(SFX_Elements.LevelFailedSFX);
    StartRoutine(OnLevelStatus());
}

void ZRN_GameController::DisableAudio() {
    for (const Ref<GameObject>& music : SFX_Elements.BGMusicLoops) Show(music, false);
}

// An index without an entry in States is logged and leaves icon, text and ReasonObject as they
// were.
void ZRN_GameController::SetGameOverReason(int32_t reasonIndex) {
    if (reasonIndex < 0 || reasonIndex >= static_cast<int32_t>(States.size())) {
        Log::Error("Game over reason for index {} does not exist !", reasonIndex);
        return;
    }
    Show(Game_Elements.ReasonObject, true);
    if (Game_Elements.GameOverLogo) Game_Elements.GameOverLogo->sprite = States[reasonIndex].Icon;
    if (Game_Elements.GameOverText) Game_Elements.GameOverText->text = States[reasonIndex].Reason;
}

void ZRN_GameController::GiveRewards() {
    const Level_Data& level = CurrentLevelData();
    if (level.RewardLevels.empty()) {
        Log::Error("No rewards have been defined in the inspector !");
        return;
    }
    // No stop at the first match: overlapping tiers that both contain the percentage both pay.
    for (int32_t i = 0; i < static_cast<int32_t>(level.RewardLevels.size()); ++i) CalculateRewardAmount(i);
}

void ZRN_GameController::CalculateRewardAmount(int32_t index) {
    const Level_Data& level = CurrentLevelData();
    if (index < 0 || index >= static_cast<int32_t>(level.RewardLevels.size())) return;
    const float limit = LevelLimitSeconds();
    // A limit of 120 with 90 seconds left gives 75, which fits a tier of 50 to 100. Without a
    // limit the result is 0, which avoids a division by zero and leaves only tiers that include 0.
    TimePerct = limit > 0 ? LevelTime / limit * 100.0f : 0.0f;
    // Dropping the fraction closes the gaps between whole-number tiers: 33.9 becomes 33 and falls
    // in 0 to 33, not between that tier and one starting at 34.
    const int32_t q = static_cast<int32_t>(TimePerct);
    const Reward_Data& tier = level.RewardLevels[index];
    if (q < tier.MinTime || q > tier.MaxTime) return;

    for (size_t j = 0; j < tier.RewardInfo.size(); ++j) {
        const Reward_Info& entry = tier.RewardInfo[j];
        reward = entry.RewardAmount;
        Log::Info("Reward # {}-> {} {}", j, reward, EnumName(entry.RewardType));
        // Entries of another type are logged and kept in reward, but do not touch the save.
        if (entry.RewardType != RewardTypes::Coins) continue;
        if (SaveData* save = SaveData::Instance()) {
            save->Gems += 10;
            ZRN_SaveLoad::SaveProgress();
        }
    }
}

void ZRN_GameController::UpdateLevel() {
    // A sandbox battle is no campaign level: it must not open the next one.
    if (GameManager::Instance().Sandbox) return;
    SaveData* save = SaveData::Instance();
    // Only a win on the level the save stands at moves progress on. With Level at 3, winning level
    // 3 makes it 4, while replaying level 2 changes nothing.
    if (!save || currentLevel != save->Level) return;
    save->Level += 1;
    ZRN_SaveLoad::SaveProgress();
}

// Ends the visit: stops the timers, waits, shows the matching dialog, then freezes the scene.
// CancelInvoke also ends the repeating GameTimer calls.
Routine ZRN_GameController::OnLevelStatus() {
    CancelInvoke();
    GameManager::Instance().PauseTimer();
    Show(SFX_Elements.CountDown, false);

    if (IsLost()) {
        const std::string event = fmt::format("gameplay_level_{}_failed", currentLevel);
        Hooks::SendAnalyticsEvent(event, event, "failed");
        co_await WaitForSeconds{GameLooseDelay};
        WriteGemsEarned();
        Show(Game_Elements.LevelFailed, true);
    } else {
        // Progress is saved before the wait, so leaving the scene during the delay does not lose
        // the unlocked level.
        UpdateLevel();
        co_await WaitForSeconds{GameWinDelay};
        WriteGemsEarned();
        // The sandbox has no last level: its battles always end with the plain dialog.
        if (currentLevel == PlayableLevels && !GameManager::Instance().Sandbox) {
            const std::string event = fmt::format("gameplay_finallevel_{}_complete", currentLevel);
            Hooks::SendAnalyticsEvent(event, event, "complete");
            Show(Game_Elements.FinalComplete, true);
        } else {
            const std::string event = fmt::format("gameplay_level_{}_complete", currentLevel);
            Hooks::SendAnalyticsEvent(event, event, "complete");
            Show(Game_Elements.LevelComplete, true);
        }
    }
    co_await WaitForSeconds{kFreezeAfterDialogSeconds};
    world()->time.timeScale = 0;
    ShowAds(SequenceID);
}

// ---- buttons -------------------------------------------------------------------------

void ZRN_GameController::PauseGame() {
    ShowAds(SequenceID);
    world()->time.timeScale = 0;
    AudioListener::SetPause(true);
    Show(Game_Elements.PauseMenu, true);
}

void ZRN_GameController::ResumeGame() {
    world()->time.timeScale = 1;
    // Resuming must not bring back the sound the player switched off.
    const SaveData* save = SaveData::Instance();
    AudioListener::SetPause(save && !save->Sound);
    Show(Game_Elements.PauseMenu, false);
}

// CurrentLevel in GameManager is left alone, so the reloaded scene starts the same level again.
void ZRN_GameController::RetryLevel() {
    Show(Game_Elements.LoadingScreen, true);
    world()->ReloadActiveScene();
}

void ZRN_GameController::NextLevel() {
    if (currentLevel == PlayableLevels) return;
    const std::string scene = SceneName(NextScene);
    // CurrentLevel is raised only when the scene's file was found. If it is missing, the player
    // stays here and the level number stays in step with the scene.
    if (!LoadSceneByName(scene)) return;
    GameManager::Instance().CurrentLevel += 1;
}

void ZRN_GameController::MainMenu() { LoadSceneByName(SceneName(PreviousScene)); }

void ZRN_GameController::ShowAds(int32_t id) {
    Hooks::ShowInterstitial(id, fmt::format("Game Play - Level : {}", currentLevel));
}

// ---- helpers ---------------------------------------------------------------------------

const Level_Data& ZRN_GameController::CurrentLevelData() const {
    static const Level_Data kNoLevel;
    // Widened before subtracting, so even the smallest int32_t cannot overflow.
    const int64_t index = static_cast<int64_t>(currentLevel) - 1;
    if (index < 0 || index >= static_cast<int64_t>(Levels.size())) return kNoLevel;
    return Levels[static_cast<size_t>(index)];
}

float ZRN_GameController::LevelLimitSeconds() const {
    const Level_Data& level = CurrentLevelData();
    return static_cast<float>(level.Minutes * 60 + level.Seconds);
}

// A plain difference from the starting value, so it covers whatever has changed Gems since Start,
// not just level rewards.
int32_t ZRN_GameController::gemsEarned() const {
    const SaveData* save = SaveData::Instance();
    return save ? save->Gems - gemsAtStart_ : 0;
}

// Called right before a dialog appears, so the labels hold the final amount.
void ZRN_GameController::WriteGemsEarned() {
    for (const Ref<Text>& label : GemsEarnedLabels)
        if (label) label->text = fmt::format("+{} gems", gemsEarned());
}

bool ZRN_GameController::LoadSceneByName(const std::string& name) {
    // Checked before the loading screen is shown, which would otherwise stay over a scene that is
    // not being replaced. The name "GamePlay" is looked up as scenes/GamePlay.json under the asset
    // path.
    if (!std::filesystem::exists(Storage::AssetPath() / "scenes" / (name + ".json"))) {
        Log::Error("The scene \"{}\" does not exist: staying in this scene", name);
        return false;
    }
    Show(Game_Elements.LoadingScreen, true);
    world()->LoadScene(name);
    return true;
}

}  // namespace skirmish
