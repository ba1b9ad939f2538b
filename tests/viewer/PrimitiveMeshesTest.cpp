// The generated primitive meshes, at every level of detail: the size
// renderers report, unit normals, every triangle wound to face outwards (the
// renderer culls back faces, so a mis-wound triangle would vanish from the
// picture), no vertex repeated or unused, and a bounding radius that holds
// the whole mesh (the renderer drops what lies outside the view by it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rendering/MeshRenderer.h"
#include "viewer/PrimitiveMeshes.h"

using namespace skirmish;
using namespace skirmish::viewer;

struct MeshCase {
    PrimitiveMesh mesh;
    MeshDetail detail;
};
std::string DetailName(MeshDetail detail) {
    return detail == MeshDetail::Full ? "Full" : detail == MeshDetail::Coarse ? "Coarse" : "Minimal";
}
void PrintTo(const MeshCase& c, std::ostream* os) { *os << EnumName(c.mesh) << " " << DetailName(c.detail); }


class PrimitiveMeshTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(PrimitiveMeshTest, SpansTheBoundsItsRendererReports) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam().mesh, GetParam().detail);
    MeshRenderer renderer;
    renderer.mesh = GetParam().mesh;
    Bounds expected = renderer.localBounds();
    // A capsule's minimal mesh ends flat where its corners meet the capsule's bounding sphere.
    if (GetParam().mesh == PrimitiveMesh::capsule && GetParam().detail == MeshDetail::Minimal)
        expected.extents.y = std::sqrt(1 - 0.5f * 0.5f);
    Bounds actual = mesh.bounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual.center[axis], expected.center[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(actual.extents[axis], expected.extents[axis], 1e-4f) << "axis " << axis;
    }
}

TEST_P(PrimitiveMeshTest, TrianglesAreWholeAndFaceOutwards) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam().mesh, GetParam().detail);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (const MeshVertex& vertex : mesh.vertices) EXPECT_NEAR(vertex.normal.magnitude(), 1.0f, 1e-4f);
    int inwards = 0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
        Vector3 a = mesh.vertices[mesh.indices[i]].position;
        Vector3 b = mesh.vertices[mesh.indices[i + 1]].position;
        Vector3 c = mesh.vertices[mesh.indices[i + 2]].position;
        Vector3 faceNormal = Vector3::Cross(b - a, c - a);
        // Every primitive is convex around its origin (the plane faces +y).
        Vector3 outwards = GetParam().mesh == PrimitiveMesh::plane ? Vector3::up() : (a + b + c) / 3.0f;
        // The cross product points to the side the winding faces: a plane triangle (0,0,0),
        // (0,0,1), (1,0,0) gives (0,1,0), whose dot with up is 1. A dot of zero counts as inwards,
        // so a triangle collapsed to a line fails too.
        if (Vector3::Dot(faceNormal, outwards) <= 0) ++inwards;
    }
    EXPECT_EQ(inwards, 0);
}

// Every vertex costs its shading once per instance drawn: none repeats
// another (position and normal) and none is left out of every triangle.
TEST_P(PrimitiveMeshTest, EachVertexIsNeededAndKeptOnce) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam().mesh, GetParam().detail);
    std::vector<bool> used(mesh.vertices.size(), false);
    for (uint32_t index : mesh.indices) used[index] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    for (size_t a = 0; a < mesh.vertices.size(); ++a)
        for (size_t b = a + 1; b < mesh.vertices.size(); ++b) {
            const MeshVertex &first = mesh.vertices[a], &second = mesh.vertices[b];
            EXPECT_FALSE((first.position - second.position).magnitude() < 1e-4f &&
                         (first.normal - second.normal).magnitude() < 1e-4f)
                << "vertices " << a << " and " << b;
        }
}

TEST_P(PrimitiveMeshTest, ItsBoundingRadiusHoldsItTightly) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam().mesh, GetParam().detail);
    float farthest = 0;
    for (const MeshVertex& vertex : mesh.vertices) farthest = std::max(farthest, vertex.position.magnitude());
    float radius = BoundingRadius(GetParam().mesh);
    EXPECT_LE(farthest, radius + 1e-4f);
    // The lower limit catches a radius that is too generous: for radius 1 the farthest vertex must
    // lie beyond 0.98, and by the check above no farther than 1.0001.
    EXPECT_GT(farthest, radius * 0.98f);
}

TEST(PrimitiveMeshDetail, EachCoarserRoundMeshHasFewerVertices) {
    for (PrimitiveMesh mesh : {PrimitiveMesh::sphere, PrimitiveMesh::capsule, PrimitiveMesh::cylinder, PrimitiveMesh::cone}) {
        EXPECT_LT(GeneratePrimitiveMesh(mesh, MeshDetail::Coarse).vertices.size(),
                  GeneratePrimitiveMesh(mesh, MeshDetail::Full).vertices.size())
            << EnumName(mesh);
        EXPECT_LT(GeneratePrimitiveMesh(mesh, MeshDetail::Minimal).vertices.size(),
                  GeneratePrimitiveMesh(mesh, MeshDetail::Coarse).vertices.size())
            << EnumName(mesh);
    }
}

TEST(PrimitiveMeshWelding, KeepsEveryTriangleWithEachPositionOnceAndUnitNormals) {
    for (PrimitiveMesh kind : {PrimitiveMesh::cube, PrimitiveMesh::sphere, PrimitiveMesh::capsule, PrimitiveMesh::cylinder}) {
        MeshData mesh = GeneratePrimitiveMesh(kind, MeshDetail::Minimal);
        MeshData welded = WeldPositions(mesh);
        ASSERT_EQ(welded.indices.size(), mesh.indices.size()) << EnumName(kind);
        EXPECT_LE(welded.vertices.size(), mesh.vertices.size()) << EnumName(kind);
        for (size_t i = 0; i < mesh.indices.size(); ++i) {
            Vector3 original = mesh.vertices[mesh.indices[i]].position;
            Vector3 kept = welded.vertices[welded.indices[i]].position;
            EXPECT_LT((original - kept).magnitude(), 1e-4f) << EnumName(kind) << " corner " << i;
        }
        for (const MeshVertex& vertex : welded.vertices)
            EXPECT_NEAR(vertex.normal.magnitude(), 1.0f, 1e-4f) << EnumName(kind);
        for (size_t a = 0; a < welded.vertices.size(); ++a)
            for (size_t b = a + 1; b < welded.vertices.size(); ++b)
                EXPECT_GT((welded.vertices[a].position - welded.vertices[b].position).magnitude(), 1e-4f);
    }
    EXPECT_EQ(WeldPositions(GeneratePrimitiveMesh(PrimitiveMesh::cube)).vertices.size(), 8u);
}

// A stand-in covers on average (over every view) the area its mesh would,
// which for convex shapes goes with the surface; it spans the mesh's box in
// the same proportions (a lance's stand-in is as long and thin); its four
// triangles face outwards.
TEST(PrimitiveMeshStandIn, CoversWhatItsMeshCoversWithFourOutwardTriangles) {
    for (PrimitiveMesh kind : {PrimitiveMesh::cube, PrimitiveMesh::sphere, PrimitiveMesh::capsule,
                               PrimitiveMesh::cylinder, PrimitiveMesh::cone}) {
        MeshData full = GeneratePrimitiveMesh(kind);
        MeshData standIn = GenerateStandInMesh(kind);
        ASSERT_EQ(standIn.indices.size(), 12u) << EnumName(kind);
        ASSERT_EQ(standIn.vertices.size(), 4u) << EnumName(kind);
        EXPECT_NEAR(SurfaceArea(standIn), SurfaceArea(full), SurfaceArea(full) * 1e-3f) << EnumName(kind);
        Vector3 fullSize = full.bounds().size(), standInSize = standIn.bounds().size();
        for (int axis = 1; axis < 3; ++axis)
            EXPECT_NEAR(standInSize[axis] / standInSize[0], fullSize[axis] / fullSize[0], 1e-3f) << EnumName(kind);
        for (size_t i = 0; i < standIn.indices.size(); i += 3) {
            Vector3 a = standIn.vertices[standIn.indices[i]].position;
            Vector3 b = standIn.vertices[standIn.indices[i + 1]].position;
            Vector3 c = standIn.vertices[standIn.indices[i + 2]].position;
            Vector3 outwards = (a + b + c) / 3.0f - standIn.bounds().center;
            EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), outwards), 0) << EnumName(kind) << " triangle " << i / 3;
        }
        for (const MeshVertex& vertex : standIn.vertices) EXPECT_NEAR(vertex.normal.magnitude(), 1.0f, 1e-4f);
    }
    // The cube's own cube of a unit has six of area.
    EXPECT_NEAR(SurfaceArea(GeneratePrimitiveMesh(PrimitiveMesh::cube)), 6.0f, 1e-4f);
}

std::vector<MeshCase> EveryMeshAtEveryDetail() {
    std::vector<MeshCase> cases;
    for (MeshDetail detail : {MeshDetail::Full, MeshDetail::Coarse, MeshDetail::Minimal})
        for (PrimitiveMesh mesh : {PrimitiveMesh::cube, PrimitiveMesh::sphere, PrimitiveMesh::capsule,
                                   PrimitiveMesh::cylinder, PrimitiveMesh::cone, PrimitiveMesh::plane})
            cases.push_back({mesh, detail});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMesh, PrimitiveMeshTest, ::testing::ValuesIn(EveryMeshAtEveryDetail()),
                         [](const auto& info) {
                             return EnumName(info.param.mesh) + DetailName(info.param.detail);
                         });
