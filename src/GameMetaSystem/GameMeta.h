#pragma once
// The catalogue facade: every query about characters goes through here. The
// catalogue asset loads on the first query and stays for the process.

#include <cstdint>
#include <memory>
#include <vector>

#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "GameMetaSystem/WritingScriptableObject.h"

namespace skirmish {

class GameMeta {
public:
    static constexpr const char* DatabaseAssetName = "GameMeta";
    static constexpr const char* DatabaseAssetPath = "ExternalAssets/GameMetaSystem/Resources";
    static constexpr const char* DatabaseAssetBackupPath = "ExternalAssets/GameMetaSystem/Backup";
    static constexpr const char* DatabaseAssetExtension = ".asset";

    // The loaded catalogue asset, or null while it is missing or unreadable.
    static std::shared_ptr<WritingScriptableObject> Instance();

    // The catalogue's own list (not a copy), indexed by character id; an empty
    // list while the asset is missing.
    static std::vector<std::shared_ptr<GameMetaData>>& GetMetaList();

    // A new view of character `charID` at row `upgradeID`; null for an id
    // outside the catalogue or a row the character does not have.
    static std::shared_ptr<CharacterMeta> GetCharacterMeta(int32_t charID, int32_t upgradeID);
    // Row `UpgradeID` of character `CharacterID`; null when either does not exist.
    static std::shared_ptr<const CharacterAttribute> GetUpgradeMeta(int32_t CharacterID, int32_t UpgradeID);

    // ---- the player's upgrade list (kept in SaveData::Instance()->CharacterIDs) ----

    // Gives every non-epic character an upgrade-list entry (appending, in
    // catalogue order, the ones that have none yet: characters that joined the
    // catalogue since the save was made), then saves. False when the save failed.
    static bool InitializeMetaList();
    static void AddCharacterToSaveData(int32_t charID);
    // True while the character's entry (its first, should a save hold two) is
    // below its last statistics row.
    static bool IsUpgradeAvailable(int32_t charID);
};

}  // namespace skirmish
