/*
 * Implements the material slots and mesh bounds that the renderer types share. Setting by index
 * never grows the list; setting without one fills the first slot, creating it if needed.
 */
#include "platform/rendering/Renderer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace skirmish {

// Not registered: data files add a MeshRenderer or a SkinnedMeshRenderer.
SKIRMISH_FIELDS(Renderer, mesh, materials, castShadows, receiveShadows)

void Renderer::SetMaterial(size_t index, AssetRef<Material> newMaterial) {
    if (index >= materials.size()) {
        Log::Warning("{} on '{}' has no material slot {}", type().name, gameObject().name, index);
        return;
    }
    materials[index] = std::move(newMaterial);
}

void Renderer::SetMaterial(AssetRef<Material> newMaterial) {
    if (materials.empty()) materials.push_back(std::move(newMaterial));
    else materials.front() = std::move(newMaterial);
}

// The second vector holds half sizes: a capsule one across and two tall gives 0.5, 1, 0.5. The
// object's scale is not applied.
Bounds Renderer::localBounds() const {
    switch (mesh) {
        case PrimitiveMesh::cube:
        case PrimitiveMesh::sphere:
        case PrimitiveMesh::cone: return {Vector3::zero(), {0.5f, 0.5f, 0.5f}};
        case PrimitiveMesh::capsule:
        case PrimitiveMesh::cylinder: return {Vector3::zero(), {0.5f, 1.0f, 0.5f}};
        case PrimitiveMesh::plane: return {Vector3::zero(), {5.0f, 0.0f, 5.0f}};
    }
    // Reached only by a value outside the enum; a new mesh needs its own case above.
    return {};
}

}  // namespace skirmish
