// An animator holding a pose that does not change still owns it: code that
// moves an animated part between frames is overruled at the next step.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/animation/Animator.h"

using namespace skirmish;

namespace {

// Poses an arm from a short clip and checks when the animator writes to it. Once the clip has
// ended the pose stays the same, so further steps leave the transform untouched unless other code
// has moved it, in which case the held pose is put back. Two states share the clip, and each must
// be able to pose the arm.
const char* const HoldController = R"({
  "defaultState": "Fall",
  "clips": {
    "fall": { "loop": false, "tracks": [ { "path": "Arm", "property": "rotation", "keys": [[0, 0,0,0], [0.5, 90,0,0]] },
                                          { "path": "Arm", "property": "position", "keys": [[0, 0,1,0]] } ] }
  },
  "states": [ { "name": "Fall", "clip": "fall" }, { "name": "Lie", "clip": "fall" } ]
})";

class AnimatorHeldPose : public ::testing::Test {
protected:
    World world;
    GameObject& unit = world.CreateGameObject("Unit");
    GameObject& arm = world.CreateGameObject("Arm", &unit.transform());
    Animator& animator = unit.AddComponent<Animator>();

    void SetUp() override {
        LoadContext ctx;
        ctx.file = "animations/hold.json";
        animator.controller =
            AssetRef<AnimatorController>(AnimatorController::LoadAsset(Json::parse(HoldController), ctx), "animations/hold");
    }
};

TEST_F(AnimatorHeldPose, CodeMovesOfAHeldPoseAreOverruledAtTheNextStep) {
    animator.Advance(1.0f);  // past the end: holds 90 degrees and the constant position
    animator.Advance(0.1f);
    ASSERT_NEAR(arm.transform().localEulerAngles().x, 90.0f, 1e-3f);

    arm.transform().SetLocalEulerAngles({10, 0, 0});
    arm.transform().SetLocalPosition({3, 3, 3});
    animator.Advance(0.1f);
    EXPECT_NEAR(arm.transform().localEulerAngles().x, 90.0f, 1e-3f);
    // The position track has a single key, so its value holds at every time.
    EXPECT_EQ(arm.transform().localPosition(), (Vector3{0, 1, 0}));
}

TEST_F(AnimatorHeldPose, AnUnchangedPoseIsNotWrittenAgain) {
    animator.Advance(1.0f);
    // The version changes when a pose is written, so an equal number after two more steps means no
    // write took place.
    uint32_t versionHeld = arm.transform().poseVersion();
    animator.Advance(0.1f);
    animator.Advance(0.1f);
    EXPECT_EQ(arm.transform().poseVersion(), versionHeld);
}

TEST_F(AnimatorHeldPose, StatesSharingAClipBothPoseIt) {
    animator.Play("Lie");
    animator.Advance(0.25f);
    // Half-way to the key at 0.5 s, so half of 90 degrees.
    EXPECT_NEAR(arm.transform().localEulerAngles().x, 45.0f, 1e-3f);
}

}  // namespace
