#pragma once
// Draws a FrameScene with OpenGL 3.3: a shadow map from the directional
// light, the meshes instanced (one draw per batch) under the distance fog,
// the sky with its sun behind them, lines and particles as camera-facing quads, onto the output framebuffer (which needs a depth
// buffer), through the camera's colour grading when it has one. Needs a
// current GL context.

#include <epoxy/gl.h>

#include <array>
#include <string>
#include <vector>

#include "viewer/FrameScene.h"
#include "viewer/PrimitiveMeshes.h"
#include "viewer/ShaderProgram.h"

namespace skirmish::viewer {

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False with `error` set when the shaders or buffers cannot be made.
    bool Init(std::string& error);
    // Draws `frame` into `outputFramebuffer` (0: the window), frame.width x frame.height pixels.
    void Draw(const FrameScene& frame, GLuint outputFramebuffer);

    int drawCallsLastFrame() const { return drawCalls_; }
    // Instances drawn in the last frame's main pass (after culling).
    size_t instancesDrawnLastFrame() const { return instancesDrawn_; }
    // Triangles sent in the last frame, shadow pass included.
    size_t trianglesDrawnLastFrame() const { return trianglesDrawn_; }

private:
    struct GpuMesh {
        GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
        GLsizei indexCount = 0;
    };
    struct FlatVertex {
        Vector3 position;
        Color color;
    };
    // Where each batch's instances of each pass lie in the instance buffer.
    struct InstanceRange {
        size_t first = 0, count = 0;
    };
    struct BatchRanges {
        InstanceRange full, coarse, minimal, standIn, shadow;
    };

    void CreateMeshes();
    void UploadMesh(const MeshData& data, GpuMesh& mesh);
    void EnsureShadowMap(int size);
    void EnsureSceneTarget(int width, int height);
    // Sorts every batch's instances by how large the eye sees them (full,
    // coarse or minimal mesh, in a crowd a stand-in; below a couple of
    // pixels not at all) and into
    // those that cast a shadow inside the shadow map, and uploads them all at
    // once; what lies outside both is dropped.
    void UploadInstances(const FrameScene& frame, const Matrix4& lightViewProjection, float shadowDistance,
                         bool shadowsOn);
    void PointInstancesAt(const GpuMesh& mesh, size_t firstInstance) const;
    void DrawInstances(const GpuMesh& mesh, InstanceRange range);
    Matrix4 LightViewProjection(const FrameScene& frame, float shadowDistance) const;
    void DrawShadowPass(const FrameScene& frame, const Matrix4& lightViewProjection);
    void DrawMeshes(const FrameScene& frame, const Matrix4& lightViewProjection, bool shadowsOn, bool transparent);
    void DrawSky(const FrameScene& frame);
    // The lowest pixel row (from the bottom) where the sky differs from the fog colour.
    static int FirstSkyRow(const FrameScene& frame);
    void DrawLinesAndParticles(const FrameScene& frame);
    void DrawToOutput(const FrameScene& frame, GLuint outputFramebuffer);

    std::array<GpuMesh, 6> fullMeshes_{};
    std::array<GpuMesh, 6> coarseMeshes_{};
    std::array<GpuMesh, 6> minimalMeshes_{};
    std::array<GpuMesh, 6> shadowMeshes_{};
    std::array<GpuMesh, 6> standInMeshes_{};
    std::array<float, 6> standInRadii_{};
    GLuint instanceBuffer_ = 0;
    std::vector<Matrix4> instanceData_;
    std::vector<BatchRanges> batchRanges_;
    std::vector<Matrix4> coarseScratch_, minimalScratch_, standInScratch_, shadowScratch_;
    GLuint flatVertexArray_ = 0, flatBuffer_ = 0;
    std::vector<FlatVertex> flatVertices_;
    GLuint emptyVertexArray_ = 0;  // the full-screen pass makes its corners from gl_VertexID

    // The lit program with these features compiled in (the bits of LitFeature), built on first use.
    ShaderProgram& LitProgram(unsigned features);
    // Uses the lit program for `features`, giving it this frame's shared uniforms the first time.
    ShaderProgram& UseLit(unsigned features, const FrameScene& frame, const Matrix4& lightViewProjection);

    std::array<ShaderProgram, 32> litPrograms_;
    std::array<bool, 32> litBuilt_{};
    std::array<bool, 32> litUsable_{};
    std::array<int, 32> litFrameSet_{};  // the frame whose uniforms each program holds
    int frameNumber_ = 0;
    std::string buildError_;
    ShaderProgram depth_, flat_, post_, sky_;

    GLuint shadowFramebuffer_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 0;
    bool shadowMapValid_ = false;       // the map holds one of the last few frames' shadows
    Matrix4 shadowMapViewProjection_;   // the light's projection the map was drawn with
    GLuint sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    int drawCalls_ = 0;
    size_t instancesDrawn_ = 0;
    size_t trianglesDrawn_ = 0;
    size_t trianglesInPiece_ = 0;  // sent since the rasteriser threads were last handed a piece
};

}  // namespace skirmish::viewer
