/*
 * Fills one character card from the catalogue row that characterId and upgradeid select. Start
 * writes the name once and UpdateData writes the rest, so code that changes upgradeid has to call
 * UpdateData for the card to follow.
 */
#include "progress/UpgradeInfo.h"

#include <fmt/format.h>

#include "GameMetaSystem/GameMeta.h"
#include "platform/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace skirmish {

SKIRMISH_FIELDS(UpgradeInfo, characterId, upgradeid, tmp, TroopName, Health, Damage, Speed, Icon, Level)
SKIRMISH_REGISTER_COMPONENT(UpgradeInfo, SKIRMISH_METHOD(UpgradeInfo, UpdateData));

void UpgradeInfo::Start() {
    auto meta = GameMeta::GetCharacterMeta(characterId, upgradeid);
    if (meta && TroopName) TroopName->text = meta->CharacterName;
    UpdateData();
}

void UpgradeInfo::UpdateData() {
    auto meta = GameMeta::GetCharacterMeta(characterId, upgradeid);
    // Without a row for this pair the card keeps what it showed before. Past this point each label
    // is optional by itself.
    if (!meta) return;
    // "{}" is the shortest text that reads back as the same number: 22.4, not 22.399999.
    if (Health) Health->text = fmt::format("{}", meta->CharacterAttributes->Health);
    if (Damage) Damage->text = fmt::format("{}", meta->CharacterAttributes->Damage);
    if (Speed) Speed->text = fmt::format("{}", meta->CharacterAttributes->Speed);
    if (Icon) Icon->sprite = meta->IconA;
    if (Level) Level->text = fmt::format("Level {}", upgradeid + 1);
}

}  // namespace skirmish
