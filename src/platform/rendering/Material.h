#pragma once
// A surface look: base colour and a few shading values. Loaded from
// assets/materials/<name>.json; the name is what the game tests (for
// instance for "_Edit" in team-coloured parts).

#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/Math.h"

namespace skirmish {

struct Material {
    static constexpr const char* AssetFolder = "materials";

    std::string name;
    Color color = Color::white();
    float metallic = 0;
    float smoothness = 0.2f;
    Color emission = Color::black();
    bool unlit = false;  // drawn without lighting (effects, beams)
    // Patches of a second colour over the surface in world space (grass and
    // sand that are not one flat colour): how much of `variationColor` at most
    // (0: none) and how wide a patch is in world units.
    Color variationColor = Color::white();
    float variationAmount = 0;
    float variationScale = 8;

    SKIRMISH_RECORD(Material)

    // {"color": [r,g,b], ...}; the name defaults to the file name.
    static std::shared_ptr<Material> LoadAsset(const Json& description, LoadContext& ctx);
};

}  // namespace skirmish
