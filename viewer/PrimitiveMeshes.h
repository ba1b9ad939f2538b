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

// Round meshes come in three levels of detail: the full one for what is seen
// up close, a coarse one for parts a few dozen pixels across, a minimal one
// for parts a few pixels across and for shadows. Under a software
// rasteriser every vertex of every instance costs, so most of a big battle
// is drawn from the cheaper two.
enum class MeshDetail { Full, Coarse, Minimal };

MeshData GeneratePrimitiveMesh(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full);

// The same triangles with every vertex position kept once and its normal
// the average of those it replaces — a cube shrinks from 24 vertices to 8 and
// shades round. For parts a few pixels across and for depth-only passes.
MeshData WeldPositions(const MeshData& mesh);

// The radius of a sphere around the mesh's origin that holds all of it.
float BoundingRadius(PrimitiveMesh mesh);

// A stand-in for a part two or three pixels across in a battle of
// thousands: a tetrahedron on every other corner of the mesh's box (so it
// spans a long part's length), grown until its surface, and so the area it
// covers on screen averaged over every view, is the mesh's; normals point
// from the centre, so it shades round. Four triangles where the minimal
// mesh has up to twelve. It may reach past BoundingRadius (a cube's stand-in
// does); StandInRadius gives how far. The plane stands in for itself.
MeshData GenerateStandInMesh(PrimitiveMesh mesh);
float StandInRadius(PrimitiveMesh mesh);

// The summed area of the mesh's triangles.
float SurfaceArea(const MeshData& mesh);

}  // namespace skirmish::viewer
