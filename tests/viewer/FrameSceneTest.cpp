// What a frame draws, gathered from a headless world: batches per mesh and
// material, the camera it is seen through, the light, and the HUD markers
// at the pixels the engine's own camera projects them to.

#include <gtest/gtest.h>

#include <memory>

#include "platform/World.h"
#include "platform/hud/HUDMarker.h"
#include "platform/hud/MarkerManager.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/ColorGrading.h"
#include "platform/rendering/Light.h"
#include "platform/rendering/LineRenderer.h"
#include "platform/rendering/MeshRenderer.h"
#include "platform/rendering/ParticleEffect.h"
#include "platform/rendering/Screen.h"
#include "viewer/FrameGatherer.h"
#include "viewer/FrameScene.h"

using namespace skirmish;
using namespace skirmish::viewer;

namespace {

// Builds small worlds, gathers them into a FrameScene and checks what would be drawn, without a
// window. The fixture owns the world and one frame that is reused by repeated gatherings. Tests
// add objects through AddMesh and AddCamera, call Collect and look batches up with FindBatch.
// Those that need a fixed view pose or a second thread call CollectFrameScene or FrameGatherer
// directly. Gathering does not advance time, so tests of moving things step the world first.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Each call makes a new material object, and batches are told apart by that object and not by its
// name. Meshes meant to share a batch must therefore share one returned reference.
AssetRef<Material> MakeMaterial(const std::string& name, Color color) {
    auto material = std::make_shared<Material>();
    material->name = name;
    material->color = color;
    return AssetRef<Material>(material, "materials/" + name);
}

class FrameSceneTest : public ::testing::Test {
protected:
    World world;
    FrameScene frame;
    AssetRef<Material> red = MakeMaterial("Red", {1, 0, 0, 1});
    AssetRef<Material> blue = MakeMaterial("Blue", {0, 0, 1, 1});

    void SetUp() override {
        // The same size is passed to the gathering, so pixels from the engine's camera and from
        // the viewer can be compared directly.
        Screen::Of(world).width = kWidth;
        Screen::Of(world).height = kHeight;
    }
    MeshRenderer& AddMesh(const std::string& name, PrimitiveMesh mesh, const AssetRef<Material>& material,
                          Vector3 position = {}) {
        GameObject& object = world.CreateGameObject(name);
        object.transform().SetPosition(position);
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.materials = {material};
        return renderer;
    }
    // Every camera gets the same tag, so the tag cannot decide between them; that is left to depth
    // and the enabled state.
    Camera& AddCamera(const std::string& name, float depth, Vector3 position, Vector3 euler) {
        GameObject& object = world.CreateGameObject(name);
        object.tag = "MainCamera";
        object.transform().SetPosition(position);
        object.transform().SetEulerAngles(euler);
        auto& camera = object.AddComponent<Camera>();
        camera.depth = depth;
        return camera;
    }
    // The empty optional means that no view pose is imposed, so the scene's own camera is used.
    void Collect() { CollectFrameScene(world, kWidth, kHeight, std::nullopt, frame); }
    // Returns null when no batch matches. The pointer refers into frame.batches, so it must be
    // looked up again after another gathering.
    const DrawBatch* FindBatch(PrimitiveMesh mesh, const AssetRef<Material>& material) const {
        for (const DrawBatch& batch : frame.batches)
            if (batch.mesh == mesh && batch.material == material.get()) return &batch;
        return nullptr;
    }
};

TEST_F(FrameSceneTest, GroupsEnabledRenderersOfActiveObjectsByMeshAndMaterial) {
    for (int i = 0; i < 3; ++i) AddMesh("A" + std::to_string(i), PrimitiveMesh::capsule, red);
    for (int i = 0; i < 2; ++i) AddMesh("B" + std::to_string(i), PrimitiveMesh::capsule, blue);
    AddMesh("Box", PrimitiveMesh::cube, red);
    AddMesh("Switched off", PrimitiveMesh::capsule, red).SetEnabled(false);
    AddMesh("Hidden", PrimitiveMesh::capsule, red).gameObject().SetActive(false);
    GameObject& parent = world.CreateGameObject("Hidden parent");
    // The child itself stays active; only its parent is switched off. If that were ignored, the
    // blue capsules would number three.
    AddMesh("Child", PrimitiveMesh::capsule, blue).transform().SetParent(&parent.transform());
    parent.SetActive(false);

    // Twice: the second gathering must not add to what the first left behind.
    Collect();
    Collect();
    // 3 red capsules, 2 blue ones and 1 box make 6. The disabled, hidden and hidden-by-parent
    // meshes do not count, and neither does the first gathering.
    EXPECT_EQ(frame.rendererCount, 6);
    ASSERT_EQ(frame.batches.size(), 3u);
    ASSERT_NE(FindBatch(PrimitiveMesh::capsule, red), nullptr);
    EXPECT_EQ(FindBatch(PrimitiveMesh::capsule, red)->instances.size(), 3u);
    ASSERT_NE(FindBatch(PrimitiveMesh::capsule, blue), nullptr);
    EXPECT_EQ(FindBatch(PrimitiveMesh::capsule, blue)->instances.size(), 2u);
    ASSERT_NE(FindBatch(PrimitiveMesh::cube, red), nullptr);
    EXPECT_EQ(FindBatch(PrimitiveMesh::cube, red)->instances.size(), 1u);
}

TEST_F(FrameSceneTest, AFrameGatheredOnItsOwnThreadKeepsTheLooksItsMaterialsHadThen) {
    // The window draws a frame while the world goes on: a part flashes, or
    // dies with its material, before the frame that holds it is drawn.
    auto flashing = std::make_shared<Material>();
    flashing->name = "Flashing";
    flashing->color = {0.2f, 0.6f, 0.1f, 1};
    flashing->smoothness = 0.7f;
    for (int i = 0; i < 4; ++i) AddMesh("Unit" + std::to_string(i), PrimitiveMesh::capsule, {flashing, "materials/Flashing"});
    AddMesh("Box", PrimitiveMesh::cube, red);
    // A mesh without materials is still drawn: its batch has a null material and the look of the
    // default one.
    AddMesh("Bare", PrimitiveMesh::sphere, red).materials.clear();

    FrameGatherer gatherer;
    gatherer.Start(world, kWidth, kHeight, std::nullopt, frame);
    // The world and its materials are left alone until Wait returns, because the other thread may
    // be reading them up to then.
    gatherer.Wait();
    FrameScene onThisThread;
    // A second gathering on this thread, made before the material changes, serves as the reference
    // for the batches.
    CollectFrameScene(world, kWidth, kHeight, std::nullopt, onThisThread);
    // Changed after both gatherings. If a batch kept only the material pointer, it would now show
    // white instead of the green 0.6 expected below.
    flashing->color = Color::white();
    flashing->smoothness = 0;

    ASSERT_EQ(frame.batches.size(), onThisThread.batches.size());
    // Batches are compared index by index, so the gathering thread must also produce them in the
    // same order.
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        EXPECT_EQ(frame.batches[i].material, onThisThread.batches[i].material);
        EXPECT_EQ(frame.batches[i].instances.size(), onThisThread.batches[i].instances.size());
    }
    // Four units, the box and the bare sphere.
    EXPECT_EQ(frame.rendererCount, 6);
    // A newly built reference finds the batch because it wraps the same material object.
    const DrawBatch* units = FindBatch(PrimitiveMesh::capsule, AssetRef<Material>(flashing, "materials/Flashing"));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->look.name, "Flashing");
    EXPECT_FLOAT_EQ(units->look.color.g, 0.6f);
    EXPECT_FLOAT_EQ(units->look.smoothness, 0.7f);
    EXPECT_FLOAT_EQ(FindBatch(PrimitiveMesh::cube, red)->look.color.r, 1);
    EXPECT_FLOAT_EQ(FindBatch(PrimitiveMesh::cube, red)->look.color.g, 0);
    const DrawBatch* bare = FindBatch(PrimitiveMesh::sphere, AssetRef<Material>());
    ASSERT_NE(bare, nullptr);
    EXPECT_FLOAT_EQ(bare->look.color.r, DefaultMaterial().color.r);
    EXPECT_FLOAT_EQ(bare->look.color.a, 1);

    // Gathered again, the frame takes the material as it is now.
    gatherer.Start(world, kWidth, kHeight, std::nullopt, frame);
    gatherer.Wait();
    // Looked up afresh, because the second gathering refilled the batches that the earlier pointer
    // referred to.
    units = FindBatch(PrimitiveMesh::capsule, AssetRef<Material>(flashing, "materials/Flashing"));
    ASSERT_NE(units, nullptr);
    EXPECT_FLOAT_EQ(units->look.color.g, 1);
    EXPECT_FLOAT_EQ(units->look.smoothness, 0);
}

TEST_F(FrameSceneTest, AnInstanceCarriesItsObjectsWorldPose) {
    GameObject& parent = world.CreateGameObject("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    MeshRenderer& child = AddMesh("Child", PrimitiveMesh::sphere, red);
    child.transform().SetParent(&parent.transform(), false);
    child.transform().SetLocalPosition({1, 2, 3});
    Collect();
    ASSERT_EQ(frame.batches.size(), 1u);
    const Matrix4& model = frame.batches[0].instances.at(0);
    Vector3 origin = model.TransformPoint({0, 0, 0});
    // The parent's scale applies to the child's offset before its position is added: 10 + 2 * 1 =
    // 12, 2 * 2 = 4 and 2 * 3 = 6.
    EXPECT_NEAR(origin.x, 12, 1e-4f);
    EXPECT_NEAR(origin.y, 4, 1e-4f);
    EXPECT_NEAR(origin.z, 6, 1e-4f);
    // The point half a unit out lands at 10 + 2 * (1 + 0.5) = 13.
    EXPECT_NEAR(model.TransformPoint({0.5f, 0, 0}).x, 13, 1e-4f);  // scaled by the parent
}

TEST_F(FrameSceneTest, SeesThroughTheEnabledCameraWithTheHighestDepth) {
    AddCamera("Low", 0, {0, 5, -10}, {20, 0, 0});
    Camera& high = AddCamera("High", 5, {3, 7, -9}, {30, 10, 0});
    // Has the highest depth of the three but is disabled, so the camera with depth 5 must win.
    AddCamera("Switched off", 10, {-50, 50, 0}, {90, 0, 0}).SetEnabled(false);
    high.backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    Collect();
    EXPECT_TRUE(frame.view.fromSceneCamera);
    EXPECT_EQ(frame.view.eyePosition, (Vector3{3, 7, -9}));
    EXPECT_EQ(frame.view.background, high.backgroundColor);
    // Grading stays off until the chosen camera's object has a ColorGrading component, as the next
    // step adds.
    EXPECT_FALSE(frame.view.colorGrading);

    auto& grading = high.gameObject().AddComponent<ColorGrading>();
    grading.saturation = 0.4f;
    Collect();
    EXPECT_TRUE(frame.view.colorGrading);
    EXPECT_FLOAT_EQ(frame.view.saturation, 0.4f);

    // A pose given by the caller takes precedence, even though an enabled scene camera exists.
    CollectFrameScene(world, kWidth, kHeight, ViewPose{{1, 2, 3}, Quaternion::identity(), 60}, frame);
    EXPECT_FALSE(frame.view.fromSceneCamera);
    EXPECT_EQ(frame.view.eyePosition, (Vector3{1, 2, 3}));
}

// One camera set-up and a point in front of it that both projections must put on the same pixel.
struct ProjectionCase {
    const char* name;
    bool orthographic;
    Vector3 eyePosition;
    Vector3 eyeEuler;
    Vector3 worldPoint;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as ProjectionCase. Failures then show the case's name instead of raw bytes.
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }


class ProjectionAgreesWithTheEngine : public FrameSceneTest, public ::testing::WithParamInterface<ProjectionCase> {};

// Markers are placed by the viewer's own matrices; they must land where the
// engine's camera (and so the game's touch rays) sees the same point.
TEST_P(ProjectionAgreesWithTheEngine, AtTheSamePixel) {
    const ProjectionCase& c = GetParam();
    Camera& camera = AddCamera("Camera", 0, c.eyePosition, c.eyeEuler);
    // Size and field of view are set for every case; which of them matters depends on the
    // projection.
    camera.orthographic = c.orthographic;
    camera.orthographicSize = 8;
    camera.fieldOfView = 50;
    Collect();
    Vector3 engine = camera.WorldToScreenPoint(c.worldPoint);
    auto pixel = ProjectToPixel(frame.view, kWidth, kHeight, c.worldPoint);
    // Stops here if the point has no pixel, since the optional is dereferenced next.
    ASSERT_TRUE(pixel.has_value());
    EXPECT_NEAR(pixel->x, engine.x, 0.05f);
    // An engine height of 200, for example, corresponds to row 720 - 200 = 520.
    EXPECT_NEAR(pixel->y, kHeight - engine.y, 0.05f);  // the interface counts rows from the top
}

// In the "Ahead" case the point lies on the viewing axis and lands in the centre, which a swapped
// or mirrored axis would not reveal. The turned and rolled cases are there for that. The final
// function names the tests, so case names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cameras, ProjectionAgreesWithTheEngine,
    ::testing::Values(ProjectionCase{"Ahead", false, {0, 0, -10}, {0, 0, 0}, {0, 0, 0}},
                      ProjectionCase{"LookingDownAtASideUnit", false, {0, 12, -16}, {35, 0, 0}, {-3, 1, 0}},
                      ProjectionCase{"TurnedAndRolled", false, {5, 3, 2}, {10, 120, 15}, {9, 2, -1}},
                      ProjectionCase{"Orthographic", true, {0, 20, 0}, {90, 0, 0}, {4, 0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameSceneTest, APointBehindTheEyeHasNoPixel) {
    AddCamera("Camera", 0, {0, 0, 0}, {0, 0, 0});
    Collect();
    // An unrotated camera looks along +z, so this point is behind it. Dividing by its negative
    // depth would otherwise mirror it onto the screen as if it were visible.
    EXPECT_FALSE(ProjectToPixel(frame.view, kWidth, kHeight, {0, 0, -5}).has_value());
    EXPECT_TRUE(ProjectToPixel(frame.view, kWidth, kHeight, {0, 0, 5}).has_value());
}

TEST_F(FrameSceneTest, UsesTheScenesDirectionalLightOrTheDefault) {
    Collect();
    Vector3 fallback = DefaultLight().direction;
    EXPECT_EQ(frame.light.direction, fallback);

    GameObject& sun = world.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({90, 0, 0});  // straight down
    auto& light = sun.AddComponent<Light>();
    light.intensity = 0.5f;
    Collect();
    // Pitching the forward axis +z down by 90 degrees gives (0, -1, 0).
    EXPECT_NEAR(frame.light.direction.y, -1, 1e-4f);
    EXPECT_FLOAT_EQ(frame.light.intensity, 0.5f);

    // Only the type changes, so falling back to the default shows that a point light is not taken
    // for the sun.
    light.lightType = LightType::Point;
    Collect();
    EXPECT_EQ(frame.light.direction, fallback);
}

TEST_F(FrameSceneTest, MarkersFollowTheirUnitsAndHideWithTheirManager) {
    Camera& camera = AddCamera("Camera", 0, {0, 12, -16}, {35, 0, 0});
    MeshRenderer& unit = AddMesh("Unit", PrimitiveMesh::capsule, red, {-3, 1, 0});
    auto& marker = unit.gameObject().AddComponent<HUDMarker>();
    marker.SetTarget(&unit.transform());
    marker.SetUpgradeNumber(3);
    world.Step(1.0f / 60);
    Collect();
    ASSERT_EQ(frame.markers.size(), 1u);
    EXPECT_EQ(frame.markers[0].text, marker.text);
    Vector3 engine = marker.ScreenPoint(camera);
    EXPECT_NEAR(frame.markers[0].screenPoint.x, engine.x, 0.05f);
    // The engine counts height from the bottom, so it is flipped here as in the projection test.
    EXPECT_NEAR(frame.markers[0].screenPoint.y, kHeight - engine.y, 0.05f);

    auto& manager = world.CreateGameObject("Markers").AddComponent<MarkerManager>();
    // The gathering above found the marker with no MarkerManager in the world. A missing manager
    // therefore hides nothing, while a disabled one hides the markers.
    manager.SetEnabled(false);
    Collect();
    EXPECT_TRUE(frame.markers.empty());
}

TEST_F(FrameSceneTest, LinesTakeTheirMaterialsTint) {
    auto& line = world.CreateGameObject("Beam").AddComponent<LineRenderer>();
    line.positions = {{0, 1, 0}, {0, 1, 10}};
    line.color = {1, 1, 1, 0.5f};
    line.material = MakeMaterial("Green", {0, 1, 0, 1});
    // A single point makes no segment, so this line must be left out and the count stay at one.
    world.CreateGameObject("Too short").AddComponent<LineRenderer>().positions = {{0, 0, 0}};
    Collect();
    ASSERT_EQ(frame.lines.size(), 1u);
    EXPECT_EQ(frame.lines[0].points.size(), 2u);
    // Line and material colours are multiplied per channel: white times green gives green, and the
    // alpha is 0.5 * 1 = 0.5.
    EXPECT_EQ(frame.lines[0].color, (Color{0, 1, 0, 0.5f}));
}

TEST_F(FrameSceneTest, AParticleBurstIsDrawnWhileItsParticlesLive) {
    auto& effect = world.CreateGameObject("Sparks").AddComponent<ParticleEffect>();
    effect.count = 12;
    effect.lifetimeSeconds = 0.5f;
    world.Step(1.0f / 60);  // the burst begins as the effect is enabled
    Collect();
    EXPECT_EQ(frame.particles.size(), 12u);
    ParticleEffect::Particle first;
    // The effect is sampled at its current age, the one at which the frame was gathered, so the
    // positions can be compared exactly.
    ASSERT_TRUE(effect.Sample(0, effect.ageSeconds(), first));
    EXPECT_EQ(frame.particles[0].position, first.position);
    // 0.6 seconds on top of the first step exceeds the 0.5 second lifetime, so no particle is
    // left.
    world.RunFor(0.6f);
    Collect();
    EXPECT_TRUE(frame.particles.empty());
}

}  // namespace
