/*
 * Stores the layer names and the table of layer pairs that pass through each other, and builds
 * masks from names. Both tables are obtained through ProcessContext. A layer number outside 0..31
 * is harmless here: setters do nothing and queries answer with an empty name or false.
 */
#include "platform/Layers.h"

#include <array>

#include "platform/ProcessContext.h"

namespace skirmish {

namespace {

struct LayerNames {
    std::array<std::string, 32> names;
    // Slots not set here stay empty, which marks a layer without a name.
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

struct CollisionMatrix {
    std::array<uint32_t, 32> ignoredWith{};  // bit b of row a: layers a and b pass through each other
    uint64_t version = 0;
};

CollisionMatrix& Matrix() { return ProcessContext::Get<CollisionMatrix>(); }

bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

}  // namespace

namespace Layers {

int NameToLayer(std::string_view name) {
    auto& names = Names().names;
    // The lowest layer wins if two share a name. The empty test keeps an empty name from matching
    // an unnamed slot such as 3.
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

void IgnoreCollision(int layerA, int layerB, bool ignore) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return;
    auto& matrix = Matrix();
    auto a = static_cast<size_t>(layerA), b = static_cast<size_t>(layerB);
    if (ignore) {
        // Both rows are written so the table stays symmetric and a query needs to read just one.
        // For layers 10 and 11, row 10 gets bit 11 and row 11 gets bit 10.
        matrix.ignoredWith[a] |= 1u << b;
        matrix.ignoredWith[b] |= 1u << a;
    } else {
        matrix.ignoredWith[a] &= ~(1u << b);
        matrix.ignoredWith[b] &= ~(1u << a);
    }
    // Also grows when the pair already had this setting; a rejected layer number returns before
    // it.
    ++matrix.version;
}

bool CollisionIgnored(int layerA, int layerB) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
    return (Matrix().ignoredWith[static_cast<size_t>(layerA)] & (1u << layerB)) != 0;
}

uint64_t CollisionMatrixVersion() { return Matrix().version; }

}  // namespace Layers

// "Ground" and "TeamA" give bits 9 and 10, or 0x600. If no name is known the mask is empty, unlike
// a default LayerMask, which holds every layer.
LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t bits = 0;
    for (auto name : names) {
        int layer = Layers::NameToLayer(name);
        if (layer >= 0) bits |= 1u << layer;
    }
    return LayerMask(bits);
}

}  // namespace skirmish
