#pragma once
// Turns character-table rows into catalogue records: the rows of one
// character id become one record, in id order, with one statistics row per
// table row. Fields the table does not carry stay empty here; the completion
// file fills them (CatalogueImport).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameMetaSystem/GameMetaData.h"
#include "GameMetaSystem/MetaInfo.h"

namespace skirmish {

class ReadDataFromJSON {
public:
    std::vector<MetaInfo> Meta;
    std::vector<std::shared_ptr<GameMetaData>> MetaValues;
    int32_t MaxCharacterId = 0;
    std::string JSONPath;
    std::string DatabaseAssetName = "GameMeta";
    std::string DatabaseAssetPath = "ExternalAssets/GameMetaSystem/Resources";
    std::string DatabaseAssetBackupPath = "ExternalAssets/GameMetaSystem/Backup";
    std::string DatabaseAssetExtension = ".asset";
    std::vector<int32_t> val;

    // The highest CharacterID a table may use; a higher one is refused before anything is built.
    static constexpr int32_t kMaxCharacterId = 100000;

    static ReadDataFromJSON& Instance();

    // Converts the rows CSVParsing::Instance() read last. Throws DataError for
    // an id above kMaxCharacterId.
    void GetData();
    // Reads the table at the path (throws DataError if it cannot) and converts it.
    void GetData(const std::string& JSONPathFromHDD);
    void SetVariables(const std::string& JSONPathFromHDD);

    // Indices, ascending, of the rows of `characterId`.
    std::vector<int32_t> RetrieveValueOfSameCharacter(const std::vector<MetaInfo>& Meta, int32_t characterId);
    // Table values that match no member leave the field as it was.
    void SetUpgradeValue(CharacterAttribute& Attributes, int32_t value);
    void SetCharacterType(GameMetaData& Attributes, const std::string& value);
    void SetArmyType(GameMetaData& Attributes, const std::string& value);

    SKIRMISH_RECORD(ReadDataFromJSON)

private:
    void Convert(std::vector<MetaInfo> rows, const std::string& tableName);
};

}  // namespace skirmish
