/*
 * Shows one character's statistics and makes that character the current selection. The catalogue
 * row found for the id and level feeds both the labels and the placing fields of the game manager,
 * so the card and the unit placed next agree.
 */
#include "setup/ShowSpecificationOfArmyMan.h"

#include <fmt/format.h>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/ui/Text.h"

namespace skirmish {

SKIRMISH_FIELDS(ShowSpecificationOfArmyMan, damage, speed, health, damageRate, prefab_to_Instantiate)
SKIRMISH_REGISTER_COMPONENT(ShowSpecificationOfArmyMan);

void ShowSpecificationOfArmyMan::ShowSpecification(int32_t characterid, int32_t upgradeid) {
    std::shared_ptr<CharacterMeta> meta = GameMeta::GetCharacterMeta(characterid, upgradeid);
    // An id or level the catalogue does not have selects nothing.
    if (!meta || !meta->CharacterAttributes) return;
    const CharacterAttribute& attr = *meta->CharacterAttributes;
    if (damage) damage->text = fmt::format("{}", attr.Damage);
    if (speed) speed->text = fmt::format("{}", attr.Speed);
    if (health) health->text = fmt::format("{}", attr.Health);
    // Indexed without a range check: this relies on the lookup above having refused an id outside
    // the catalogue.
    prefab_to_Instantiate = GameMeta::GetMetaList()[static_cast<size_t>(characterid)]->Prefab;

    // Written together after the early return, so a failed lookup leaves the earlier selection
    // whole.
    GameManager& game = GameManager::Instance();
    game.Prefab_to_Instantiate = prefab_to_Instantiate;
    game.MetaOfPlayer = meta;
    game.characterId = characterid;
    game.PriceOfObjectToInstantiate = attr.CoinsPrice;
    game.UpgradeId = upgradeid;
}

}  // namespace skirmish
