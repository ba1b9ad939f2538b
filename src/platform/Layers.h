#pragma once
// Physics layers 0..31 with names, and layer masks.

#include <cstdint>
#include <string>
#include <string_view>

namespace skirmish {

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int UI = 5;         // the interface layer
inline constexpr int Burry = 8;      // what burying turret bodies react to
inline constexpr int TeamA = 10;
inline constexpr int TeamB = 11;

// -1 for an unknown name.
int NameToLayer(std::string_view name);
// Empty for a layer without a name.
std::string LayerToName(int layer);
void SetLayerName(int layer, std::string name);

// The collision matrix: every layer collides with every layer unless told otherwise.
void IgnoreCollision(int layerA, int layerB, bool ignore = true);
bool CollisionIgnored(int layerA, int layerB);
// Grows with every change of the matrix, so the physics world knows when to re-filter.
uint64_t CollisionMatrixVersion();
}  // namespace Layers

// A set of layers, one bit per layer.
struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(0u); }
    static constexpr LayerMask Only(int layer) { return LayerMask(1u << layer); }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;
    // Mask of the named layers; unknown names are skipped.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace skirmish
