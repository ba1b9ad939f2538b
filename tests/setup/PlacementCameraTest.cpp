// The set-up camera: fly-in, panning faster the higher it is, the box it
// cannot leave, the pinch and its orthographic floor, the special move and
// its timed return.

#include <gtest/gtest.h>

#include "cameras/PlacementCamera.h"
#include "platform/World.h"
#include "platform/input/InputModule.h"
#include "platform/rendering/Camera.h"
#include "platform/ui/CanvasGroup.h"

namespace skirmish {
namespace {

// Checks the set-up camera by building a small world around it, pushing axis values or finger
// positions into the input module, stepping frames and reading back the position or the lens size.
// Each test builds its own CameraRig, which owns the world and keeps pointers into it, so no
// camera carries over between cases. A test that wants player control from the first frame raises
// startDelay to 1000 seconds, which keeps the fly-in from starting while it runs. Input has to be
// pushed before the step that is to see it.
constexpr float kFrame = 1.0f / 60;

struct CameraRig {
    World world;
    PlacementCamera* camera = nullptr;
    Camera* lens = nullptr;
    CanvasGroup* joystick = nullptr;
    Transform* start = nullptr;

    // The default position lies outside the box set below, with y 60 over the limit of 50 and z
    // -80 beyond -60, so a test that moves the camera by hand passes a point inside it. The
    // joystick begins at alpha 0 so that the fly-in test can see it appear.
    explicit CameraRig(Vector3 from = {0, 60, -80}) {
        world.MakeCurrent();
        start = &world.CreateGameObject("Start").transform();
        start->SetPosition({0, 30, -40});
        start->SetRotation(Quaternion::Euler(60, 0, 0));
        Transform& destination = world.CreateGameObject("Destination").transform();
        destination.SetPosition({-50, 40, 0});
        joystick = &world.CreateGameObject("Joystick").AddComponent<CanvasGroup>();
        joystick->alpha = 0;
        GameObject& object = world.CreateGameObject("Main Camera");
        object.transform().SetPosition(from);
        lens = &object.AddComponent<Camera>();
        camera = &object.AddComponent<PlacementCamera>();
        camera->startDelay = 0.5f;
        camera->speedtime = 3;
        camera->TimeToReachStart = 2;
        camera->speedtimeSpecial = 3;
        camera->TimeToReachStartSpecial = 1;
        camera->MoveSpeed = 2;
        camera->StartPos = start;
        camera->Destination = &destination;
        camera->Group = joystick;
        camera->xMinLimit = -20, camera->xMaxLimit = 20;
        camera->yMinLimit = 10, camera->yMaxLimit = 50;
        camera->zMinLimit = -60, camera->zMaxLimit = 0;
    }
    void Seconds(float seconds) {
        // Steps whole frames towards a deadline in world time. The margin of 1e-6 keeps rounding
        // in the clock from adding a frame when the deadline falls on a frame boundary: 0.4 s is
        // meant to be 24 steps, not 25.
        const double until = world.time.time + seconds;
        while (world.time.time < until - 1e-6) world.Step(kFrame);
    }
    Vector3 position() const { return camera->transform().position(); }
    void Axis(const char* name, float value) { InputModule::Of(world).PushAxis(name, value); }
};

TEST(PlacementCamera, FliesInAfterItsDelayThenHandsOverAndShowsTheSticks) {
    CameraRig rig({0, 45, -55});
    rig.Seconds(0.4f);
    EXPECT_EQ(rig.position(), (Vector3{0, 45, -55}));  // still waiting
    // Waiting counts as settled, so IsSettled alone cannot tell a camera that has not yet left
    // from one that has arrived; the position check above makes the difference.
    EXPECT_TRUE(rig.camera->IsSettled());
    rig.Seconds(0.2f);
    EXPECT_FALSE(rig.camera->IsSettled());
    rig.Seconds(rig.camera->TimeToReachStart);
    EXPECT_TRUE(rig.camera->IsSettled());
    EXPECT_LT(Vector3::Distance(rig.position(), rig.start->position()), 0.2f);
    EXPECT_EQ(rig.joystick->alpha, 1);
    EXPECT_TRUE(rig.joystick->interactable);
    EXPECT_LE(rig.camera->SecondsUntilSettled(), 0.5f + 2.0f);
}

TEST(PlacementCamera, PansFasterTheHigherItIs) {
    float moved[2];
    const float heights[2] = {10, 20};
    for (int i = 0; i < 2; ++i) {
        CameraRig rig({0, heights[i], -30});
        rig.camera->startDelay = 1000;  // player control from the start
        rig.world.Step(kFrame);
        rig.Axis("Vertical", 1);
        rig.world.Step(kFrame);
        moved[i] = rig.position().z - (-30);
        EXPECT_GT(moved[i], 0);  // stick up: towards +z
    }
    EXPECT_NEAR(moved[1] / moved[0], 2.0f, 1e-3f);
}

TEST(PlacementCamera, NeverLeavesItsBoxByStickForwardAxisOrPinch) {
    CameraRig rig({0, 30, -30});
    rig.camera->startDelay = 1000;
    rig.world.Step(kFrame);
    auto inBox = [&] {
        const Vector3 p = rig.position();
        return p.x >= -20 && p.x <= 20 && p.y >= 10 && p.y <= 50 && p.z >= -60 && p.z <= 0;
    };
    rig.Axis("Vertical", 1);
    rig.Axis("Horizontal", -1);
    rig.Axis("Vertical 3", 1);
    for (int i = 0; i < 600; ++i) {
        rig.world.Step(kFrame);
        ASSERT_TRUE(inBox()) << i;
    }
    EXPECT_FLOAT_EQ(rig.position().z, 0);   // pushed against the far side
    EXPECT_FLOAT_EQ(rig.position().x, 20);  // stick left: towards +x
    rig.Axis("Vertical", 0);
    rig.Axis("Horizontal", 0);
    rig.Axis("Vertical 3", -1);
    for (int i = 0; i < 600; ++i) {
        rig.world.Step(kFrame);
        ASSERT_TRUE(inBox()) << i;
    }
    rig.Axis("Vertical 3", 0);
    // Spreading two fingers far apart moves the camera forward, into the box's wall.
    InputModule& input = InputModule::Of(rig.world);
    input.PushFingerDown(1, {600, 360});
    input.PushFingerDown(2, {680, 360});
    // This frame shows both fingers at rest, 80 pixels apart, before the spread begins. Each later
    // frame widens the gap by another 80, up to 2480.
    rig.world.Step(kFrame);
    for (int i = 1; i <= 30; ++i) {
        input.PushFingerMove(1, {600.0f - 40 * i, 360});
        input.PushFingerMove(2, {680.0f + 40 * i, 360});
        rig.world.Step(kFrame);
        ASSERT_TRUE(inBox()) << i;
    }
}

TEST(PlacementCamera, AnOrthographicPinchStopsAtItsFloor) {
    CameraRig rig;
    rig.lens->orthographic = true;
    rig.lens->orthographicSize = 2;
    rig.camera->orthoZoomSpeed = 0.05f;
    // Spreading the fingers zooms in, down to the floor and no further.
    InputModule& input = InputModule::Of(rig.world);
    input.PushFingerDown(1, {630, 360});
    input.PushFingerDown(2, {650, 360});
    rig.world.Step(kFrame);
    // The gap jumps from 20 to 1000 pixels. At 0.05 per pixel that asks for 49 units less, far
    // more than the size of 2 can give, so the floor has to catch it.
    input.PushFingerMove(1, {100, 360});
    input.PushFingerMove(2, {1100, 360});
    rig.world.Step(kFrame);
    EXPECT_FLOAT_EQ(rig.lens->orthographicSize, PlacementCamera::kOrthographicSizeFloor);
    // Bringing them together zooms out by the distance they closed.
    input.PushFingerMove(1, {110, 360});
    input.PushFingerMove(2, {1090, 360});
    rig.world.Step(kFrame);
    // The gap closed from 1000 to 980, so the size grows by 20 * 0.05 = 1 from the floor of 0.1
    // and ends at 1.1. Zoom asked for below the floor is not remembered.
    EXPECT_NEAR(rig.lens->orthographicSize, 0.1f + 20 * 0.05f, 1e-4f);
}

TEST(PlacementCamera, TheSpecialMoveReturnsAfterItsTimeAndLaterFlyInsLastNineSeconds) {
    CameraRig rig;
    rig.Seconds(0.5f + 2.1f);
    ASSERT_TRUE(rig.camera->IsSettled());
    rig.camera->ChangeCameraToSpecial();
    rig.Seconds(0.5f);
    EXPECT_FALSE(rig.camera->IsSettled());
    EXPECT_LT(rig.position().x, -5);  // on its way to the destination
    // This makes 1.05 s since the call, just past the one second of TimeToReachStartSpecial, so
    // the return has begun. The return also replaces the 2 s the rig had put in TimeToReachStart.
    rig.Seconds(0.55f);
    // Arrived and turned back: flying to the start again, now for nine seconds.
    EXPECT_FALSE(rig.camera->IsSettled());
    EXPECT_FLOAT_EQ(rig.camera->TimeToReachStart, 9);
    // The return began about 1 s after the call and needs 9 s, so 9.85 s after the call the camera
    // is still flying and 10.15 s after it has landed.
    rig.Seconds(8.8f);
    EXPECT_FALSE(rig.camera->IsSettled());
    rig.Seconds(0.3f);
    EXPECT_TRUE(rig.camera->IsSettled());
    rig.camera->ChangeCameraToSStart();
    rig.Seconds(8.8f);
    EXPECT_FALSE(rig.camera->IsSettled());
    rig.Seconds(0.3f);
    EXPECT_TRUE(rig.camera->IsSettled());
}

}  // namespace
}  // namespace skirmish

namespace skirmish {
namespace {

// The forward axis moves the camera at the same speed whatever the frame rate.
TEST(PlacementCamera, TheForwardAxisMovesPerSecondNotPerFrame) {
    float travelled[2];
    const float fps[2] = {30, 120};
    for (int i = 0; i < 2; ++i) {
        CameraRig rig({0, 20, -50});
        rig.camera->startDelay = 1000;
        rig.world.Step(1.0f / fps[i]);
        rig.Axis("Vertical 3", 1);
        const float startZ = rig.position().z;
        // Half a second at either rate: 15 frames at 30 per second, 60 frames at 120.
        for (int frame = 0; frame < static_cast<int>(fps[i] / 2); ++frame) rig.world.Step(1.0f / fps[i]);
        travelled[i] = Vector3::Distance(rig.position(), {0, 20, startZ});
    }
    // Without this a camera that stood still would pass, since two zero distances agree.
    EXPECT_GT(travelled[0], 1);
    EXPECT_NEAR(travelled[0], travelled[1], travelled[0] * 0.05f);
}

}  // namespace
}  // namespace skirmish
