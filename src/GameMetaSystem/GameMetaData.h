#pragma once
// One catalogue record per character. A character is known everywhere by its
// position in the catalogue (character id) and a level by the index of its
// row in `CharacterAttributes` (upgrade id).
//
// Rows are shared: the views handed out by GameMeta::GetCharacterMeta point at
// the very row held here, so nobody edits a row after the catalogue loads.

#include <memory>
#include <string>
#include <vector>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/GameMetaEnums.h"
#include "platform/Assets.h"
#include "platform/rendering/Material.h"
#include "platform/rendering/Sprite.h"
#include "units/NPCEnums.h"

namespace skirmish {

struct GameMetaData {
    std::string CharacterName;
    ArmyType Army = ArmyType::Knights;
    CharacterTypes CharacterType = CharacterTypes::Ranged;
    PurchaseTypes PurchaseType = PurchaseTypes::None;
    PlayerRanks RequiredRank = PlayerRanks::None;
    AssetRef<Sprite> IconA;
    AssetRef<Sprite> IconB;
    TemplateRef Prefab;
    AssetRef<Material> TeamA;
    AssetRef<Material> TeamB;
    std::vector<std::shared_ptr<CharacterAttribute>> CharacterAttributes;

    SKIRMISH_RECORD(GameMetaData)
};

}  // namespace skirmish
