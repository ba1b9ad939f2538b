// The action view at one fifth speed and its hand-over back to the battle
// camera; the battle camera's box, damping and shake.

#include <gtest/gtest.h>

#include "BattleTestWorld.h"
#include "cameras/ActionCamera.h"
#include "cameras/CameraMovement.h"
#include "platform/input/InputModule.h"
#include "platform/ui/CanvasGroup.h"

namespace skirmish {
namespace {

using testing::BattleWorld;

// Tests two cameras. The action view tests run in the real battle scene and follow one activation:
// time slows, the battle camera and controls switch off, the view turns to the unit, then all of
// it is restored. The free camera tests use a small world holding one `CameraMovement` with a
// tight box, stepped at 60 frames per second. Timing counts in both groups, since the assertions
// depend on how many frames have run.
TEST(ActionView, SlowsTimeLooksAtTheUnitAndHandsBack) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    NPCBehaviour& unit = scene.Spawn(NPCTeams::TeamB, {12, 0, 30});
    scene.Frames(1);
    NPCManager& manager = *scene.manager;
    GameObject* mainCamera = scene.world->FindWithTag("MainCamera");
    ASSERT_NE(mainCamera, nullptr);
    auto* controls = scene.world->Find("Canvas")->transform().Find("BattlePanel")->gameObject().GetComponent<CanvasGroup>();
    // Half transparent on purpose: activation must leave this value alone, while the hand-over
    // sets it to 1.
    controls->alpha = 0.5f;

    manager.ActivateActionCam(&unit.transform());
    ActionCamera* action = manager.camm->GetComponentInChildren<ActionCamera>();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(manager.camm->activeSelf());
    EXPECT_FLOAT_EQ(scene.world->time.timeScale, ActionCamera::kSlowMotionTimeScale);
    EXPECT_FALSE(mainCamera->activeSelf());
    EXPECT_FALSE(controls->interactable);
    EXPECT_FALSE(controls->blocksRaycasts);
    EXPECT_FLOAT_EQ(controls->alpha, 0.5f);  // switched off, still visible

    scene.Frames(2);
    const Vector3 toUnit = (unit.transform().position() - action->transform().position()).normalized();
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // 0.999 allows about 2.6 degrees.
    EXPECT_GT(Vector3::Dot(action->transform().forward(), toUnit), 0.999f);

    // 0.8 s of game time is 4 s of real time at one fifth speed.
    scene.Frames(60 * 3);
    // 182 frames have run, about 3 s of real time but only 0.6 s of game time, so the slow motion
    // is still on.
    EXPECT_FLOAT_EQ(scene.world->time.timeScale, 0.2f);
    // These bring the total to 244 frames, just past the 240 that 4 s of real time takes.
    scene.Frames(60 * 1 + 2);
    EXPECT_FLOAT_EQ(scene.world->time.timeScale, 1.0f);
    EXPECT_TRUE(mainCamera->activeSelf());
    EXPECT_TRUE(controls->interactable);
    EXPECT_FLOAT_EQ(controls->alpha, 1.0f);
    EXPECT_FALSE(manager.camm->activeSelf());
}

TEST(ActionView, KeepsItsLastOrientationOnceTheUnitIsGone) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    NPCBehaviour& unit = scene.Spawn(NPCTeams::TeamA, {-8, 0, 4});
    scene.Frames(1);
    scene.manager->ActivateActionCam(&unit.transform());
    ActionCamera* action = scene.manager->camm->GetComponentInChildren<ActionCamera>();
    scene.Frames(1);
    const Quaternion before = action->transform().rotation();
    scene.world->DestroyImmediate(unit.gameObject());
    // Moving the rig would turn a camera that still tracked something, so an unchanged rotation
    // shows that it has stopped looking.
    scene.manager->camm->transform().SetPosition({50, 0, 50});
    scene.Frames(3);
    EXPECT_EQ(action->Target.get(), nullptr);
    EXPECT_EQ(action->transform().rotation(), before);
}

class FreeCamera : public ::testing::Test {
protected:
    // The tests start from the origin, inside a box reaching 5 units either way on x and z. The
    // closing step gives the component one frame before a test touches it.
    void SetUp() override {
        world.MakeCurrent();
        GameObject& object = world.CreateGameObject("Camera");
        camera = &object.AddComponent<CameraMovement>();
        camera->MoveSpeed = 10;
        camera->xMinLimit = -5;
        camera->xMaxLimit = 5;
        camera->yMinLimit = 0;
        camera->yMaxLimit = 10;
        camera->zMinLimit = -5;
        camera->zMaxLimit = 5;
        world.Step(1.0f / 60);
    }
    void Stick(float forward) { world.Module<InputModule>().SetAxis("Vertical 1", forward, 99); }
    World world;
    CameraMovement* camera = nullptr;
};

TEST_F(FreeCamera, FirstLiveCameraTakesOffice) {
    EXPECT_EQ(CameraMovement::Instance(), camera);
    world.CreateGameObject("Second").AddComponent<CameraMovement>();
    EXPECT_EQ(CameraMovement::Instance(), camera);
}

TEST_F(FreeCamera, NeverLeavesItsBox) {
    Stick(1);
    // Ten seconds at full stick is ample to reach the limit. The second check makes sure the
    // camera gets to the edge and does not stall short of it.
    for (int i = 0; i < 600; ++i) world.Step(1.0f / 60);
    EXPECT_LE(camera->transform().position().z, 5.0f + 1e-4f);
    EXPECT_NEAR(camera->transform().position().z, 5.0f, 1e-3f);
}

TEST_F(FreeCamera, ReleasedStickDecaysInsteadOfStopping) {
    Stick(1);
    // Half a second builds up speed. A much longer run would rest the camera against the z limit,
    // where no glide could be seen.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    Stick(0);
    world.Step(1.0f / 60);
    const float z1 = camera->transform().position().z;
    world.Step(1.0f / 60);
    const float z2 = camera->transform().position().z;
    world.Step(1.0f / 60);
    const float z3 = camera->transform().position().z;
    EXPECT_GT(z2 - z1, 0);                 // still gliding
    EXPECT_LT(z3 - z2, z2 - z1);           // but slower every frame
}

TEST_F(FreeCamera, FirstShakeOnlyArmsTheNext) {
    // This point lies inside the box, so clamping does not move it and any later offset comes from
    // the shake.
    camera->transform().SetPosition({1, 2, 3});
    world.Step(1.0f / 60);
    camera->CameraShake();
    world.Step(1.0f / 60);
    EXPECT_FALSE(camera->shaketrue);
    EXPECT_FLOAT_EQ(camera->shakeDuration, 1);
    // The first call sets `shakeDuration` to 1 but leaves the camera where it was; the second call
    // is the one that moves it.
    EXPECT_EQ(camera->transform().position(), Vector3(1, 2, 3));

    camera->CameraShake();
    world.Step(1.0f / 60);
    EXPECT_TRUE(camera->shaketrue);
    const float offset = (camera->transform().position() - Vector3(1, 2, 3)).magnitude();
    EXPECT_GT(offset, 0);
    EXPECT_LE(offset, camera->shakeAmount + 1e-4f);
    // Disabling the component ends a running shake, so it cannot carry on when the camera is
    // enabled again.
    camera->SetEnabled(false);
    EXPECT_FALSE(camera->shaketrue);
}

}  // namespace
}  // namespace skirmish
