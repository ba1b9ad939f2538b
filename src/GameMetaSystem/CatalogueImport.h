#pragma once
// The authoring step: the character table plus its completion file become the
// catalogue asset "GameMeta" (assets/Resources/GameMeta.json).
//
// The completion file carries what the table has no columns for:
//   { "characters": [ { "CharacterID": 1, "CharacterName": "Swordsman",
//                       "PurchaseType": "Coins", "RequiredRank": "None",
//                       "IconA": "sprites/icons/Swordsman", "IconB": ..., "Prefab": "prefabs/units/Swordsman",
//                       "TeamA": "materials/teams/Knights_TeamA", "TeamB": ..., "Army": "Barbarian" } ] }
// "CharacterID" is the table's id; "CharacterName" must repeat the table's
// name, so a completion entry can never silently land on the wrong character.

#include <memory>
#include <string>

#include "GameMetaSystem/WritingScriptableObject.h"

namespace skirmish {

namespace CatalogueImport {

// Reads and converts the table, applies the completion file (none when
// `extrasPath` is empty). Throws DataError naming the file and the place,
// also for a table that gives no character.
std::shared_ptr<WritingScriptableObject> Import(const std::string& tablePath, const std::string& extrasPath);

// The asset text exactly as it is stored (so a stored asset can be compared with a fresh import).
std::string AssetText(const WritingScriptableObject& asset);
// AssetText, once the game's own loader has read it back as the same
// catalogue: what the importer writes, the game can load. Throws DataError
// (naming `assetName`) otherwise.
std::string CheckedAssetText(const WritingScriptableObject& asset, const std::string& assetName);

}  // namespace CatalogueImport

}  // namespace skirmish
