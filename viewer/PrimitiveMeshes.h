#pragma once
// The geometry of the primitive meshes renderers name: positions and
// outward normals in the mesh's own space, triangles as index triples. Each
// mesh is centred on its origin and one unit across; the capsule and the
// cylinder stand two units tall, the plane is ten units wide in x-z facing +y.

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/rendering/Renderer.h"

namespace skirmish::viewer {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Counter-clockwise seen from outside in a right-handed frame:
    // cross(b - a, c - a) points along the outward normal.
    std::vector<uint32_t> indices;

    Bounds bounds() const;
};

// Round meshes come in two levels of detail: the full one for what is seen
// up close, a coarse one for distant units and for shadows.
enum class MeshDetail { Full, Coarse };

MeshData GeneratePrimitiveMesh(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full);

// The radius of a sphere around the mesh's origin that holds all of it.
float BoundingRadius(PrimitiveMesh mesh);

}  // namespace skirmish::viewer
