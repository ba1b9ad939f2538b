#include "viewer/PrimitiveMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace skirmish::viewer {
namespace {

// Round meshes are cheap enough for thousands of units under a software rasteriser.
struct Tessellation {
    int roundSegments;
    int hemisphereRings;  // of a capsule's ends
    int sphereBands;      // pole to pole
};
constexpr Tessellation kFull{12, 3, 8};
constexpr Tessellation kCoarse{8, 2, 6};
// A few pixels across a sphere is an octahedron with round normals.
constexpr Tessellation kMinimal{4, 1, 2};

// One point of a profile turned about the y axis: distance from the axis,
// height, and the normal's (outward, up) components.
struct ProfilePoint {
    float radius;
    float y;
    float normalOut;
    float normalUp;
};

class MeshBuilder {
public:
    uint32_t Add(Vector3 position, Vector3 normal) {
        mesh_.vertices.push_back({position, normal.normalized()});
        return static_cast<uint32_t>(mesh_.vertices.size() - 1);
    }
    // Adds the triangle wound so that it faces along its vertices' normals;
    // degenerate triangles (at the poles of a lathe) are dropped.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& v = mesh_.vertices;
        Vector3 faceNormal = Vector3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (faceNormal.sqrMagnitude() < 1e-12f) return;
        Vector3 outward = v[a].normal + v[b].normal + v[c].normal;
        if (Vector3::Dot(faceNormal, outward) < 0) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Vertices that repeat one another (the seam of a lathe, every ring
    // point at a pole) are kept once: a software rasteriser shades each
    // vertex an index names, for every instance.
    MeshData Take() {
        MeshData shared;
        auto key = [](float v) { return std::lround(v * 1e5f); };
        std::map<std::array<long, 6>, uint32_t> indexOf;
        std::vector<uint32_t> remap;
        remap.reserve(mesh_.vertices.size());
        for (const MeshVertex& vertex : mesh_.vertices) {
            const Vector3 &p = vertex.position, &n = vertex.normal;
            std::array<long, 6> at{key(p.x), key(p.y), key(p.z), key(n.x), key(n.y), key(n.z)};
            auto [it, added] = indexOf.try_emplace(at, static_cast<uint32_t>(shared.vertices.size()));
            if (added) shared.vertices.push_back(vertex);
            remap.push_back(it->second);
        }
        shared.indices.reserve(mesh_.indices.size());
        for (uint32_t index : mesh_.indices) shared.indices.push_back(remap[index]);
        return shared;
    }

private:
    MeshData mesh_;
};

void AddBox(MeshBuilder& builder, Vector3 halfSize) {
    const Vector3 normals[6] = {Vector3::right(), Vector3::left(), Vector3::up(),
                                Vector3::down(), Vector3::forward(), Vector3::back()};
    for (Vector3 n : normals) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::right() : Vector3::up();
        Vector3 w = Vector3::Cross(n, u);
        Vector3 centre = Vector3::Scale(n, halfSize);
        Vector3 su = Vector3::Scale(u, halfSize), sw = Vector3::Scale(w, halfSize);
        // Faces share no vertices: each brings four of its own with one flat normal, 24 in all,
        // which keeps the edges hard.
        uint32_t a = builder.Add(centre - su - sw, n), b = builder.Add(centre + su - sw, n);
        uint32_t c = builder.Add(centre + su + sw, n), d = builder.Add(centre - su + sw, n);
        builder.Quad(a, b, c, d);
    }
}

void AddLathe(MeshBuilder& builder, const std::vector<ProfilePoint>& profile, int segments) {
    std::vector<uint32_t> previousRing;
    for (const ProfilePoint& point : profile) {
        std::vector<uint32_t> ring;
        // The last vertex repeats the first one's position, so a ring of 8 segments has 9 vertices
        // and the joining loop can use s + 1 without wrapping round.
        for (int s = 0; s <= segments; ++s) {
            float angle = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::cos(angle), cz = std::sin(angle);
            ring.push_back(builder.Add({cx * point.radius, point.y, cz * point.radius},
                                       {cx * point.normalOut, point.normalUp, cz * point.normalOut}));
        }
        // Where a ring shrinks to a point at a pole, one triangle of each quad has no area and the
        // builder drops it, leaving a fan.
        if (!previousRing.empty())
            for (int s = 0; s < segments; ++s)
                builder.Quad(previousRing[s], previousRing[s + 1], ring[s + 1], ring[s]);
        previousRing = std::move(ring);
    }
}

// A fan from one rim point: two triangles fewer than a fan from the centre,
// and no centre vertex; the disc is flat, so it shades the same.
void AddDisc(MeshBuilder& builder, float radius, float y, float facing, int segments) {
    Vector3 normal{0, facing, 0};
    std::vector<uint32_t> rim;
    for (int s = 0; s < segments; ++s) {
        float angle = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        rim.push_back(builder.Add({std::cos(angle) * radius, y, std::sin(angle) * radius}, normal));
    }
    for (int s = 1; s + 1 < segments; ++s) builder.Triangle(rim[0], rim[s], rim[s + 1]);
}

// A half circle of `radius` around height `centreY`, from `fromDegrees` to
// `toDegrees` of latitude (-90 the bottom pole, 90 the top).
void AppendArc(std::vector<ProfilePoint>& profile, float radius, float centreY, float fromDegrees, float toDegrees,
               int rings) {
    // Both ends are included, so `rings` bands add rings + 1 points: -90 to 90 in 8 bands steps by
    // 22.5 degrees.
    for (int i = 0; i <= rings; ++i) {
        float latitude = Mathf::Deg2Rad * (fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) / rings);
        float out = std::cos(latitude), up = std::sin(latitude);
        profile.push_back({radius * out, centreY + radius * up, out, up});
    }
}

}  // namespace

// An empty mesh gives default bounds; otherwise the result is the centre and the half-size of the
// enclosing box.
Bounds MeshData::bounds() const {
    if (vertices.empty()) return {};
    Vector3 lo = vertices.front().position, hi = lo;
    for (const MeshVertex& v : vertices) {
        lo = Vector3::Min(lo, v.position);
        hi = Vector3::Max(hi, v.position);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

MeshData WeldPositions(const MeshData& mesh) {
    MeshData welded;
    // Positions a hundred-thousandth apart are one: the seam and poles of a
    // lathe come out of sine and cosine a rounding error apart.
    auto key = [](float v) { return std::lround(v * 1e5f); };
    std::map<std::tuple<long, long, long>, uint32_t> indexOf;
    std::vector<uint32_t> remap;
    remap.reserve(mesh.vertices.size());
    for (const MeshVertex& vertex : mesh.vertices) {
        const Vector3& p = vertex.position;
        auto [it, added] = indexOf.try_emplace({key(p.x), key(p.y), key(p.z)}, static_cast<uint32_t>(welded.vertices.size()));
        if (added) welded.vertices.push_back({p, Vector3::zero()});
        welded.vertices[it->second].normal += vertex.normal;
        remap.push_back(it->second);
    }
    for (MeshVertex& vertex : welded.vertices)
        if (vertex.normal.sqrMagnitude() > 1e-12f) vertex.normal = vertex.normal.normalized();
    welded.indices.reserve(mesh.indices.size());
    for (uint32_t index : mesh.indices) welded.indices.push_back(remap[index]);
    return welded;
}

float BoundingRadius(PrimitiveMesh mesh) {
    // The values are rounded up so that the sphere never falls short of the mesh: the plane's
    // corner lies at 5 * sqrt(2), about 7.07107, and is given as 7.0711. Culling in the scene
    // renderer depends on this.
    switch (mesh) {
        case PrimitiveMesh::cube: return 0.8661f;      // half the cube's diagonal
        case PrimitiveMesh::sphere: return 0.5f;
        case PrimitiveMesh::capsule: return 1.0f;
        case PrimitiveMesh::cylinder: return 1.1181f;  // a rim corner
        case PrimitiveMesh::cone: return 0.7072f;
        case PrimitiveMesh::plane: return 7.0711f;
    }
    return 1;
}

float SurfaceArea(const MeshData& mesh) {
    float area = 0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Vector3 a = mesh.vertices[mesh.indices[i]].position;
        Vector3 b = mesh.vertices[mesh.indices[i + 1]].position;
        Vector3 c = mesh.vertices[mesh.indices[i + 2]].position;
        area += 0.5f * Vector3::Cross(b - a, c - a).magnitude();
    }
    return area;
}

MeshData GenerateStandInMesh(PrimitiveMesh mesh) {
    MeshData full = GeneratePrimitiveMesh(mesh);
    if (mesh == PrimitiveMesh::plane) return full;
    Bounds box = full.bounds();
    auto tetrahedron = [&](float grow) {
        MeshBuilder builder;
        uint32_t corners[4];
        // Every other corner of the box: no two share an edge of it.
        const float signs[4][3] = {{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}};
        for (int i = 0; i < 4; ++i) {
            Vector3 corner = box.center + Vector3{signs[i][0] * box.extents.x, signs[i][1] * box.extents.y,
                                                  signs[i][2] * box.extents.z} * grow;
            corners[i] = builder.Add(corner, corner - box.center);
        }
        builder.Triangle(corners[0], corners[1], corners[2]);
        builder.Triangle(corners[0], corners[1], corners[3]);
        builder.Triangle(corners[0], corners[2], corners[3]);
        builder.Triangle(corners[1], corners[2], corners[3]);
        return builder.Take();
    };
    // Area grows with the square of the size.
    float grow = std::sqrt(SurfaceArea(full) / SurfaceArea(tetrahedron(1)));
    return tetrahedron(grow);
}

float StandInRadius(PrimitiveMesh mesh) {
    float farthest = 0;
    for (const MeshVertex& vertex : GenerateStandInMesh(mesh).vertices)
        farthest = std::max(farthest, vertex.position.magnitude());
    return farthest;
}

MeshData GeneratePrimitiveMesh(PrimitiveMesh mesh, MeshDetail detail) {
    MeshBuilder builder;
    constexpr float radius = 0.5f;
    const Tessellation& t = detail == MeshDetail::Full ? kFull : detail == MeshDetail::Coarse ? kCoarse : kMinimal;
    const int segments = t.roundSegments;
    switch (mesh) {
        case PrimitiveMesh::cube:
            AddBox(builder, {0.5f, 0.5f, 0.5f});
            break;
        case PrimitiveMesh::sphere: {
            std::vector<ProfilePoint> profile;
            AppendArc(profile, radius, 0, -90, 90, t.sphereBands);
            AddLathe(builder, profile, segments);
            break;
        }
        case PrimitiveMesh::capsule: {
            if (detail == MeshDetail::Minimal) {
                // A few pixels long, round ends are a pixel of difference: a
                // square prism with flat ends (twelve triangles, not sixteen)
                // whose corners touch the bounding sphere, so its side shows
                // about the capsule's area and culling by that sphere holds.
                float end = std::sqrt(1 - radius * radius);
                AddLathe(builder, {{radius, -end, 1, 0}, {radius, end, 1, 0}}, segments);
                AddDisc(builder, radius, -end, -1, segments);
                AddDisc(builder, radius, end, 1, segments);
                break;
            }
            std::vector<ProfilePoint> profile;
            AppendArc(profile, radius, -0.5f, -90, 0, t.hemisphereRings);
            AppendArc(profile, radius, 0.5f, 0, 90, t.hemisphereRings);
            AddLathe(builder, profile, segments);
            break;
        }
        case PrimitiveMesh::cylinder:
            AddLathe(builder, {{radius, -1, 1, 0}, {radius, 1, 1, 0}}, segments);
            AddDisc(builder, radius, -1, -1, segments);
            AddDisc(builder, radius, 1, 1, segments);
            break;
        case PrimitiveMesh::cone: {
            // The slanted side's normal leans up by the cone's half-angle.
            Vector3 slant = Vector3{1, radius, 0}.normalized();
            AddLathe(builder, {{radius, -0.5f, slant.x, slant.y}, {0, 0.5f, slant.x, slant.y}}, segments);
            AddDisc(builder, radius, -0.5f, -1, segments);
            break;
        }
        case PrimitiveMesh::plane: {
            Vector3 up = Vector3::up();
            uint32_t a = builder.Add({-5, 0, -5}, up), b = builder.Add({5, 0, -5}, up);
            uint32_t c = builder.Add({5, 0, 5}, up), d = builder.Add({-5, 0, 5}, up);
            builder.Quad(a, b, c, d);
            break;
        }
    }
    return builder.Take();
}

}  // namespace skirmish::viewer
