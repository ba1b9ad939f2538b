#pragma once
// The plain records a level controller is configured with: one Level_Data per
// campaign level (its players, items, objectives, time limit and reward tiers)
// and the dialogs, sounds and game-over reasons of the battle scene. All are
// filled in the scene file; a record left out of it reads as empty.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"
#include "platform/audio/AudioClip.h"
#include "platform/rendering/Sprite.h"

namespace skirmish {

class CanvasGroup;
class Image;
class Text;

enum class RewardTypes : int32_t { Coins = 0, Other = 1 };
SKIRMISH_ENUM(RewardTypes, Coins, Other)

// A player placed at the level start: which of the controller's players, and where.
struct PlayerSpawn {
    int32_t PlayerIndex = 0;
    Ref<Transform> SpawnPoint;
    SKIRMISH_RECORD(PlayerSpawn)
};

// A scene object moved to its spawn point when the level starts.
struct ItemSpawner {
    Ref<GameObject> Item;
    Ref<Transform> SpawnPoint;
    SKIRMISH_RECORD(ItemSpawner)
};

struct Objectives_Info {
    Ref<GameObject> FinishPoint;  // may be empty
    std::string Instruction;      // shown while the objective is current
    SKIRMISH_RECORD(Objectives_Info)
};

struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    int32_t RewardAmount = 0;
    SKIRMISH_RECORD(Reward_Info)
};

// One reward tier: pays when the percentage of the time limit still left at
// the win lies within MinTime..MaxTime (both inclusive). Tiers may overlap.
struct Reward_Data {
    int32_t MinTime = 0;
    int32_t MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;
    SKIRMISH_RECORD(Reward_Data)
};

// One campaign level; level n is entry n - 1 of the controller's Levels.
struct Level_Data {
    Ref<GameObject> LevelObject;  // only the current level's root stays in the scene
    PlayerSpawn PrimaryPlayer;
    bool EnableSecondarySpawns = false;
    std::vector<PlayerSpawn> SecondaryPlayers;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;  // completed in order; their number is the completions needed
    bool isTimeBased = false;
    int32_t Minutes = 0;
    int32_t Seconds = 0;  // the limit is Minutes * 60 + Seconds
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;
    SKIRMISH_RECORD(Level_Data)
};

// A switchable player: its scene object and its on-screen controls.
struct Player_Attributes {
    Ref<GameObject> PlayerObject;
    Ref<CanvasGroup> PlayerControls;
    SKIRMISH_RECORD(Player_Attributes)
};

struct SFX_Objects {
    std::vector<Ref<GameObject>> BGMusicLoops;
    AssetRef<AudioClip> LevelCompleteSFX;
    AssetRef<AudioClip> LevelFailedSFX;
    Ref<GameObject> CountDown;  // plays the last-seconds countdown while shown
    SKIRMISH_RECORD(SFX_Objects)
};

// One game-over reason, by reason index (0 out of time, 1 army wiped out).
struct GameOver {
    AssetRef<Sprite> Icon;
    std::string Reason;
    SKIRMISH_RECORD(GameOver)
};

struct Game_Dialogues {
    Ref<GameObject> LevelComplete;
    Ref<GameObject> FinalComplete;  // shown instead after the last level
    Ref<GameObject> LevelFailed;
    Ref<GameObject> ReasonObject;
    Ref<Image> GameOverLogo;
    Ref<Text> GameOverText;
    Ref<GameObject> GameExit;
    Ref<GameObject> PauseMenu;
    Ref<GameObject> HelpScreen;
    Ref<GameObject> LoadingScreen;
    Ref<GameObject> Timer;
    Ref<Text> Timer_txt;
    Ref<Text> InstructionText;
    SKIRMISH_RECORD(Game_Dialogues)
};

}  // namespace skirmish
