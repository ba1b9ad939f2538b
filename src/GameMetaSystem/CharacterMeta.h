#pragma once
// A resolved view of one character at one upgrade level, built anew by every
// GameMeta::GetCharacterMeta call. It has no army: whoever holds it already
// chose the army. `CharacterAttributes` is the catalogue's own row, shared and
// read-only.

#include <memory>
#include <string>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/GameMetaEnums.h"
#include "platform/Assets.h"
#include "platform/rendering/Material.h"
#include "platform/rendering/Sprite.h"

namespace skirmish {

struct CharacterMeta {
    std::string CharacterName;
    CharacterTypes CharacterType = CharacterTypes::Ranged;
    PurchaseTypes PurchaseType = PurchaseTypes::None;
    PlayerRanks RequiredRank = PlayerRanks::None;
    AssetRef<Material> TeamA;
    AssetRef<Material> TeamB;
    AssetRef<Sprite> IconA;
    AssetRef<Sprite> IconB;
    TemplateRef Prefab;
    std::shared_ptr<const CharacterAttribute> CharacterAttributes;

    CharacterMeta(std::string name, CharacterTypes characterType, PurchaseTypes purchaseType, PlayerRanks requiredRank,
                  AssetRef<Material> teamA, AssetRef<Material> teamB, std::shared_ptr<const CharacterAttribute> attributes,
                  AssetRef<Sprite> iconA, AssetRef<Sprite> iconB, TemplateRef prefab);

    SKIRMISH_RECORD(CharacterMeta)
};

// A view is built from the catalogue, never read from a data file: it is
// written (for the inspector) but a file cannot create one.
template <>
struct ValueTraits<std::shared_ptr<CharacterMeta>> {
    static void Read(std::shared_ptr<CharacterMeta>& view, const Json& j, LoadContext& ctx);
    static Json Write(const std::shared_ptr<CharacterMeta>& view);
    static void Remap(std::shared_ptr<CharacterMeta>&, const RemapTable&) {}
};

template <>
struct ValueTraits<std::shared_ptr<const CharacterAttribute>> {
    static void Read(std::shared_ptr<const CharacterAttribute>& row, const Json& j, LoadContext& ctx);
    static Json Write(const std::shared_ptr<const CharacterAttribute>& row) {
        return row ? ValueTraits<CharacterAttribute>::Write(*row) : Json(nullptr);
    }
    static void Remap(std::shared_ptr<const CharacterAttribute>&, const RemapTable&) {}
};

}  // namespace skirmish
