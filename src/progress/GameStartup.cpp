#include "progress/GameStartup.h"

#include <memory>

#include "GameMetaSystem/GameMeta.h"
#include "flow/GameManager.h"
#include "platform/Log.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

bool InitializeGame() {
    SaveData::SetInstance(std::make_shared<SaveData>());
    const bool loaded = ZRN_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
    return loaded;
}

bool StartUpProgress() {
    if (GameManager::Instance().Initialized) return !ZRN_SaveLoad::Failure();
    // A save that could not be read is neither synced nor saved over.
    if (!InitializeGame()) return false;
    return GameMeta::InitializeMetaList();
}

bool ResetProgress() {
    // Deleting first would leave no save at all if the process died before the
    // new one is written; the sync's save replaces the old file whole instead.
    SaveData::SetInstance(std::make_shared<SaveData>());
    Log::Info("New Game Creation Successful --> {}", ZRN_SaveLoad::GetSavePath());
    return GameMeta::InitializeMetaList();
}

}  // namespace skirmish
