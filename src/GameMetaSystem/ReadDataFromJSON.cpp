/*
 * Groups character-table rows by id into catalogue records. Both GetData overloads take their rows
 * from the shared CSVParsing object and pass them to Convert, which replaces the results of the
 * previous call, checks the highest id, collects row indices per id and then builds one record per
 * id, with the three setters turning table values into enum members. Instance is process-wide, so
 * its Meta, MetaValues, MaxCharacterId and val last until the next conversion.
 */
#include "GameMetaSystem/ReadDataFromJSON.h"

#include <algorithm>

#include <fmt/format.h>

#include "GameMetaSystem/CSVParsing.h"
#include "platform/ProcessContext.h"

namespace skirmish {

SKIRMISH_FIELDS(ReadDataFromJSON, Meta, MetaValues, MaxCharacterId, JSONPath, DatabaseAssetName, DatabaseAssetPath,
                DatabaseAssetBackupPath, DatabaseAssetExtension, val)

ReadDataFromJSON& ReadDataFromJSON::Instance() { return ProcessContext::Get<ReadDataFromJSON>(); }

// The path serves only as the table's name in error messages; while it is empty they say "table".
void ReadDataFromJSON::GetData() {
    const std::string& path = CSVParsing::Instance().pathData;
    Convert(CSVParsing::Instance().listMeta, path.empty() ? "table" : path);
}

void ReadDataFromJSON::GetData(const std::string& JSONPathFromHDD) {
    Convert(CSVParsing::Instance().readData(JSONPathFromHDD), JSONPathFromHDD);
}

void ReadDataFromJSON::SetVariables(const std::string& JSONPathFromHDD) { JSONPath = JSONPathFromHDD; }

// When the id limit check throws, Meta already holds the new rows and MaxCharacterId the refused
// id, while MetaValues is empty, so no record of an earlier table is left behind.
void ReadDataFromJSON::Convert(std::vector<MetaInfo> rows, const std::string& tableName) {
    Meta = std::move(rows);
    MetaValues.clear();
    MaxCharacterId = 0;
    size_t highestRow = 0;
    // The strict comparison keeps the first row that has the highest id; the error names that row,
    // counted from 1.
    for (size_t i = 0; i < Meta.size(); ++i)
        if (Meta[i].CharacterID > MaxCharacterId) {
            MaxCharacterId = Meta[i].CharacterID;
            highestRow = i;
        }
    // An empty table, or one whose ids are all zero or negative, gives no records.
    if (MaxCharacterId <= 0) return;
    // Every id up to the highest becomes a record, so one mistyped id would
    // otherwise make millions of empty ones.
    if (MaxCharacterId > kMaxCharacterId)
        throw DataError(fmt::format("{}: data row {}: CharacterID {} is above {}, the highest id a catalogue may have",
                                    tableName, highestRow + 1,
                                    MaxCharacterId, kMaxCharacterId));
    // The rows of each id in file order, found in one pass over the table.
    std::vector<std::vector<int32_t>> rowsOfCharacter(static_cast<size_t>(MaxCharacterId) + 1);
    // The extra slot lets an id serve directly as the index, with slot 0 staying empty. Rows with
    // an id below 1 remain in Meta but reach no record.
    for (size_t i = 0; i < Meta.size(); ++i)
        if (Meta[i].CharacterID > 0) rowsOfCharacter[Meta[i].CharacterID].push_back(static_cast<int32_t>(i));
    MetaValues.reserve(static_cast<size_t>(MaxCharacterId));
    // Every id up to the highest yields a record at position id - 1, so
    // catalogue positions match the table's ids even across gaps.
    for (int32_t characterId = 1; characterId <= MaxCharacterId; ++characterId) {
        val = std::move(rowsOfCharacter[characterId]);
        auto record = std::make_shared<GameMetaData>();
        // Ids 1, 3, 3 give three records: position 0 with one statistics row, position 1 with none
        // and its default fields, position 2 with two. Statistics rows keep file order and are not
        // sorted by Upgrades. Name, type and army are set again for each row, so the last row
        // decides the name, and the last recognised value the type and army.
        for (int32_t index : val) {
            const MetaInfo& row = Meta[index];
            auto attributes = std::make_shared<CharacterAttribute>();
            attributes->Health = row.Health;
            attributes->AttackDelay = row.AttackDelay;
            attributes->Damage = row.Damage;
            attributes->GemsPrice = row.Gems;
            attributes->CoinsPrice = row.Coins;
            attributes->AttackRange = row.Range;
            attributes->Speed = row.Speed;
            SetUpgradeValue(*attributes, row.Upgrades);
            SetCharacterType(*record, row.Type);
            SetArmyType(*record, row.Army);
            record->CharacterName = row.Name;
            record->CharacterAttributes.push_back(std::move(attributes));
        }
        MetaValues.push_back(std::move(record));
    }
}

std::vector<int32_t> ReadDataFromJSON::RetrieveValueOfSameCharacter(const std::vector<MetaInfo>& rows,
                                                                    int32_t characterId) {
    std::vector<int32_t> indices;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].CharacterID == characterId) indices.push_back(static_cast<int32_t>(i));
    return indices;
}

// A table level of 3 becomes LevelThree, whose stored value is 2.
void ReadDataFromJSON::SetUpgradeValue(CharacterAttribute& Attributes, int32_t value) {
    if (value >= 1 && value <= 4) Attributes.UpgradeLevel = static_cast<UpgradeLevels>(value - 1);
}

void ReadDataFromJSON::SetCharacterType(GameMetaData& Attributes, const std::string& value) {
    // Matching is exact, including case, so "melee" leaves the type unchanged.
    static constexpr std::pair<const char*, CharacterTypes> kClasses[] = {
        {"Melee", CharacterTypes::Melee},     {"Ranged", CharacterTypes::Ranged},   {"Cavalry", CharacterTypes::Cavalry},
        {"Heavy", CharacterTypes::Heavy},     {"Special", CharacterTypes::Special}, {"Epic", CharacterTypes::Epic}};
    for (auto& [name, type] : kClasses)
        if (value == name) Attributes.CharacterType = type;
}

void ReadDataFromJSON::SetArmyType(GameMetaData& Attributes, const std::string& value) {
    // Barbarian and HighElves have no table name: the completion file sets them.
    static constexpr std::pair<const char*, ArmyType> kArmies[] = {{"Knights", ArmyType::Knights},
                                                                   {"Orcs", ArmyType::Orcs},
                                                                   {"Skeletons", ArmyType::Skeletons},
                                                                   {"Goblins", ArmyType::Goblins}};
    for (auto& [name, army] : kArmies)
        if (value == name) Attributes.Army = army;
}

}  // namespace skirmish
