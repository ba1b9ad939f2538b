/*
 * Start-up and reset both put a fresh record in place before loading, because ZRN_SaveLoad refuses
 * to load without one, and sync the upgrade list last.
 */
#include "progress/GameStartup.h"

#include <memory>

#include "GameMetaSystem/GameMeta.h"
#include "flow/GameManager.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

void InitializeGame() {
    SaveData::SetInstance(std::make_shared<SaveData>());
    ZRN_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
}

void StartUpProgress() {
    if (GameManager::Instance().Initialized) return;
    InitializeGame();
    GameMeta::InitializeMetaList();
}

void ResetProgress() {
    SaveData::SetInstance(nullptr);
    ZRN_SaveLoad::DeleteProgress();
    SaveData::SetInstance(std::make_shared<SaveData>());
    // With the file deleted, this takes the new-game path and writes the default record.
    ZRN_SaveLoad::LoadProgress();
    GameMeta::InitializeMetaList();
}

}  // namespace skirmish
