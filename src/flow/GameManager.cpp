/*
 * Updates the shared level state first, then tells the level controller. A finished task and a
 * lost level both go through OnLevelCheck, told apart by the reason number, while player switches
 * and timer pauses change only the controller. Without a controller the event is logged as an
 * error and goes no further.
 */
#include "flow/GameManager.h"

#include "flow/ZRN_GameController.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(GameManager, Initialized, CurrentLevel, CurrentPlayer, GameStatus, Objectives, SessionStatus, SessionAd,
                Prefab_to_Instantiate, MetaOfPlayer, PriceOfObjectToInstantiate, PlacingTeam, characterId, UpgradeId,
                Sandbox, BattleStarted, ArmyA, ArmyB, isPlacing, placedAmount)

GameManager& GameManager::Instance() { return ProcessContext::Get<GameManager>(); }

// No world, no tagged object and no controller component on it all end in the same error and null.
ZRN_GameController* GameManager::FindLevelController() {
    World* world = World::Current();
    GameObject* holder = world ? world->FindWithTag("GameController") : nullptr;
    ZRN_GameController* controller = holder ? holder->GetComponent<ZRN_GameController>() : nullptr;
    if (!controller) Log::Error("No level controller on an object tagged \"GameController\" in the scene !");
    return controller;
}

void GameManager::TaskComplete() {
    // The count stops at zero, but the controller is told of each completed task even then.
    if (Objectives > 0) --Objectives;
    if (auto* controller = FindLevelController()) controller->OnLevelCheck(0);
}

void GameManager::GameLoose(int32_t reasonIndex) {
    if (GameStatus == "Loose") {
        Log::Warning("Game loose being called multiple times !");
        return;
    }
    // Set before the controller is called, so a second loss raised from inside OnLevelCheck ends
    // at the guard above. The status stays "Loose" even when no controller is found.
    GameStatus = "Loose";
    if (auto* controller = FindLevelController()) controller->OnLevelCheck(reasonIndex);
}

void GameManager::SwitchPlayer(int32_t index, bool active) {
    if (auto* controller = FindLevelController()) controller->SwitchPlayer(index, active);
}

void GameManager::PauseTimer() {
    if (auto* controller = FindLevelController()) controller->TimerPaused = true;
}

void GameManager::ResumeTimer() {
    if (auto* controller = FindLevelController()) controller->TimerPaused = false;
}

}  // namespace skirmish
