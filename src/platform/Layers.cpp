#include "platform/Layers.h"

#include <array>

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {

struct LayerNames {
    std::array<std::string, 32> names;
    LayerNames() {
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
        names[8] = "Burry";
        names[9] = "Ground";
        names[10] = "TeamA";
        names[11] = "TeamB";
        names[12] = "Placement";
        names[13] = "Projectile";
    }
};

LayerNames& Names() { return ProcessContext::Get<LayerNames>(); }

}  // namespace

namespace Layers {

int NameToLayer(std::string_view name) {
    auto& names = Names().names;
    for (int i = 0; i < 32; ++i)
        if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return Names().names[static_cast<size_t>(layer)];
}

void SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) Names().names[static_cast<size_t>(layer)] = std::move(name);
}

}  // namespace Layers

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t bits = 0;
    for (auto name : names) {
        int layer = Layers::NameToLayer(name);
        if (layer >= 0) bits |= 1u << layer;
    }
    return LayerMask(bits);
}

}  // namespace skirmish
