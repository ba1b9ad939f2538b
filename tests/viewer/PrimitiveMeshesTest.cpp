// The generated primitive meshes: the size renderers report, unit normals,
// and every triangle wound to face outwards (the renderer culls back faces,
// so a mis-wound triangle would vanish from the picture).

#include <gtest/gtest.h>

#include "platform/rendering/MeshRenderer.h"
#include "viewer/PrimitiveMeshes.h"

using namespace skirmish;
using namespace skirmish::viewer;

class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveMesh> {};

TEST_P(PrimitiveMeshTest, SpansTheBoundsItsRendererReports) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam());
    MeshRenderer renderer;
    renderer.mesh = GetParam();
    Bounds expected = renderer.localBounds();
    Bounds actual = mesh.bounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual.center[axis], expected.center[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(actual.extents[axis], expected.extents[axis], 1e-4f) << "axis " << axis;
    }
}

TEST_P(PrimitiveMeshTest, TrianglesAreWholeAndFaceOutwards) {
    MeshData mesh = GeneratePrimitiveMesh(GetParam());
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
        Vector3 outwards = GetParam() == PrimitiveMesh::plane ? Vector3::up() : (a + b + c) / 3.0f;
        if (Vector3::Dot(faceNormal, outwards) <= 0) ++inwards;
    }
    EXPECT_EQ(inwards, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMesh, PrimitiveMeshTest,
                         ::testing::Values(PrimitiveMesh::cube, PrimitiveMesh::sphere, PrimitiveMesh::capsule,
                                           PrimitiveMesh::cylinder, PrimitiveMesh::cone, PrimitiveMesh::plane),
                         [](const auto& info) { return EnumName(info.param); });
