/*
 * Lists the material's reflected fields and builds a material from its JSON description.
 */
#include "platform/rendering/Material.h"

#include <filesystem>

namespace skirmish {

SKIRMISH_FIELDS(Material, name, color, metallic, smoothness, emission, unlit, variationColor, variationAmount,
                variationScale)

std::shared_ptr<Material> Material::LoadAsset(const Json& description, LoadContext& ctx) {
    auto material = std::make_shared<Material>();
    // Set before the fields are read, so a name in the JSON replaces it; red.json alone gives
    // "red".
    material->name = std::filesystem::path(ctx.file).stem().string();
    if (!description.is_object()) ctx.Fail("expected a material object");
    ReadFields(StaticType(), material.get(), description, ctx);
    return material;
}

}  // namespace skirmish
