#pragma once
// Everything one frame draws, gathered from the world: the view, the light,
// the meshes grouped into instanced batches (one draw per mesh and material),
// lines, particles and HUD markers. Gathering touches no OpenGL, so tests
// check what would be drawn without a display.

#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/rendering/Material.h"
#include "platform/rendering/Renderer.h"
#include "viewer/Matrix4.h"

namespace skirmish {
class World;
}

namespace skirmish::viewer {

// A viewpoint that replaces the scene's camera (the viewer's free camera).
struct ViewPose {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;
};

struct ViewSetup {
    bool fromSceneCamera = false;  // false: the free camera or the default view
    Vector3 eyePosition;
    Quaternion eyeRotation;
    Matrix4 view;
    Matrix4 projection;
    Matrix4 viewProjection;
    float farPlane = 1000;
    Color background{0.19f, 0.30f, 0.47f, 1};
    bool colorGrading = false;
    float saturation = 1, contrast = 1;
    Color tint = Color::white();
};

struct LightSetup {
    Vector3 direction;  // the way the light travels, unit length
    Color color;
    float intensity = 1;
    bool shadows = true;
    Color ambientSky;
    Color ambientGround;
};

// The sky, sun and fog the scene's Environment asks for; `sky` false keeps
// the camera's plain background colour and draws no fog.
struct EnvironmentSetup {
    bool sky = false;
    Color zenith;
    Color horizon;
    float gradientSharpness = 1;
    float sunCosRadius = 1;  // cosine of the sun disc's angular radius
    float sunGlow = 0;
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 0;  // world units from the eye
};

// The surface a renderer without a material is drawn with: a plain grey.
const Material& DefaultMaterial();

struct DrawBatch {
    PrimitiveMesh mesh = PrimitiveMesh::cube;
    // Which material the batch's renderers share (null: none), for grouping
    // only: a frame is drawn while the world goes on, which may change or
    // free it. What is drawn is `look`.
    const Material* material = nullptr;
    Material look = DefaultMaterial();  // the material's values when gathered; the viewer's default grey without one
    bool castShadows = true;
    bool receiveShadows = true;
    std::vector<Matrix4> instances;  // model matrices
};

struct LineStrip {
    std::vector<Vector3> points;  // world space
    float width = 0.1f;
    Color color = Color::white();
};

struct Billboard {
    Vector3 position;
    float size = 0.1f;
    Color color = Color::white();
};

struct MarkerLabel {
    Vector2 screenPoint;  // pixels, origin top-left (the interface's drawing space)
    std::string text;
    Color color = Color::white();
    float scale = 1;
};

struct FrameScene {
    int width = 1280;
    int height = 720;
    ViewSetup view;
    LightSetup light;
    EnvironmentSetup environment;
    std::vector<DrawBatch> batches;
    std::vector<LineStrip> lines;
    std::vector<Billboard> particles;
    std::vector<MarkerLabel> markers;
    int rendererCount = 0;  // renderers drawn (before batching)

    // Empties the lists but keeps their storage, so a frame allocates nothing new.
    void Clear();
};

// The default light when a scene has none: warm, from the upper left and behind the viewer.
LightSetup DefaultLight();

// Fills `frame` from `world` for a `width` x `height` picture. The view is
// the enabled camera with the highest depth, unless `override` is given (or
// there is no camera, in which case a default view over the origin is used).
void CollectFrameScene(World& world, int width, int height, const std::optional<ViewPose>& override,
                       FrameScene& frame);

// The pixel (origin top-left) where `world` point is seen; nothing when it is behind the eye.
std::optional<Vector2> ProjectToPixel(const ViewSetup& view, int width, int height, Vector3 worldPoint);

}  // namespace skirmish::viewer
