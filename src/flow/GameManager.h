#pragma once
// The game-wide state every scene shares: the chosen level and player, the
// mode, the armies, the character being placed, whether a battle runs and how
// the current level stands. One record per process (never saved), created on
// first use; its level events go to the level controller of the current scene.

#include <cstdint>
#include <memory>
#include <string>

#include "GameMetaSystem/CharacterMeta.h"
#include "platform/Assets.h"
#include "platform/Reflection.h"
#include "units/NPCEnums.h"

namespace skirmish {

class ZRN_GameController;

class GameManager {
public:
    bool Initialized = false;  // the save file has been loaded in this process
    int32_t CurrentLevel = 1;  // 1-based
    int32_t CurrentPlayer = 1; // 1-based
    std::string GameStatus;    // empty (no status) or "Loose"
    int32_t Objectives = 0;
    int32_t SessionStatus = 0;
    bool SessionAd = false;
    TemplateRef Prefab_to_Instantiate;            // empty when nothing is selected
    std::shared_ptr<CharacterMeta> MetaOfPlayer;  // the selected character at its upgrade level
    int32_t PriceOfObjectToInstantiate = 0;
    NPCTeams PlacingTeam = NPCTeams::TeamA;
    int32_t characterId = 0;
    int32_t UpgradeId = 0;
    bool Sandbox = false;
    bool BattleStarted = false;
    ArmyType ArmyA = ArmyType::Knights;
    ArmyType ArmyB = ArmyType::Knights;
    bool isPlacing = false;
    int32_t placedAmount = 0;

    // The single record, created on first access.
    static GameManager& Instance();

    // ---- level events, passed on to the current scene's level controller ----
    void TaskComplete();
    void GameLoose(int32_t reasonIndex);
    void SwitchPlayer(int32_t index, bool active);
    void PauseTimer();
    void ResumeTimer();

    SKIRMISH_RECORD(GameManager)

private:
    // Looked up anew on every event, so each call reaches the controller of
    // the scene running now; null (with an error) when the scene has none.
    static ZRN_GameController* FindLevelController();
};

}  // namespace skirmish
