// Cameras: projection both ways, rays, matrices, the main and rendering
// cameras; colour grading, quality levels and lights.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/ColorGrading.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/rendering/Screen.h"

using namespace skirmish;

namespace {

// Cameras here are components in small worlds, and their projection is checked three ways: by a
// round trip through screen and world space, against values worked out by hand, and against the
// matrices given to a viewer. The pixel values assume the 1280 x 720 screen a new World starts
// with; a test that resizes it changes its own world's Screen. The selection tests then switch
// objects, components, tags and depths and ask again which camera is the main or the rendering
// one. Colour grading is checked on a single pixel, and the quality level, which is shared by the
// process, is reset at the end.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// One camera set-up and one point on its screen. Lens sizes are not part of it, because the
// fixture gives them fixed values.
struct ProjectionCase {
    bool orthographic;
    Vector3 position;
    Vector3 eulerDegrees;
    Vector3 screenPoint;  // pixels and depth
};
// Names the failing set-up in GoogleTest's output; it has to stay in the struct's namespace to be
// found.
void PrintTo(const ProjectionCase& c, std::ostream* out) {
    *out << (c.orthographic ? "orthographic" : "perspective") << " at (" << c.position.x << ", " << c.position.y
         << ", " << c.position.z << ") turned (" << c.eulerDegrees.x << ", " << c.eulerDegrees.y << ", "
         << c.eulerDegrees.z << ")";
}

class CameraProjection : public ::testing::TestWithParam<ProjectionCase> {
protected:
    World world;
    Camera& camera = world.CreateGameObject("Camera").AddComponent<Camera>();
    void SetUp() override {
        const ProjectionCase& c = GetParam();
        // Both lens sizes are set in each case, and the orthographic flag decides which of them
        // counts.
        camera.orthographic = c.orthographic;
        camera.fieldOfView = 50;
        camera.orthographicSize = 12;
        camera.transform().SetPosition(c.position);
        camera.transform().SetEulerAngles(c.eulerDegrees);
    }
};

TEST_P(CameraProjection, ScreenAndWorldPointsRoundTripAndRaysPassThroughThem) {
    const ProjectionCase& c = GetParam();
    Vector3 world_point = camera.ScreenToWorldPoint(c.screenPoint);
    // The tolerance covers mixed units: x and y are in pixels, z is a depth in world units.
    ExpectNear(camera.WorldToScreenPoint(world_point), c.screenPoint, 2e-3f, "round trip");

    Ray ray = camera.ScreenPointToRay(c.screenPoint);
    EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
    // The ray starts on the near plane and passes through the world point.
    Vector3 forward = camera.transform().forward();
    // The distance is measured along the viewing direction. Off the centre of a perspective view,
    // the straight distance from the camera to the ray's start is longer than the near plane
    // distance.
    EXPECT_NEAR(Vector3::Dot(ray.origin - c.position, forward), camera.nearClipPlane, 1e-3f);
    Vector3 toPoint = world_point - ray.origin;
    // The dot product gives the distance along the ray because the direction was just checked to
    // have length 1. If the world point lies on the ray, GetPoint at that distance returns it.
    float along = Vector3::Dot(toPoint, ray.direction);
    ExpectNear(ray.GetPoint(along), world_point, 2e-3f, "ray through the point");
    if (c.orthographic) ExpectNear(ray.direction, forward, 1e-5f, "orthographic rays are parallel");
}

// The points include the centre and positions close to the edges, such as (1279, 1), and the
// cameras include one looking straight down and one with roll.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraProjection,
    ::testing::Values(ProjectionCase{false, {0, 0, 0}, {0, 0, 0}, {640, 360, 10}},
                      ProjectionCase{false, {0, 20, -15}, {45, 0, 0}, {100, 650, 30}},
                      ProjectionCase{false, {5, 8, 3}, {30, 135, 10}, {1279, 1, 7.5f}},
                      ProjectionCase{true, {0, 0, 0}, {0, 0, 0}, {640, 360, 10}},
                      ProjectionCase{true, {0, 30, 0}, {90, 0, 0}, {200, 500, 25}},
                      ProjectionCase{true, {-4, 10, 9}, {20, -70, 0}, {1000, 80, 3}}));

// The camera stays at the origin looking along +z unless a test moves it, so a world z is also a
// depth.
class CameraFixture : public ::testing::Test {
protected:
    World world;
    Camera& camera = world.CreateGameObject("Camera").AddComponent<Camera>();
};

TEST_F(CameraFixture, PerspectiveProjectionMatchesTheFieldOfView) {
    camera.fieldOfView = 90;  // tan(45) = 1: the visible half height equals the depth
    Vector3 screen = camera.WorldToScreenPoint({0, 5, 10});
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    // At depth 10 the visible half height is 10, so y = 5 lies half-way from the centre to the top
    // edge: (0.5 + 1) / 2 x 720 = 540 pixels.
    EXPECT_NEAR(screen.y, (0.5f + 1.0f) / 2.0f * 720.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-5f);
    // Bottom-left origin: a point to the left and below lands near (0, 0).
    float halfWidthAtDepth10 = 10.0f * 1280.0f / 720.0f;
    Vector3 corner = camera.WorldToScreenPoint({-halfWidthAtDepth10, -10, 10});
    EXPECT_NEAR(corner.x, 0.0f, 1e-2f);
    EXPECT_NEAR(corner.y, 0.0f, 1e-2f);
    // The sign of z is how a caller tells a point behind the camera from one in front; x and y
    // alone do not show it.
    EXPECT_LT(camera.WorldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";
}

// The size is half the visible height: 2.5 of 5 is again half-way up, 540 pixels, and must be the
// same at depth 1 and 50.
TEST_F(CameraFixture, OrthographicProjectionMatchesItsSizeAtAnyDepth) {
    camera.orthographic = true;
    camera.orthographicSize = 5;
    for (float depth : {1.0f, 50.0f}) {
        Vector3 screen = camera.WorldToScreenPoint({0, 2.5f, depth});
        EXPECT_NEAR(screen.y, 540.0f, 1e-3f);
        EXPECT_NEAR(screen.z, depth, 1e-5f);
    }
}

TEST_F(CameraFixture, PixelSizeFollowsTheWorldsScreen) {
    EXPECT_EQ(camera.pixelWidth(), 1280);
    EXPECT_EQ(camera.pixelHeight(), 720);
    // The camera already exists when the screen changes, so it has to read the size at each use
    // and not keep the one it was created with.
    Screen::Of(world).width = 800;
    Screen::Of(world).height = 600;
    EXPECT_EQ(camera.pixelWidth(), 800);
    EXPECT_FLOAT_EQ(camera.aspect(), 800.0f / 600.0f);
    Ray centre = camera.ScreenPointToRay({400, 300, 0});
    ExpectNear(centre.direction, Vector3::forward(), 1e-5f, "the centre pixel looks straight ahead");
    EXPECT_NEAR(camera.WorldToScreenPoint({0, 0, 7}).x, 400.0f, 1e-3f);

    // A zero width, with and without a zero height, would put 0 / 720 or 0 / 0 into the aspect
    // ratio. The results need not be meaningful, but they must stay finite so that infinities and
    // NaNs do not spread into game code.
    for (int height : {720, 0}) {  // a minimised window
        Screen::Of(world).width = 0;
        Screen::Of(world).height = height;
        Ray ray = camera.ScreenPointToRay({0, 0, 0});
        EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y)) << height;
        Vector3 screen = camera.WorldToScreenPoint({1, 1, 5});
        EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y)) << height;
    }
}

// The matrices are column-major: the element at a row and column sits at index col * 4 + row.
// Reading them the other way round would transpose them.
std::array<float, 4> Multiply(const std::array<float, 16>& m, std::array<float, 4> v) {
    // The braces set the sums to zero, which the loop relies on since it adds to them.
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out[row] += m[col * 4 + row] * v[col];
    return out;
}

TEST_F(CameraFixture, MatricesForTheViewerAgreeWithWorldToScreenPoint) {
    camera.transform().SetPosition({3, 12, -9});
    camera.transform().SetEulerAngles({35, 20, 0});
    Vector3 target{4, 1, 6};
    for (bool orthographic : {false, true}) {
        camera.orthographic = orthographic;
        Vector3 expected = camera.WorldToScreenPoint(target);
        // The fourth component is 1 so that the matrix's translation, the camera's position, takes
        // part.
        auto eye = Multiply(camera.ViewMatrix(), {target.x, target.y, target.z, 1});
        EXPECT_NEAR(eye[2], -expected.z, 1e-3f) << "eye space looks down -z";
        auto clip = Multiply(camera.ProjectionMatrix(), eye);
        // Dividing by w gives coordinates from -1 to 1, which are then mapped to pixels: 0 becomes
        // 640 across and 360 up. For the orthographic camera w is 1 and the division changes
        // nothing.
        float x = (clip[0] / clip[3] + 1) / 2 * 1280, y = (clip[1] / clip[3] + 1) / 2 * 720;
        EXPECT_NEAR(x, expected.x, 1e-2f) << (orthographic ? "orthographic" : "perspective");
        EXPECT_NEAR(y, expected.y, 1e-2f) << (orthographic ? "orthographic" : "perspective");
        float ndcDepth = clip[2] / clip[3];
        // A visible point must fall strictly between -1 and 1 in depth, the range OpenGL clips to.
        EXPECT_GT(ndcDepth, -1.0f);
        EXPECT_LT(ndcDepth, 1.0f);
    }
}

// The cameras are created so that each earlier one fails a single condition: no tag, inactive
// object, disabled component. The first that meets them all is therefore the fourth.
TEST(CameraSelection, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);
    GameObject& untagged = world.CreateGameObject("Untagged");
    untagged.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(world), nullptr);

    GameObject& hidden = world.CreateGameObject("Hidden");
    hidden.tag = "MainCamera";
    hidden.AddComponent<Camera>();
    hidden.SetActive(false);
    GameObject& disabled = world.CreateGameObject("Disabled");
    disabled.tag = "MainCamera";
    disabled.AddComponent<Camera>().SetEnabled(false);
    GameObject& first = world.CreateGameObject("First");
    first.tag = "MainCamera";
    Camera& firstCamera = first.AddComponent<Camera>();
    GameObject& second = world.CreateGameObject("Second");
    second.tag = "MainCamera";
    second.AddComponent<Camera>();

    EXPECT_EQ(Camera::main(world), &firstCamera);
    world.Step(0.01f);
    // The overload without an argument is asked after a step of this world and must give the same
    // camera.
    EXPECT_EQ(Camera::main(), &firstCamera) << "the current world's";
    first.SetActive(false);
    EXPECT_EQ(Camera::main(world), second.GetComponent<Camera>());
    hidden.SetActive(true);
    EXPECT_EQ(Camera::main(world), hidden.GetComponent<Camera>()) << "created earlier, active again";
    // Five cameras exist. The list leaves out the one whose component is disabled and the one
    // whose object was just deactivated; the tag plays no part.
    EXPECT_EQ(Camera::allCameras(world).size(), 3u) << "untagged, hidden and second";
}

TEST(CameraSelection, MainFollowsCreationOrderNotTheOrderCamerasWoke) {
    World world;
    GameObject& early = world.CreateGameObject("Early");
    early.tag = "MainCamera";
    early.SetActive(false);
    Camera& earlyCamera = early.AddComponent<Camera>();  // asleep until its object is active
    GameObject& late = world.CreateGameObject("Late");
    late.tag = "MainCamera";
    Camera& lateCamera = late.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(world), &lateCamera);
    // The early camera wakes here, after the late one. A roster kept in waking order would still
    // answer with the late camera.
    early.SetActive(true);
    EXPECT_EQ(Camera::main(world), &earlyCamera) << "created first, woken last";
    early.tag = "Untagged";
    EXPECT_EQ(Camera::main(world), &lateCamera) << "the tag is read at every call";
    // The tag is put back before the removal; otherwise the early camera would be passed over for
    // its tag and the last check would show nothing about removal.
    early.tag = "MainCamera";
    world.Destroy(early);
    world.Step(0.01f);
    EXPECT_EQ(Camera::main(world), &lateCamera) << "a removed camera is gone from the roster";
}

// Tags play no part here. The highest depth wins, equal depths go to the camera created first, and
// with no enabled camera left the result is null, not a disabled one.
TEST(CameraSelection, RenderingCameraIsTheEnabledOneWithTheHighestDepth) {
    World world;
    Camera& placement = world.CreateGameObject("Placement").AddComponent<Camera>();
    Camera& battle = world.CreateGameObject("Battle").AddComponent<Camera>();
    Camera& action = world.CreateGameObject("Action").AddComponent<Camera>();
    placement.depth = 0;
    battle.depth = 0;
    action.depth = 5;
    EXPECT_EQ(Camera::Rendering(world), &action);
    action.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Rendering(world), &placement) << "the first of equal depth";
    placement.SetEnabled(false);
    EXPECT_EQ(Camera::Rendering(world), &battle);
    battle.SetEnabled(false);
    EXPECT_EQ(Camera::Rendering(world), nullptr);
}

TEST(ColorGradingEffect, NeutralValuesChangeNothingAndZeroSaturationIsGrey) {
    World world;
    ColorGrading& grading = world.CreateGameObject("Camera").AddComponent<ColorGrading>();
    // The neutral values are written out so that the check does not depend on the component's
    // defaults.
    grading.saturation = 1;
    grading.contrast = 1;
    grading.tint = Color::white();
    Color pixel{0.8f, 0.3f, 0.1f, 0.5f};
    Color same = grading.Apply(pixel);
    EXPECT_NEAR(same.r, pixel.r, 1e-6f);
    EXPECT_NEAR(same.g, pixel.g, 1e-6f);
    EXPECT_NEAR(same.b, pixel.b, 1e-6f);

    grading.saturation = 0;
    Color grey = grading.Apply(pixel);
    // These weights add up to 1, so a grey keeps its brightness. The sample pixel gives 0.170 +
    // 0.215 + 0.007 = 0.392 in each channel, and alpha stays at 0.5.
    float luma = 0.2126f * 0.8f + 0.7152f * 0.3f + 0.0722f * 0.1f;
    EXPECT_NEAR(grey.r, luma, 1e-6f);
    EXPECT_NEAR(grey.g, luma, 1e-6f);
    EXPECT_NEAR(grey.b, luma, 1e-6f);
    EXPECT_FLOAT_EQ(grey.a, 0.5f);

    // Saturation goes back to 1 first, since at 0 the channels would be equal and could not move
    // apart.
    grading.saturation = 1;
    grading.contrast = 3;
    Color contrasted = grading.Apply(pixel);
    EXPECT_FLOAT_EQ(contrasted.r, 1.0f) << "clamped";
    // Contrast has to work around a middle value: multiplying alone would turn 0.1 into 0.3, not
    // push it down to 0.
    EXPECT_FLOAT_EQ(contrasted.b, 0.0f) << "clamped";
}

TEST(QualityLevels, SixNamedLevelsSelectedByIndexAndKeptProcessWide) {
    std::vector<std::string> expectedNames{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    EXPECT_EQ(QualitySettings::names(), expectedNames);
    QualitySettings::SetQualityLevel(4);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
    EXPECT_EQ(QualitySettings::current().name, "Very High");
    QualitySettings::SetQualityLevel(0);
    EXPECT_FALSE(QualitySettings::current().shadows);
    // Higher levels never draw less.
    for (size_t i = 1; i < QualitySettings::levels().size(); ++i) {
        // Neighbouring levels are compared with "at least", so two may share a value, but none may
        // fall below the level before it.
        EXPECT_GE(QualitySettings::levels()[i].shadowResolution, QualitySettings::levels()[i - 1].shadowResolution);
        EXPECT_GE(QualitySettings::levels()[i].antiAliasing, QualitySettings::levels()[i - 1].antiAliasing);
    }

    LogCapture log;
    // Indices run from 0 to 5, so both calls are out of range, one on each side. Each is refused
    // and the level set before, 0, remains.
    QualitySettings::SetQualityLevel(6);
    QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Quality level 6 does not exist; keeping level 0"));

    // The reset restores the default level 3, "High", and also keeps level 0 from carrying over
    // into later tests in the same process.
    ProcessContext::Reset();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
}

}  // namespace
