#include "viewer/SceneRenderer.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/rendering/QualitySettings.h"
#include "viewer/PrimitiveMeshes.h"
#include "viewer/SceneShaders.h"

namespace skirmish::viewer {
namespace {

constexpr int kInstanceAttribute = 2;  // four vec4 columns: 2, 3, 4, 5
// Parts that look smaller than these many pixels across are drawn with the
// coarse, the minimal or no mesh: below a pixel and a half a part changes a
// pixel or two at most, and a battle of thousands is mostly such parts.
constexpr float kCoarseBelowPixels = 32;
constexpr float kMinimalBelowPixels = 12;
constexpr float kHiddenBelowPixels = 2;
// In a battle of thousands (see kPartsAtFullDetail; this grows like the
// sizes above) a part smaller than this is drawn as a stand-in of four
// triangles: a few pixels of the part's colour, far away, where its corners
// cannot be told apart, and a third of the triangles the one thread that
// sets them up would otherwise spend on it.
constexpr float kStandInBelowPixels = 5;
// A part this thin across (a spear's shaft, a lance, a bow), however long,
// is drawn with the minimal mesh: a few pixels across show no sides and no
// highlight.
constexpr float kThinBelowPixels = 8;
// A part that looks smaller than this casts no shadow: its shadow would be a
// pixel or two, and the shadow pass sets up every caster's triangles
// again. Nor does a part narrower than this many texels of the shadow map.
constexpr float kShadowFromPixels = 4;
constexpr float kShadowFromTexels = 1.5f;
// Triangles are handed to the rasteriser threads in pieces of about this
// many: llvmpipe fills pixels only for triangles flushed to it, so in one
// piece its threads would wait while the calling thread sets up the whole
// frame, and the next frame would wait while they fill it. Each piece costs
// the calling thread a little (a new scene to bin into), so not too small.
constexpr size_t kTrianglesPerPiece = 50000;
// Up to this many parts a frame the sizes above hold; beyond it they grow
// with the square root of the count (to kMostDetailScale), so a battle of
// thousands, whose parts are mostly a few pixels across, costs its vertex
// work about as a few thousand parts would, on the one thread that does it.
// The smallest caster grows with the square of that: in such a crowd the
// shadow pass sets up more triangles than the picture itself would.
constexpr float kPartsAtFullDetail = 8000;
constexpr float kMostDetailScale = 2;

Vector3 Rgb(Color color) { return {color.r, color.g, color.b}; }

// Features of the lit program, compiled in or out.
enum LitFeature : unsigned { kLitShadows = 1, kLitVariation = 2, kLitSpecular = 4, kLitUnlit = 8, kLitFlat = 16 };
// Below this a highlight adds too little to pay for.
constexpr float kSpecularFromSmoothness = 0.08f;

// The planes of a view volume (clip = matrix × point), pointing inwards, unit normals.
struct ViewVolume {
    std::array<std::array<float, 4>, 6> planes;

    explicit ViewVolume(const Matrix4& m) {
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                auto& plane = planes[static_cast<size_t>(axis * 2 + side)];
                float sign = side == 0 ? 1.0f : -1.0f;
                // Clip space keeps points with -w <= x <= w, and likewise for y and z, so the
                // fourth row plus or minus an axis row is a plane that is positive inside. For the
                // identity matrix the first plane is x + 1 >= 0.
                for (int c = 0; c < 4; ++c) plane[static_cast<size_t>(c)] = m.at(3, c) + sign * m.at(axis, c);
                // The length covers the normal alone, but all four values are divided by it, which
                // turns the plane equation into a distance that Touches can compare with a radius.
                float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
                if (length > 0)
                    for (float& value : plane) value /= length;
            }
    }
    // Rejects a sphere that lies wholly behind one plane. With the plane x + 1 >= 0, a centre at x
    // -1.5 is 0.5 outside: radius 0.4 is rejected, 0.6 is kept. Near a corner a sphere outside the
    // volume may still pass, which costs a draw but never hides something visible.
    bool Touches(Vector3 centre, float radius) const {
        for (const auto& plane : planes)
            if (plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z + plane[3] < -radius) return false;
        return true;
    }
};

// The pose's largest scale along its axes, and the middle one: a rod or a
// limb is as thick as its middle scale, however long it is.
struct AxisScales {
    float largest, middle;
};

AxisScales ScalesOf(const Matrix4& model) {
    float squared[3];
    for (int column = 0; column < 3; ++column)
        squared[column] = Vector3{model.at(0, column), model.at(1, column), model.at(2, column)}.sqrMagnitude();
    float largest = std::max({squared[0], squared[1], squared[2]});
    float smallest = std::min({squared[0], squared[1], squared[2]});
    return {std::sqrt(largest), std::sqrt(squared[0] + squared[1] + squared[2] - largest - smallest)};
}

size_t PartCount(const FrameScene& frame) {
    size_t parts = 0;
    for (const DrawBatch& batch : frame.batches) parts += batch.instances.size();
    return parts;
}

bool IsTransparent(const DrawBatch& batch) { return batch.look.color.a < 0.999f; }

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto* meshes : {&fullMeshes_, &coarseMeshes_, &minimalMeshes_, &shadowMeshes_, &standInMeshes_})
        for (GpuMesh& mesh : *meshes) {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            glDeleteBuffers(1, &mesh.vertexBuffer);
            glDeleteBuffers(1, &mesh.indexBuffer);
        }
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteVertexArrays(1, &flatVertexArray_);
    glDeleteBuffers(1, &flatBuffer_);
    glDeleteVertexArrays(1, &emptyVertexArray_);
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteFramebuffers(1, &sceneFramebuffer_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
}

bool SceneRenderer::Init(std::string& error) {
    // The plainest and the ground's programs now, so a broken shader shows at once.
    for (unsigned features : {0u, kLitShadows | kLitVariation | kLitFlat}) {
        LitProgram(features);
        if (!litUsable_[features]) {
            error = buildError_;
            return false;
        }
    }
    if (!depth_.Build(shaders::kDepthVertex, shaders::kDepthFragment, error)) return false;
    if (!flat_.Build(shaders::kFlatVertex, shaders::kFlatFragment, error)) return false;
    if (!post_.Build(shaders::kPostVertex, shaders::kPostFragment, error)) return false;
    if (!sky_.Build(shaders::kSkyVertex, shaders::kSkyFragment, error)) return false;
    glGenBuffers(1, &instanceBuffer_);
    CreateMeshes();

    glGenVertexArrays(1, &flatVertexArray_);
    glGenBuffers(1, &flatBuffer_);
    glBindVertexArray(flatVertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, color)));
    glGenVertexArrays(1, &emptyVertexArray_);
    glBindVertexArray(0);
    if (GLenum status = glGetError(); status != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(status) + " while setting up the renderer";
        return false;
    }
    return true;
}

void SceneRenderer::CreateMeshes() {
    for (size_t kind = 0; kind < fullMeshes_.size(); ++kind) {
        auto primitive = static_cast<PrimitiveMesh>(kind);
        UploadMesh(GeneratePrimitiveMesh(primitive, MeshDetail::Full), fullMeshes_[kind]);
        UploadMesh(GeneratePrimitiveMesh(primitive, MeshDetail::Coarse), coarseMeshes_[kind]);
        // Welded: a few pixels across, smooth shading shows no difference,
        // and depth needs no normals at all — both draw the same few vertices.
        MeshData minimal = WeldPositions(GeneratePrimitiveMesh(primitive, MeshDetail::Minimal));
        UploadMesh(minimal, minimalMeshes_[kind]);
        UploadMesh(minimal, shadowMeshes_[kind]);
        UploadMesh(GenerateStandInMesh(primitive), standInMeshes_[kind]);
        standInRadii_[kind] = StandInRadius(primitive);
    }
    glBindVertexArray(0);
}

void SceneRenderer::UploadMesh(const MeshData& data, GpuMesh& mesh) {
    glGenVertexArrays(1, &mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glGenBuffers(1, &mesh.indexBuffer);
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
    for (int column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(kInstanceAttribute + column);
        glVertexAttribDivisor(kInstanceAttribute + column, 1);
    }
    PointInstancesAt(mesh, 0);
}

// Selects where a draw starts reading instances by moving the attribute offsets. It leaves the
// mesh's vertex array bound, which DrawInstances relies on for the draw that follows.
void SceneRenderer::PointInstancesAt(const GpuMesh& mesh, size_t firstInstance) const {
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (int column = 0; column < 4; ++column) {
        // A matrix takes 64 bytes and a column 16, so column 2 of instance 10 starts at 10 * 64 +
        // 32 = 672.
        size_t offset = firstInstance * sizeof(Matrix4) + static_cast<size_t>(column) * 4 * sizeof(float);
        glVertexAttribPointer(kInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
                              reinterpret_cast<void*>(offset));
    }
}

void SceneRenderer::EnsureShadowMap(int size) {
    // Called for each frame, so an unchanged size returns at once. A new size gives the existing
    // texture new storage and keeps its name.
    if (size == shadowSize_) return;
    if (!shadowTexture_) {
        glGenTextures(1, &shadowTexture_);
        glGenFramebuffers(1, &shadowFramebuffer_);
    }
    shadowSize_ = size;
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of comparing a reference depth with the stored one, not the
    // depth itself, and linear filtering then softens the edge between lit and shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, so drawing to and reading from colour are both switched off
    // for this framebuffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::EnsureSceneTarget(int width, int height) {
    if (width == sceneWidth_ && height == sceneHeight_) return;
    if (!sceneFramebuffer_) {
        glGenFramebuffers(1, &sceneFramebuffer_);
        glGenTextures(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    sceneWidth_ = width;
    sceneHeight_ = height;
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The target has the frame's own size, so the final pass reads one texel per pixel and needs
    // no filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::UploadInstances(const FrameScene& frame, const Matrix4& lightViewProjection, float shadowDistance,
                                    bool shadowsOn) {
    instanceData_.clear();
    batchRanges_.clear();
    instancesDrawn_ = 0;
    const ViewSetup& view = frame.view;
    ViewVolume eyeVolume(view.viewProjection), lightVolume(lightViewProjection);
    bool orthographic = view.projection.at(3, 3) == 1;
    Vector3 eyeForward = view.eyeRotation * Vector3::forward();
    // Diameter in pixels = radius × this (÷ depth for a perspective view).
    float pixelsPerRadius = view.projection.at(1, 1) * static_cast<float>(frame.height);
    size_t parts = PartCount(frame);
    float detailScale = std::clamp(std::sqrt(static_cast<float>(parts) / kPartsAtFullDetail), 1.0f, kMostDetailScale);
    float coarseBelow = kCoarseBelowPixels * detailScale, minimalBelow = kMinimalBelowPixels * detailScale;
    float hiddenBelow = kHiddenBelowPixels * std::sqrt(detailScale);
    float standInBelow = detailScale > 1 ? kStandInBelowPixels * detailScale : 0;
    float thinBelow = kThinBelowPixels * detailScale;
    float shadowFrom = kShadowFromPixels * detailScale * detailScale;
    float smallestCasterRadius = 0.5f * kShadowFromTexels * shadowDistance /
                                 static_cast<float>(std::max(shadowSize_, 1));
    std::vector<Matrix4>& coarse = coarseScratch_;
    std::vector<Matrix4>& minimal = minimalScratch_;
    std::vector<Matrix4>& shadow = shadowScratch_;
    std::vector<Matrix4>& standIn = standInScratch_;
    for (const DrawBatch& batch : frame.batches) {
        BatchRanges ranges;
        coarse.clear();
        minimal.clear();
        shadow.clear();
        standIn.clear();
        float meshRadius = BoundingRadius(batch.mesh);
        float standInRadius = standInRadii_[static_cast<size_t>(batch.mesh)];
        ranges.full.first = instanceData_.size();
        for (const Matrix4& model : batch.instances) {
            Vector3 centre{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
            AxisScales scales = ScalesOf(model);
            float radius = meshRadius * scales.largest;
            float depth = std::max(Vector3::Dot(centre - view.eyePosition, eyeForward), 1e-3f);
            float pixels = radius * pixelsPerRadius / (orthographic ? 1.0f : depth);
            // The roundness of a long thin part is seen across it, not along
            // it: a lance a hundred pixels long and three thick needs no more
            // sides than one three pixels long.
            float acrossPixels = pixels * (scales.middle / std::max(scales.largest, 1e-6f));
            if (shadowsOn && batch.castShadows && pixels >= shadowFrom && radius >= smallestCasterRadius &&
                lightVolume.Touches(centre, radius))
                shadow.push_back(model);
            if (pixels < hiddenBelow) continue;
            if (pixels < standInBelow) {
                if (eyeVolume.Touches(centre, standInRadius * scales.largest)) standIn.push_back(model);
                continue;
            }
            if (!eyeVolume.Touches(centre, radius)) continue;
            if (pixels < minimalBelow || acrossPixels < thinBelow) minimal.push_back(model);
            else if (pixels < coarseBelow) coarse.push_back(model);
            else instanceData_.push_back(model);
        }
        ranges.full.count = instanceData_.size() - ranges.full.first;
        ranges.coarse = {instanceData_.size(), coarse.size()};
        instanceData_.insert(instanceData_.end(), coarse.begin(), coarse.end());
        ranges.minimal = {instanceData_.size(), minimal.size()};
        instanceData_.insert(instanceData_.end(), minimal.begin(), minimal.end());
        ranges.standIn = {instanceData_.size(), standIn.size()};
        instanceData_.insert(instanceData_.end(), standIn.begin(), standIn.end());
        ranges.shadow = {instanceData_.size(), shadow.size()};
        instanceData_.insert(instanceData_.end(), shadow.begin(), shadow.end());
        instancesDrawn_ += ranges.full.count + ranges.coarse.count + ranges.minimal.count + ranges.standIn.count;
        batchRanges_.push_back(ranges);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // A fresh store each frame lets the driver keep drawing from the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(Matrix4)),
                 instanceData_.data(), GL_STREAM_DRAW);
}

void SceneRenderer::DrawInstances(const GpuMesh& mesh, InstanceRange range) {
    if (range.count == 0) return;
    PointInstancesAt(mesh, range.first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(range.count));
    size_t triangles = static_cast<size_t>(mesh.indexCount / 3) * range.count;
    trianglesDrawn_ += triangles;
    ++drawCalls_;
    trianglesInPiece_ += triangles;
    if (trianglesInPiece_ >= kTrianglesPerPiece) {
        glFlush();
        trianglesInPiece_ = 0;
    }
}

Matrix4 SceneRenderer::LightViewProjection(const FrameScene& frame, float shadowDistance) const {
    // The shadowed region is a square around where the eye looks at the ground,
    // so the map's resolution is spent on what is seen up close.
    const ViewSetup& view = frame.view;
    Vector3 forward = view.eyeRotation * Vector3::forward();
    float halfRange = shadowDistance * 0.5f;
    // Follows the view ray down to height 0: from height 20 with forward.y -0.5 that is 40 units.
    // A view that is nearly level or looks up would meet the ground very far off or not at all, so
    // it uses half the range.
    float toGround = forward.y < -0.05f ? -view.eyePosition.y / forward.y : halfRange;
    // The cap keeps the square near the eye: with a shadow distance of 60 the focus is at most 45
    // units ahead.
    Vector3 focus = view.eyePosition + forward * std::min(toGround, halfRange * 1.5f);
    Vector3 direction = frame.light.direction;
    // A light shining almost straight down is nearly parallel to the usual up vector, which would
    // leave its rotation undefined, so another axis is used.
    Vector3 up = std::fabs(direction.y) > 0.99f ? Vector3::forward() : Vector3::up();
    float depthRange = halfRange * 2 + 100;
    // Setting the light back by half the depth range puts the focus in the middle of it. A shadow
    // distance of 60 gives a range of 160, with 80 on either side for casters and receivers.
    Vector3 lightEye = focus - direction * (depthRange * 0.5f);
    Matrix4 lightView = Matrix4::View(lightEye, Quaternion::LookRotation(direction, up));
    Matrix4 lightProjection = Matrix4::Orthographic(-halfRange, halfRange, -halfRange, halfRange, 0.1f, depthRange);
    return lightProjection * lightView;
}

void SceneRenderer::DrawShadowPass(const FrameScene& frame, const Matrix4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    depth_.Use();
    depth_.Set("uLightViewProjection", lightViewProjection);
    // Shadows are soft and small on screen: the minimal meshes cast them.
    for (size_t i = 0; i < frame.batches.size(); ++i)
        if (!IsTransparent(frame.batches[i]))
            DrawInstances(shadowMeshes_[static_cast<size_t>(frame.batches[i].mesh)], batchRanges_[i].shadow);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

ShaderProgram& SceneRenderer::LitProgram(unsigned features) {
    ShaderProgram& program = litPrograms_[features];
    if (litBuilt_[features]) return program;
    litBuilt_[features] = true;
    std::string defines = std::string("#version 330 core\n") +
                          "#define SHADOWS " + ((features & kLitShadows) ? "1" : "0") + "\n" +
                          "#define VARIATION " + ((features & kLitVariation) ? "1" : "0") + "\n" +
                          "#define SPECULAR " + ((features & kLitSpecular) ? "1" : "0") + "\n" +
                          "#define UNLIT " + ((features & kLitUnlit) ? "1" : "0") + "\n" +
                          "#define FLAT_LIGHT " + ((features & kLitFlat) ? "1" : "0") + "\n";
    std::string vertex = defines + shaders::kLitVertex;
    std::string fragment = defines + shaders::kLitFragment;
    litUsable_[features] = program.Build(vertex.c_str(), fragment.c_str(), buildError_);
    if (!litUsable_[features]) Log::Error("the viewer's lit shader (features {}) does not build: {}", features, buildError_);
    return program;
}

ShaderProgram& SceneRenderer::UseLit(unsigned features, const FrameScene& frame, const Matrix4& lightViewProjection) {
    ShaderProgram& lit = LitProgram(features);
    lit.Use();
    if (litFrameSet_[features] == frameNumber_) return lit;
    litFrameSet_[features] = frameNumber_;
    lit.Set("uViewProjection", frame.view.viewProjection);
    lit.Set("uLightViewProjection", lightViewProjection);
    const LightSetup& light = frame.light;
    lit.Set("uLightDirection", light.direction);
    lit.Set("uLightColor", Rgb(light.color) * light.intensity);
    lit.Set("uAmbientSky", Rgb(light.ambientSky));
    lit.Set("uAmbientGround", Rgb(light.ambientGround));
    lit.Set("uEyePosition", frame.view.eyePosition);
    lit.Set("uShadowMap", 0);
    const EnvironmentSetup& environment = frame.environment;
    lit.Set("uFogOn", environment.fog ? 1 : 0);
    lit.Set("uFogColor", Rgb(environment.fogColor));
    lit.Set("uFogRange", Vector2{environment.fogStart, environment.fogEnd});
    return lit;
}

void SceneRenderer::DrawMeshes(const FrameScene& frame, const Matrix4& lightViewProjection, bool shadowsOn,
                               bool transparent) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    auto drawBatch = [&](size_t i) {
        const DrawBatch& batch = frame.batches[i];
        const BatchRanges& ranges = batchRanges_[i];
        if (ranges.full.count + ranges.coarse.count + ranges.minimal.count + ranges.standIn.count == 0) return;
        const Material& material = batch.look;
        bool flat = batch.mesh == PrimitiveMesh::plane;
        unsigned features = material.unlit ? kLitUnlit
                                           : (shadowsOn && batch.receiveShadows ? kLitShadows : 0u) |
                                                 (material.variationAmount > 0 ? kLitVariation : 0u) |
                                                 (material.smoothness > kSpecularFromSmoothness && !flat ? kLitSpecular : 0u) |
                                                 (flat ? kLitFlat : 0u);
        auto useProgram = [&](unsigned programFeatures) {
            ShaderProgram& lit = UseLit(programFeatures, frame, lightViewProjection);
            lit.Set("uColor", material.color);
            lit.Set("uEmission", Rgb(material.emission));
            lit.Set("uSmoothness", material.smoothness);
            lit.Set("uMetallic", material.metallic);
            lit.Set("uVariationColor", Rgb(material.variationColor));
            lit.Set("uVariationAmount", material.variationAmount);
            lit.Set("uVariationScale", std::max(material.variationScale, 0.01f));
        };
        useProgram(features);
        DrawInstances(fullMeshes_[static_cast<size_t>(batch.mesh)], ranges.full);
        DrawInstances(coarseMeshes_[static_cast<size_t>(batch.mesh)], ranges.coarse);
        // A highlight on a part a few pixels across is a pixel at most.
        if (ranges.minimal.count + ranges.standIn.count > 0 && (features & kLitSpecular))
            useProgram(features & ~kLitSpecular);
        DrawInstances(minimalMeshes_[static_cast<size_t>(batch.mesh)], ranges.minimal);
        DrawInstances(standInMeshes_[static_cast<size_t>(batch.mesh)], ranges.standIn);
    };
    // Planes (the ground) go last: by then the units standing on them fill the
    // depth buffer, so the pixels they hide are never shaded twice.
    for (bool planes : {false, true})
        for (size_t i = 0; i < frame.batches.size(); ++i) {
            const DrawBatch& batch = frame.batches[i];
            if (IsTransparent(batch) == transparent && (batch.mesh == PrimitiveMesh::plane) == planes) drawBatch(i);
        }
}

int SceneRenderer::FirstSkyRow(const FrameScene& frame) {
    // The sky shader blends from the fog colour from this height of the
    // (unit) view ray up; the corners of a row bound every ray in it.
    constexpr float kHazeStartsAt = -0.02f, kMargin = 0.01f;
    const ViewSetup& view = frame.view;
    Vector3 forward = view.eyeRotation * Vector3::forward();
    Vector3 right = view.eyeRotation * Vector3::right() * (1.0f / view.projection.at(0, 0));
    Vector3 up = view.eyeRotation * Vector3::up() * (1.0f / view.projection.at(1, 1));
    constexpr int kSteps = 64;
    for (int step = 0; step <= kSteps; ++step) {
        float ndcY = -1 + 2 * static_cast<float>(step) / kSteps;
        for (float ndcX : {-1.0f, 0.0f, 1.0f}) {
            Vector3 ray = (forward + right * ndcX + up * ndcY).normalized();
            if (ray.y >= kHazeStartsAt - kMargin)
                return std::max(0, static_cast<int>(static_cast<float>(frame.height) * (step - 1) / kSteps));
        }
    }
    return frame.height;
}

void SceneRenderer::DrawSky(const FrameScene& frame) {
    const EnvironmentSetup& environment = frame.environment;
    if (!environment.sky) return;
    const ViewSetup& view = frame.view;
    sky_.Use();
    sky_.Set("uEyeForward", view.eyeRotation * Vector3::forward());
    sky_.Set("uEyeRight", view.eyeRotation * Vector3::right() * (1.0f / view.projection.at(0, 0)));
    sky_.Set("uEyeUp", view.eyeRotation * Vector3::up() * (1.0f / view.projection.at(1, 1)));
    sky_.Set("uZenith", Rgb(environment.zenith));
    sky_.Set("uHorizon", Rgb(environment.horizon));
    sky_.Set("uBelowHorizon", Rgb(environment.fogColor));
    sky_.Set("uSharpness", environment.gradientSharpness);
    sky_.Set("uSunDirection", frame.light.direction * -1.0f);
    sky_.Set("uSunColor", Rgb(frame.light.color) * std::min(frame.light.intensity, 1.0f));
    sky_.Set("uSunCosRadius", environment.sunCosRadius);
    sky_.Set("uSunGlow", environment.sunGlow);
    // At the far plane behind everything drawn so far: only uncovered pixels
    // are shaded. Below the horizon's haze the sky is the fog colour the
    // frame was cleared to, so only the rows above it are touched at all: a
    // camera looking down at the field skips nearly the whole screen.
    int firstRow = FirstSkyRow(frame);
    if (firstRow >= frame.height) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, firstRow, frame.width, frame.height - firstRow);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::DrawLinesAndParticles(const FrameScene& frame) {
    flatVertices_.clear();
    const ViewSetup& view = frame.view;
    Vector3 eyeRight = view.eyeRotation * Vector3::right();
    Vector3 eyeUp = view.eyeRotation * Vector3::up();
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color) {
        // Two triangles share the diagonal from a to c, giving six vertices a quad, as there is no
        // index buffer here.
        flatVertices_.insert(flatVertices_.end(), {{a, color}, {b, color}, {c, color}, {a, color}, {c, color}, {d, color}});
    };
    for (const LineStrip& line : frame.lines) {
        // Written as i + 1 < size so that an empty strip or a single point draws nothing, without
        // an unsigned subtraction wrapping round.
        for (size_t i = 0; i + 1 < line.points.size(); ++i) {
            Vector3 from = line.points[i], to = line.points[i + 1];
            // Widen across the segment as seen from the eye, so the beam never shows its edge.
            Vector3 side = Vector3::Cross(to - from, view.eyePosition - from).normalized() * (line.width * 0.5f);
            // The cross product vanishes when two points coincide or the segment points straight
            // at the eye; the eye's up axis then gives it a width.
            if (side.sqrMagnitude() == 0) side = eyeUp * (line.width * 0.5f);
            quad(from - side, to - side, to + side, from + side, line.color);
        }
    }
    for (const Billboard& particle : frame.particles) {
        Vector3 r = eyeRight * (particle.size * 0.5f), u = eyeUp * (particle.size * 0.5f);
        Vector3 p = particle.position;
        quad(p - r - u, p + r - u, p + r + u, p - r + u, particle.color);
    }
    if (flatVertices_.empty()) return;
    glBindVertexArray(flatVertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_.size() * sizeof(FlatVertex)),
                 flatVertices_.data(), GL_STREAM_DRAW);
    flat_.Use();
    flat_.Set("uViewProjection", view.viewProjection);
    // A strip's winding depends on which way it runs across the screen, so culling would drop some
    // of the quads.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so solid objects hide lines and particles, but these do not block one
    // another.
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flatVertices_.size()));
    ++drawCalls_;
    // Has to be restored because glClear obeys the depth mask: left off, the next frame could not
    // clear its depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::DrawToOutput(const FrameScene& frame, GLuint outputFramebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    post_.Use();
    post_.Set("uScene", 0);
    post_.Set("uGrading", frame.view.colorGrading ? 1 : 0);
    post_.Set("uSaturation", frame.view.saturation);
    post_.Set("uContrast", frame.view.contrast);
    post_.Set("uTint", Vector3{frame.view.tint.r, frame.view.tint.g, frame.view.tint.b});
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glBindVertexArray(emptyVertexArray_);
    // One triangle from three vertices with no attributes; the shader has nothing but the vertex
    // index to place them by.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glBindVertexArray(0);
}

void SceneRenderer::Draw(const FrameScene& frame, GLuint outputFramebuffer) {
    ++frameNumber_;
    drawCalls_ = 0;
    trianglesDrawn_ = 0;
    trianglesInPiece_ = 0;
    const QualityLevel& quality = QualitySettings::current();
    bool shadowsOn = frame.light.shadows;
    int shadowSize = std::clamp(quality.shadowResolution, 256, 4096);
    // A software rasteriser fills pixels on its own threads once a picture's
    // triangles are all sent, and a pass that reads the shadow map waits
    // until the map is filled. So the map is drawn after the scene, for the
    // frames that follow (read through the light's projection it was drawn
    // with): its triangles are sent while the scene's pixels are being
    // filled, and no pass waits for it. It is redrawn every other frame — a
    // shadow a thirtieth of a second old is not seen — or every third in a
    // battle of thousands, whose units are mostly far and whose casters cost
    // the shadow pass more triangles than a whole small battle; and first,
    // for this frame, only when there is no usable map (the first frame, a
    // new size).
    bool mapUsable = shadowMapValid_ && shadowSize == shadowSize_;
    bool drawMapFirst = shadowsOn && !mapUsable;
    int shadowEvery = static_cast<float>(PartCount(frame)) > kPartsAtFullDetail ? 3 : 2;
    bool drawMapAfter = shadowsOn && mapUsable && frameNumber_ % shadowEvery == 0;
    EnsureShadowMap(shadowSize);
    Matrix4 freshLightViewProjection = LightViewProjection(frame, quality.shadowDistance);
    if (drawMapFirst) shadowMapViewProjection_ = freshLightViewProjection;
    UploadInstances(frame, freshLightViewProjection, quality.shadowDistance, drawMapFirst || drawMapAfter);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise in a right-handed frame; the engine's
    // left-handed world mirrors them on screen.
    glFrontFace(GL_CW);
    if (drawMapFirst) DrawShadowPass(frame, freshLightViewProjection);
    shadowMapValid_ = shadowsOn;

    // Only grading needs the image in a texture first; otherwise the scene
    // goes straight to the output and saves a full-screen pass.
    bool graded = frame.view.colorGrading;
    if (graded) EnsureSceneTarget(frame.width, frame.height);
    glBindFramebuffer(GL_FRAMEBUFFER, graded ? sceneFramebuffer_ : outputFramebuffer);
    glViewport(0, 0, frame.width, frame.height);
    // With a sky, what no mesh covers below the horizon is the fog's colour.
    const Color& background = frame.environment.sky ? frame.environment.fogColor : frame.view.background;
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(frame, shadowMapViewProjection_, shadowsOn, false);
    DrawSky(frame);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawMeshes(frame, shadowMapViewProjection_, shadowsOn, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawLinesAndParticles(frame);
    if (graded) {
        glFrontFace(GL_CCW);
        DrawToOutput(frame, outputFramebuffer);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    }
    if (drawMapAfter) {
        DrawShadowPass(frame, freshLightViewProjection);
        shadowMapViewProjection_ = freshLightViewProjection;
    }
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Callers draw the interface over the picture next.
    glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
    glViewport(0, 0, frame.width, frame.height);
}

}  // namespace skirmish::viewer
