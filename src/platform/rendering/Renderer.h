#pragma once
// What mesh renderers and skinned mesh renderers share: a primitive mesh,
// its materials and its shadow flags. The viewer draws every enabled
// renderer on an active object; game code that recolours a unit walks all
// renderers of its children through this type.

#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/rendering/Material.h"

namespace skirmish {

// The meshes the viewer can draw, each centred on its object: cube and sphere
// one unit across; capsule and cylinder one across and two tall along y;
// cone one across and one tall, tip up (+y); plane ten by ten in x-z, facing +y.
enum class PrimitiveMesh : int32_t { cube = 0, sphere = 1, capsule = 2, cylinder = 3, cone = 4, plane = 5 };
SKIRMISH_ENUM(PrimitiveMesh, cube, sphere, capsule, cylinder, cone, plane)

class Renderer : public Behaviour {
public:
    PrimitiveMesh mesh = PrimitiveMesh::cube;
    std::vector<AssetRef<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    // The first material, or an empty reference when there is none.
    AssetRef<Material> material() const { return materials.empty() ? AssetRef<Material>() : materials.front(); }
    // Replaces material `index`; an index past the end writes a warning and changes nothing.
    void SetMaterial(size_t index, AssetRef<Material> newMaterial);
    // Replaces the first material (adding it when the list is empty).
    void SetMaterial(AssetRef<Material> newMaterial);

    // The mesh's box in its own object's space.
    Bounds localBounds() const;

    SKIRMISH_COMPONENT(Renderer, Behaviour)
};

}  // namespace skirmish
