/*
 * Shows the catalogue on a demo screen and logs answers to single queries. Start puts a new
 * SaveData in place, loads progress into the game, prints the whole catalogue to LogText and then
 * syncs the upgrade list. The other methods take a character id and write one log line each.
 */
#include "GameMetaSystem/GameMetaDemo.h"

#include <memory>

#include <fmt/format.h>

#include "GameMetaSystem/GameMeta.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

SKIRMISH_FIELDS(GameMetaDemo, LogText)
SKIRMISH_REGISTER_COMPONENT(GameMetaDemo, SKIRMISH_METHOD(GameMetaDemo, GetCompleteMeta),
                            SKIRMISH_METHOD(GameMetaDemo, IsUpgradeAvailable),
                            SKIRMISH_METHOD(GameMetaDemo, GetSpecificCharacterMeta));

void GameMetaDemo::Start() {
    // The game state's Initialized flag is left alone: this screen only looks.
    SaveData::SetInstance(std::make_shared<SaveData>());
    ZRN_SaveLoad::LoadProgress();
    GetCompleteMeta();
    GameMeta::InitializeMetaList();
}

// Builds one brace-enclosed block per character, with the values wrapped in color tags for the
// text display. Attack range and attack delay are not shown.
std::string GameMetaDemo::CompleteMetaText() {
    std::string out;
    const auto& records = GameMeta::GetMetaList();
    for (size_t i = 0; i < records.size(); ++i) {
        const GameMetaData& record = *records[i];
        // The braces are appended as plain strings because fmt would treat a single one as part of
        // a placeholder.
        out += "{";
        out += fmt::format("(<color=black>{}</color>) Name : <color=black>{}</color>, ", i, record.CharacterName);
        out += fmt::format("Character Type : <color=black>{}</color>, ", EnumName(record.CharacterType));
        out += fmt::format("Purchase Type : <color=black>{}</color>, ", EnumName(record.PurchaseType));
        out += fmt::format("Required Rank : <color=black>{}</color>, ", EnumName(record.RequiredRank));
        for (size_t j = 0; j < record.CharacterAttributes.size(); ++j) {
            const CharacterAttribute& row = *record.CharacterAttributes[j];
            // The number shown is the row's index, which is the upgrade id, not the row's
            // UpgradeLevel field.
            out += fmt::format("Upgrade Level (<color=black>{}</color>)", j);
            out += fmt::format("Health : <color=black>{}</color>, ", row.Health);
            out += fmt::format("Damage : <color=black>{}</color>, ", row.Damage);
            out += fmt::format("Speed : <color=black>{}</color>, ", row.Speed);
            out += fmt::format("Coins Price : <color=black>{}</color>, ", row.CoinsPrice);
            out += fmt::format("Gems Price : <color=black>{}</color>, ", row.GemsPrice);
        }
        out += "}\n\n";
    }
    return out;
}

void GameMetaDemo::GetCompleteMeta() {
    // The text is appended, so a second call shows the catalogue twice. Without a LogText nothing
    // happens.
    if (LogText) LogText->text += CompleteMetaText();
}

void GameMetaDemo::IsUpgradeAvailable(int32_t CharID) {
    Log::Info("{}", GameMeta::IsUpgradeAvailable(CharID) ? "True" : "False");
}

void GameMetaDemo::GetSpecificCharacterMeta(int32_t CharID) {
    // Asks for upgrade id 1, the second row, so a character with a single row logs "null" just as
    // an unknown id does.
    auto meta = GameMeta::GetCharacterMeta(CharID, 1);
    Log::Info("{}", meta ? meta->CharacterName : std::string("null"));
}

}  // namespace skirmish
