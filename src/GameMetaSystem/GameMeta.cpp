#include "GameMetaSystem/GameMeta.h"

#include <vector>

#include "platform/ProcessContext.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

namespace {
struct CatalogueFacade {
    std::shared_ptr<WritingScriptableObject> instance;
    // Handed out while the asset is missing, so callers see an empty catalogue.
    std::vector<std::shared_ptr<GameMetaData>> noCharacters;
};
CatalogueFacade& Facade() { return ProcessContext::Get<CatalogueFacade>(); }
}  // namespace

std::shared_ptr<WritingScriptableObject> GameMeta::Instance() {
    auto& facade = Facade();
    // Only a loaded asset is cached. While it is null, each query tries to load it again.
    if (!facade.instance) facade.instance = WritingScriptableObject::Instance();
    return facade.instance;
}

std::vector<std::shared_ptr<GameMetaData>>& GameMeta::GetMetaList() {
    // The returned reference outlives the local pointer because the facade still holds the asset.
    if (auto catalogue = Instance()) return catalogue->MetaData;
    auto& empty = Facade().noCharacters;
    // Callers get a modifiable reference, so anything they added to the fallback list is removed
    // before it is handed out again.
    empty.clear();
    return empty;
}

std::shared_ptr<CharacterMeta> GameMeta::GetCharacterMeta(int32_t charID, int32_t upgradeID) {
    auto& records = GetMetaList();
    if (charID < 0 || charID >= static_cast<int32_t>(records.size())) return nullptr;
    const GameMetaData& record = *records[charID];
    // Upgrade ids are row indexes: a character with four rows accepts 0 to 3.
    if (upgradeID < 0 || upgradeID >= static_cast<int32_t>(record.CharacterAttributes.size())) return nullptr;
    return std::make_shared<CharacterMeta>(record.CharacterName, record.CharacterType, record.PurchaseType,
                                           record.RequiredRank, record.TeamA, record.TeamB,
                                           record.CharacterAttributes[upgradeID], record.IconA, record.IconB,
                                           record.Prefab);
}

std::shared_ptr<const CharacterAttribute> GameMeta::GetUpgradeMeta(int32_t CharacterID, int32_t UpgradeID) {
    auto meta = GetCharacterMeta(CharacterID, UpgradeID);
    return meta ? meta->CharacterAttributes : nullptr;
}

bool GameMeta::InitializeMetaList() {
    if (!SaveData::Instance()) return false;  // nothing to sync before the start-up made the live record
    auto& records = GetMetaList();
    auto& upgradeList = SaveData::Instance()->CharacterIDs;
    const int32_t characterCount = static_cast<int32_t>(records.size());
    // Characters added to the catalogue since the save join at upgrade id 0;
    // existing entries keep their levels. Telling "has no entry" by the list's
    // length would give a character a second entry whenever an epic one (which
    // never has an entry) stands before it.
    std::vector<bool> hasEntry(static_cast<size_t>(characterCount), false);
    for (const auto& entry : upgradeList)
        if (entry.CharacterID >= 0 && entry.CharacterID < characterCount) hasEntry[entry.CharacterID] = true;
    for (int32_t i = 0; i < characterCount; ++i)
        if (records[i]->CharacterType != CharacterTypes::Epic && !hasEntry[i]) AddCharacterToSaveData(i);
    return ZRN_SaveLoad::SaveProgress();
}

void GameMeta::AddCharacterToSaveData(int32_t charID) {
    if (SaveData* save = SaveData::Instance()) save->CharacterIDs.emplace_back(charID, 0);
}

bool GameMeta::IsUpgradeAvailable(int32_t charID) {
    auto& records = GetMetaList();
    if (!SaveData::Instance() || charID < 0 || charID >= static_cast<int32_t>(records.size())) return false;
    // The size is made signed before subtracting, so a character without rows gives -1 instead of
    // a huge number. With four rows the last is 3: an entry at 2 can still be upgraded, one at 3
    // cannot.
    const int32_t lastRow = static_cast<int32_t>(records[charID]->CharacterAttributes.size()) - 1;
    // The entry is searched for by its CharacterID, and a character without one has no upgrade
    // available.
    for (const auto& entry : SaveData::Instance()->CharacterIDs)
        if (entry.CharacterID == charID) return entry.UpgradeID < lastRow;
    return false;
}

}  // namespace skirmish
