/*
 * Builds a Sprite from JSON: the name is taken from the asset's file stem before ReadFields runs
 * over the listed fields, and name is among them.
 */
#include "platform/rendering/Sprite.h"

#include <filesystem>

namespace skirmish {

SKIRMISH_FIELDS(Sprite, name, color, shape, glyph, glyphColor)

std::shared_ptr<Sprite> Sprite::LoadAsset(const Json& description, LoadContext& ctx) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::filesystem::path(ctx.file).stem().string();
    if (!description.is_object()) ctx.Fail("expected a sprite object");
    ReadFields(StaticType(), sprite.get(), description, ctx);
    return sprite;
}

}  // namespace skirmish
