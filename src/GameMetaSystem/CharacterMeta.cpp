/*
 * Builds the resolved character view and defines how views and their statistics rows pass to and
 * from JSON. Writing a view gives its fields, or null for an empty pointer. Reading is stricter
 * for a view, which accepts only null, than for a row, which can be built from a file.
 */
#include "GameMetaSystem/CharacterMeta.h"

#include <utility>

namespace skirmish {

// The parameters put the attributes before the icons, unlike the fields. Only the pointer to the
// row is stored, so the view shares the catalogue's numbers.
CharacterMeta::CharacterMeta(std::string name, CharacterTypes characterType, PurchaseTypes purchaseType,
                             PlayerRanks requiredRank, AssetRef<Material> teamA, AssetRef<Material> teamB,
                             std::shared_ptr<const CharacterAttribute> attributes, AssetRef<Sprite> iconA,
                             AssetRef<Sprite> iconB, TemplateRef prefab)
    : CharacterName(std::move(name)),
      CharacterType(characterType),
      PurchaseType(purchaseType),
      RequiredRank(requiredRank),
      TeamA(std::move(teamA)),
      TeamB(std::move(teamB)),
      IconA(std::move(iconA)),
      IconB(std::move(iconB)),
      Prefab(std::move(prefab)),
      CharacterAttributes(std::move(attributes)) {}

SKIRMISH_FIELDS(CharacterMeta, CharacterName, CharacterType, PurchaseType, RequiredRank, TeamA, TeamB, IconA, IconB,
                Prefab, CharacterAttributes)

void ValueTraits<std::shared_ptr<CharacterMeta>>::Read(std::shared_ptr<CharacterMeta>& view, const Json& j,
                                                      LoadContext& ctx) {
    if (!j.is_null()) ctx.Fail("a character view comes from the catalogue and cannot be set in a file");
    view.reset();
}

Json ValueTraits<std::shared_ptr<CharacterMeta>>::Write(const std::shared_ptr<CharacterMeta>& view) {
    return view ? ValueTraits<CharacterMeta>::Write(*view) : Json(nullptr);
}

void ValueTraits<std::shared_ptr<const CharacterAttribute>>::Read(std::shared_ptr<const CharacterAttribute>& row,
                                                                 const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        row.reset();
        return;
    }
    // The row is filled through a non-const pointer and assigned only afterwards, so an exception
    // during the read leaves the previous row in place.
    auto read = std::make_shared<CharacterAttribute>();
    ValueTraits<CharacterAttribute>::Read(*read, j, ctx);
    row = std::move(read);
}

}  // namespace skirmish
