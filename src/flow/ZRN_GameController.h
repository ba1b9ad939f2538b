#pragma once
// The level controller of the battle scene, on the object tagged
// "GameController". At scene start it sets up the campaign level chosen in the
// menus (or the sandbox), restores the stored sound and graphics choices and
// starts the optional level timer. The game state forwards every completed
// objective and every loss here; when the level is decided the controller pays
// the time-based reward, unlocks the next level, shows the result dialog and
// then freezes the scene behind it until retry, next level or main menu.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "flow/LevelRecords.h"
#include "flow/Scenes.h"
#include "platform/Component.h"

namespace skirmish {

class ColorGrading;
class GraphicsSettings;
class Text;

class ZRN_GameController : public Behaviour {
public:
    // ---- tunables (scene data) ----
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    std::vector<Player_Attributes> Players;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    int32_t PlayableLevels = 6;
    std::vector<Level_Data> Levels;
    bool ReasonBased = false;
    std::vector<GameOver> States;
    float GameWinDelay = 0;
    float GameLooseDelay = 0;
    Ref<GameObject> LvlCompeleteTitle;
    Ref<GameObject> NextButton;
    Ref<GameObject> SandBoxTitle;
    Ref<GameObject> ArmyMembersSelectionPanelTeamB;
    Ref<skirmish::GraphicsSettings> GraphicsSettings;
    Ref<ColorGrading> effectMainCamera;
    Ref<ColorGrading> effectActionCamera;
    int32_t SequenceID = 0;
    // Where the result dialogs tell the gems this visit earned; may be empty.
    std::vector<Ref<Text>> GemsEarnedLabels;

    // ---- run-time state ----
    Ref<GameObject> PlayerMain;
    Ref<GameObject> AudioSource_Parent;
    Ref<GameObject> FX_AudioSource;
    int32_t minutes = 0;
    int32_t seconds = 0;
    std::string time;
    int32_t currentLevel = 0;
    int32_t currentPlayer = 0;
    int32_t FinishCount = 0;
    bool isTimerEnabled = false;
    int32_t Rewardamount = 0;
    bool TimerPaused = false;  // the level timer does not count while set
    int32_t StartLevel = 1;
    int32_t ObjectivesLeft = 0;
    float LevelTime = 0;
    int32_t reward = 0;
    float TimePerct = 0;

    // Scene start: runs once, just before the first frame update.
    void Start() override;

    // ---- called by the game state ----
    // Reason 0 for a completed objective or a level out of time; otherwise the
    // game-over reason of a lost level.
    void OnLevelCheck(int32_t reasonIndex);
    void SwitchPlayer(int32_t PlayerIndex, bool isActive);

    // ---- bound to buttons ----
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void ShowInstruction();

    // ---- the steps of a level visit ----
    void InitializeAudio(GameObject* obj, const std::string& name);
    void InitializeGame();
    void InitializeLevel();
    void SpawnPlayers();
    void SetPlayerPosition(GameObject* Player, Transform* Position);
    void ActivatePlayer(int32_t PlayerIndex);
    void DeactivatePlayer(int32_t PlayerIndex, bool isActive);
    void SwitchControls();
    void ActivateLevel();
    void ActivateFinishPoint();
    void GameTimer();
    void DisableAudio();
    void SetGameOverReason(int32_t reasonIndex);
    void GiveRewards();
    void CalculateRewardAmount(int32_t index);
    void UpdateLevel();
    Routine OnLevelStatus();
    void ShowAds(int32_t id);

    // The level being played (L); an empty level when the table has no entry for it.
    const Level_Data& CurrentLevelData() const;
    // The level limit in seconds (Minutes * 60 + Seconds of L).
    float LevelLimitSeconds() const;
    // True once a check has won or lost the level; later checks change nothing.
    bool levelDecided() const { return levelDecided_; }
    // The game-over reason of a lost level (-1 while it is not lost).
    int32_t lostForReason() const { return lostForReason_; }
    // Gems the live save gained since this scene started.
    int32_t gemsEarned() const;

    // What has been asked so far, in order (read by tests).
    const std::vector<int32_t>& levelChecks() const { return levelChecks_; }
    const std::vector<std::pair<int32_t, bool>>& playerSwitches() const { return playerSwitches_; }

    SKIRMISH_COMPONENT(ZRN_GameController, Behaviour)

private:
    // Loads a scene by name once its file is known to exist; a missing one is
    // logged and the current scene stays (the menus may not be installed).
    bool LoadSceneByName(const std::string& name);
    void WriteGemsEarned();

    bool levelDecided_ = false;
    int32_t lostForReason_ = -1;
    int32_t gemsAtStart_ = 0;
    std::vector<int32_t> levelChecks_;
    std::vector<std::pair<int32_t, bool>> playerSwitches_;
};

}  // namespace skirmish
