// Animation controllers and the Animator: clip sampling, speed, triggers,
// hard switches, rest poses, root motion, clones and controller files.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TempAssetFolder.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/rendering/MeshRenderer.h"

using namespace skirmish;

namespace {

// A humanoid of primitives in miniature: Body with an Arm; clips swing the
// arm (x rotation) and bob the body (y position).
const char* const HumanoidController = R"({
  "defaultState": "Idle",
  "clips": {
    "idle":  { "loop": true, "tracks": [ { "path": "Body", "property": "position", "keys": [[0, 0,1,0], [1, 0,1.2,0], [2, 0,1,0]] } ] },
    "swing": { "loop": true, "tracks": [ { "path": "Body/Arm", "property": "rotation", "keys": [[0, 0,0,0], [0.5, 40,0,0], [1, 0,0,0]] } ] },
    "hit":   { "loop": false, "tracks": [ { "path": "Body/Arm", "property": "rotation", "keys": [[0, 0,0,0], [0.4, 20,0,0]] } ] },
    "die":   { "loop": false, "tracks": [ { "path": "Body/Arm", "property": "rotation", "keys": [[0, 0,0,0], [1, 90,0,0]] } ] }
  },
  "states": [
    { "name": "Idle", "clip": "idle" },
    { "name": "Walk", "clip": "swing" },
    { "name": "Chase", "clip": "swing", "speed": 2 },
    { "name": "Damage", "clip": "hit", "next": "Idle" },
    { "name": "Death", "clip": "die" },
    { "name": "Slide", "clip": { "loop": false, "tracks": [ { "path": "", "property": "position", "keys": [[0, 0,0,0], [1, 0,0,4]] } ] } }
  ],
  "transitions": [
    { "from": "Any", "to": "Death", "trigger": "Death" },
    { "from": ["Idle", "Walk", "Chase"], "to": "Damage", "trigger": "Damage" }
  ]
})";

// These tests put an Animator on a tiny Unit/Body/Arm hierarchy, feed it a controller parsed from
// JSON text, move time on and read the transforms back. Time moves in two ways: Animator::Advance
// drives one animator directly, while World::Step and World::RunFor go through the AnimationModule
// and the world's clock. A test usually enters a state with Play or SetTrigger first, and the
// expected angles follow from linear interpolation between the keys of the shared controller text.
// The last group leaves the Animator out and checks how controller files load, and which field an
// error names when they do not.
AssetRef<AnimatorController> ControllerFrom(const char* text) {
    LoadContext ctx;
    // The context carries the file name with its extension, the reference the path without it. The
    // second form, 'animations/test', is the one the unknown-state warning quotes further down.
    ctx.file = "animations/test.json";
    return AssetRef<AnimatorController>(AnimatorController::LoadAsset(Json::parse(text), ctx), "animations/test");
}

// The object names are part of the contract: the clips address "Body" and "Body/Arm" relative to
// the object that holds the Animator, so renaming or re-parenting a child here leaves its tracks
// without a target.
class AnimatorFixture : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the world must come first and each parent before
    // its child; the references below are bound from it.
    World world;
    GameObject& unit = world.CreateGameObject("Unit");
    GameObject& body = world.CreateGameObject("Body", &unit.transform());
    GameObject& arm = world.CreateGameObject("Arm", &body.transform());
    Animator& animator = unit.AddComponent<Animator>();

    void SetUp() override {
        // A rest position away from zero lets tests tell a part returned to its rest pose from one
        // reset to the origin.
        arm.transform().SetLocalPosition({0.5f, 0.4f, 0});
        animator.controller = ControllerFrom(HumanoidController);
    }
    // Folds an angle reported in the 0 to 360 range into a signed one: 350 becomes -10, 20 stays
    // 20. Without this, a tiny negative rotation would read as almost 360 and fail the checks for
    // a swing near 0.
    float ArmSwingDegrees() const {
        float x = arm.transform().localEulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
};

// Nothing draws the world: meshes keep their pose, parts game code reads are posed,
// and the state's time runs on either way.
TEST_F(AnimatorFixture, UndrawnWorldPosesOnlyWhatGameCodeReads) {
    // The mesh makes the arm a part that matters to drawing alone, which is what allows its pose
    // to be skipped.
    arm.AddComponent<MeshRenderer>();
    world.Module<AnimationModule>().SetDrawn(false);
    animator.Play("Walk");
    world.RunFor(0.25f);
    EXPECT_NEAR(ArmSwingDegrees(), 0, 1e-4f) << "an arm with only a mesh is not posed";
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.25f, 0.02f);

    world.Module<AnimationModule>().SetDrawn(true);
    // The state has reached about 0.25 + 1/60 s, so the arm should stand near 21 degrees. Had time
    // stopped while undrawn, this one step would give little more than 1 degree, far below the
    // limit of 15.
    world.Step(1.0f / 60);
    EXPECT_GT(ArmSwingDegrees(), 15) << "drawn again, it takes the pose of the time reached";

    // A marker point under the arm (a muzzle): the arm is read through it.
    World headless;
    // A second world is used so that the muzzle hierarchy is undrawn from its first step.
    headless.Module<AnimationModule>().SetDrawn(false);
    GameObject& gunner = headless.CreateGameObject("Unit");
    GameObject& gunnerBody = headless.CreateGameObject("Body", &gunner.transform());
    GameObject& gunnerArm = headless.CreateGameObject("Arm", &gunnerBody.transform());
    gunnerArm.AddComponent<MeshRenderer>();
    // The muzzle carries no mesh, so it counts as something game code may read, and its parent has
    // to be posed for its world position to be right.
    GameObject& muzzle = headless.CreateGameObject("Muzzle", &gunnerArm.transform());
    muzzle.transform().SetLocalPosition({0, 0, 1});
    Animator& gunnerAnimator = gunner.AddComponent<Animator>();
    gunnerAnimator.controller = ControllerFrom(HumanoidController);
    gunnerAnimator.Play("Walk");
    headless.RunFor(0.25f);
    // At 0.25 s the arm is turned by about 20 degrees, which moves a point one unit ahead by
    // sin(20) = 0.34 vertically. The absolute value keeps the test independent of the rotation's
    // sign.
    EXPECT_GT(std::fabs(muzzle.transform().position().y), 0.3f) << "the swing lifts the muzzle";
}

// Game code takes over a part nobody drew (a part thrown off at death): it
// leaves from the pose a drawn world shows after the last step, even when a
// state was switched to since, and is posed from then on.
TEST_F(AnimatorFixture, HandedOverPartTakesTheDrawnPoseAndIsPosedFromThen) {
    World drawn;
    GameObject& twin = drawn.CreateGameObject("Unit");
    GameObject& twinBody = drawn.CreateGameObject("Body", &twin.transform());
    GameObject& twinArm = drawn.CreateGameObject("Arm", &twinBody.transform());
    // The twin must repeat the position SetUp gives the fixture's arm, or the world positions
    // compared below would differ for a reason unrelated to animation.
    twinArm.transform().SetLocalPosition({0.5f, 0.4f, 0});
    twinArm.AddComponent<MeshRenderer>();
    Animator& twinAnimator = twin.AddComponent<Animator>();
    twinAnimator.controller = ControllerFrom(HumanoidController);
    twinAnimator.Play("Walk");
    drawn.RunFor(0.25f);

    arm.AddComponent<MeshRenderer>();
    world.Module<AnimationModule>().SetDrawn(false);
    animator.Play("Walk");
    world.RunFor(0.25f);
    ASSERT_NEAR(ArmSwingDegrees(), 0, 1e-4f) << "not posed while nobody draws";

    // Play puts the animator at the start of Death, where the arm's angle is 0, while the last
    // step belonged to Walk at about 20 degrees. HandOver has to give the Walk pose, so the order
    // of these two calls is the point of the test.
    animator.Play("Death");  // the unit dies in this frame, before the animator's step
    animator.HandOver(arm.transform());
    // The twin went through the same Play and RunFor while drawn, so its arm is the reference for
    // what a viewer would have seen.
    EXPECT_EQ(arm.transform().localRotation(), twinArm.transform().localRotation());
    EXPECT_EQ(arm.transform().position(), twinArm.transform().position());

    world.RunFor(1.0f);
    // The death clip turns the arm to 90 degrees in 1 s. The limit of 80 leaves room for how
    // RunFor splits that second into steps.
    EXPECT_GT(ArmSwingDegrees(), 80) << "posed on by the death clip though nobody draws";
}

// No Play call is made: the default state has to take effect by itself. The body's height goes
// from 1 to 1.2 in the first second, so 0.5 s gives 1.1.
TEST_F(AnimatorFixture, StartsInTheDefaultStateAndSamplesBetweenKeys) {
    world.Step(0.25f);
    world.Step(0.25f);  // 0.5 s into "idle": half-way between the first two keys
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_NEAR(body.transform().localPosition().y, 1.1f, 1e-4f);
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.5f, 1e-5f);
}

TEST_F(AnimatorFixture, LoopingClipWrapsAndOnceClipHoldsItsLastFrame) {
    animator.Play("Walk");
    animator.Advance(1.25f);  // a loop of 1 s: the pose of 0.25 s
    EXPECT_NEAR(ArmSwingDegrees(), 20.0f, 1e-3f);

    animator.Play("Death");
    // Play restarted the time, so this samples Death at 0.5 s: half of 90 degrees is 45. The next
    // advance reaches 5.5 s, beyond the last key at 1 s, and the pose stays at 90. Death has no
    // "next", so the state stays too.
    animator.Advance(0.5f);
    EXPECT_NEAR(ArmSwingDegrees(), 45.0f, 1e-3f);
    animator.Advance(5.0f);
    EXPECT_NEAR(ArmSwingDegrees(), 90.0f, 1e-3f);
    EXPECT_EQ(animator.CurrentStateName(), "Death");
}

TEST_F(AnimatorFixture, SpeedScalesPlaybackTogetherWithTheStateSpeed) {
    animator.Play("Walk");
    animator.speed = 2;
    animator.Advance(0.125f);
    EXPECT_NEAR(ArmSwingDegrees(), 20.0f, 1e-3f);  // clip time 0.25 s

    animator.Play("Chase");  // the state plays at twice the clip's rate
    // Both factors multiply: 0.0625 s x 2 (animator) x 2 (state) = 0.25 s. The state time is
    // therefore counted in clip time, not in elapsed time.
    animator.Advance(0.0625f);
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.25f, 1e-5f);
    EXPECT_NEAR(ArmSwingDegrees(), 20.0f, 1e-3f);

    // Speed 0 freezes the state time where it is and does not reset it.
    animator.speed = 0;
    animator.Advance(1.0f);
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.25f, 1e-5f);
}

// The first step covers 0.5 s at half scale and adds 0.25 s to the state; the second runs at scale
// 0 and adds nothing. World::Step is needed here because the scale belongs to the world's time.
TEST_F(AnimatorFixture, FollowsTheWorldsScaledTime) {
    animator.Play("Walk");
    world.time.timeScale = 0.5f;
    world.Step(0.5f);
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.25f, 1e-5f);
    world.time.timeScale = 0;
    world.Step(0.5f);
    EXPECT_NEAR(animator.stateTimeSeconds(), 0.25f, 1e-5f);
}

// One row of the trigger table: the state to start in, the triggers in the order they are set, and
// the state expected after a single advance.
struct TriggerCase {
    const char* from;
    std::vector<const char*> triggers;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. A failing row then reads like "Idle + Damage Death -> Death" instead of raw bytes.
void PrintTo(const TriggerCase& c, std::ostream* out) {
    *out << c.from << " +";
    for (const char* trigger : c.triggers) *out << " " << trigger;
    *out << " -> " << c.expected;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one AnimatorFixture already has.
class AnimatorTriggers : public AnimatorFixture, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(AnimatorTriggers, TakeTheTransitionThatLeavesTheStatePlaying) {
    const TriggerCase& c = GetParam();
    animator.Play(c.from);
    for (const char* trigger : c.triggers) animator.SetTrigger(trigger);
    EXPECT_EQ(animator.CurrentStateName(), c.from) << "a trigger waits for the animator's step";
    // The advance is kept far shorter than the 0.4 s "hit" clip, so a unit that enters Damage
    // cannot already have moved on to Idle when the state is checked.
    animator.Advance(0.01f);
    EXPECT_EQ(animator.CurrentStateName(), c.expected);
    // The step consumes the triggers whether or not a transition used them, so even "Jump", which
    // no transition names, must be cleared.
    for (const char* trigger : c.triggers) EXPECT_FALSE(animator.IsTriggerSet(trigger)) << trigger;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorTriggers,
    ::testing::Values(TriggerCase{"Idle", {"Damage"}, "Damage"}, TriggerCase{"Chase", {"Damage"}, "Damage"},
                      TriggerCase{"Walk", {"Death"}, "Death"}, TriggerCase{"Damage", {"Death"}, "Death"},
                      // No transition leaves Death on Damage, and Death does not restart itself.
                      TriggerCase{"Death", {"Damage"}, "Death"}, TriggerCase{"Death", {"Death"}, "Death"},
                      TriggerCase{"Idle", {"Jump"}, "Idle"},
                      // Both in one frame end in Death, in either order.
                      TriggerCase{"Idle", {"Damage", "Death"}, "Death"},
                      TriggerCase{"Idle", {"Death", "Damage"}, "Death"}));

TEST_F(AnimatorFixture, AnUntakenTriggerIsDroppedNotKeptForLater) {
    animator.Play("Death");
    animator.SetTrigger("Damage");
    animator.Advance(0.01f);
    // Idle does have a transition on Damage, so a trigger left over from the Death state would be
    // taken by the next advance and show up as Damage.
    animator.Play("Idle");
    animator.Advance(0.01f);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

// The Death transition starts from "Any", so it would fire from the default state if the reset
// left the trigger set.
TEST_F(AnimatorFixture, ResetTriggerWithdrawsItBeforeTheStep) {
    animator.SetTrigger("Death");
    animator.ResetTrigger("Death");
    animator.Advance(0.01f);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

TEST_F(AnimatorFixture, OnceStateWithNextGoesThereWhenItsClipEnds) {
    animator.SetTrigger("Damage");
    animator.Advance(0.01f);
    ASSERT_TRUE(animator.IsPlaying("Damage"));
    // The "hit" clip lasts 0.4 s. After 0.01 + 0.3 s the state is at most at 0.31 s and still
    // plays; another 0.2 s takes it past the end, and "next" leads back to Idle.
    animator.Advance(0.3f);
    EXPECT_TRUE(animator.IsPlaying("Damage"));
    animator.Advance(0.2f);
    EXPECT_TRUE(animator.IsPlaying("Idle"));
}

TEST_F(AnimatorFixture, PlayIsAHardSwitchThatRestartsTheState) {
    animator.Play("Walk");
    animator.Advance(0.3f);
    EXPECT_TRUE(animator.IsPlaying("Walk"));
    EXPECT_FALSE(animator.IsPlaying("Idle"));
    // Playing the state that is already current is not ignored: its time goes from 0.3 s back to
    // 0.
    animator.Play("Walk");
    EXPECT_FLOAT_EQ(animator.stateTimeSeconds(), 0.0f);

    // The capture must exist before the two calls, since it counts the messages logged while it
    // lives. An unknown name keeps Walk playing and warns on the first request, not on the second.
    LogCapture log;
    animator.Play("Fly");
    animator.Play("Fly");
    EXPECT_TRUE(animator.IsPlaying("Walk"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "Animator on 'Unit': no state named 'Fly' in 'animations/test'"), 1)
        << "once, not once per tick";
}

TEST_F(AnimatorFixture, PropertiesTheClipDoesNotAnimateReturnToTheirRestPose) {
    Vector3 armRestPosition = arm.transform().localPosition();
    animator.Play("Walk");
    animator.Advance(0.5f);
    ASSERT_NEAR(ArmSwingDegrees(), 40.0f, 1e-3f);
    // The idle clip has a track for the body's position and none for the arm, so nothing in it
    // would turn the arm back from 40 degrees. The animator has to restore the rest rotation
    // itself.
    animator.Play("Idle");
    animator.Advance(0.1f);
    EXPECT_NEAR(ArmSwingDegrees(), 0.0f, 1e-3f);
    EXPECT_EQ(arm.transform().localPosition(), armRestPosition);
}

// An empty track path addresses the Animator's own object. Without root motion such a track is
// skipped, so the unit keeps the position game code gave it, though the state time still runs on.
TEST_F(AnimatorFixture, TracksOnItsOwnObjectMoveItOnlyWithRootMotion) {
    unit.transform().SetPosition({1, 0, 0});
    animator.Play("Slide");
    animator.Advance(0.5f);
    EXPECT_EQ(unit.transform().position(), Vector3(1, 0, 0));

    animator.applyRootMotion = true;
    // The state time is now 0.5 + 0.25 = 0.75 s, and 0.75 x 4 gives z = 3. The key value is
    // applied as an absolute local position; counting from the moment root motion was enabled
    // would give 1.
    animator.Advance(0.25f);
    EXPECT_NEAR(unit.transform().localPosition().z, 3.0f, 1e-4f);
}

TEST_F(AnimatorFixture, AnimatorWithoutControllerIgnoresEveryRequest) {
    // Replaces the controller that SetUp assigned with an empty reference. Requests made in this
    // condition must do nothing, and the state name reads as an empty string.
    animator.controller = {};
    animator.Play("Walk");
    animator.SetTrigger("Death");
    world.Step(0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "");
    EXPECT_FALSE(animator.IsPlaying("Walk"));
}

TEST_F(AnimatorFixture, CloneAnimatesItsOwnChildrenFromTheDefaultState) {
    animator.Play("Walk");
    animator.Advance(0.5f);
    // The copy is taken while the original's arm stands at 40 degrees. Both animators share one
    // controller asset, so the later checks show that the pose and the bound child objects are
    // kept per animator.
    GameObject& copy = world.Instantiate(unit);
    Animator* copied = copy.GetComponent<Animator>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->controller, animator.controller);

    copied->Play("Death");
    copied->Advance(1.0f);
    Transform* copiedArm = copy.transform().Find("Body/Arm");
    ASSERT_NE(copiedArm, nullptr);
    EXPECT_NEAR(copiedArm->localEulerAngles().x, 90.0f, 1e-3f);
    EXPECT_NEAR(ArmSwingDegrees(), 40.0f, 1e-3f) << "the original's arm must not move";
}

TEST_F(AnimatorFixture, RebindFindsARebuiltModelAndKeepsTheStatePlaying) {
    animator.Play("Walk");
    animator.Advance(0.1f);
    // Removal has to be immediate, so that the new arm is the one found under "Body/Arm" when
    // Rebind runs. From here on the fixture's arm reference is dead and ArmSwingDegrees must not
    // be called, which is why the new arm's angle is read directly.
    world.DestroyImmediate(arm);
    GameObject& newArm = world.CreateGameObject("Arm", &body.transform());
    animator.Rebind();
    // Rebind keeps the state time: 0.1 + 0.15 = 0.25 s gives 20 degrees. A restarted state would
    // give 12.
    animator.Advance(0.15f);
    EXPECT_TRUE(animator.IsPlaying("Walk"));
    EXPECT_NEAR(newArm.transform().localEulerAngles().x, 20.0f, 1e-3f);
}

TEST_F(AnimatorFixture, AnotherControllerStartsFromItsDefaultState) {
    animator.Play("Walk");
    animator.Advance(0.1f);
    // B is listed second, so simply taking the first state would be noticed. Neither state has a
    // clip, so the 8 degrees the arm had reached under the old controller must be undone by the
    // switch itself, with no Rebind call.
    animator.controller = ControllerFrom(R"({"defaultState": "B", "states": [{"name": "A"}, {"name": "B"}]})");
    animator.Advance(0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "B");
    EXPECT_NEAR(ArmSwingDegrees(), 0.0f, 1e-3f) << "the old controller's pose is undone";
}

// An animator leaves the module when its object or the animator itself is
// removed; the others keep stepping.
TEST_F(AnimatorFixture, RemovedAnimatorsLeaveTheOthersStepping) {
    GameObject& second = world.Instantiate(unit);
    GameObject& third = world.Instantiate(unit);
    auto& module = world.Module<AnimationModule>();
    world.Step(0.1f);
    EXPECT_EQ(module.animatorCount(), 3u);
    world.Destroy(unit);
    // This removes the component and leaves its object alive, so the object can still be asked for
    // an Animator below. The line before removes a whole object, the other way an animator can go.
    world.Destroy(*second.GetComponent<Animator>());
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_EQ(module.animatorCount(), 1u);
    EXPECT_EQ(second.GetComponent<Animator>(), nullptr);
    // The third animator took part in three steps of 0.1 s, including those in which its
    // neighbours were being removed.
    EXPECT_NEAR(third.GetComponent<Animator>()->stateTimeSeconds(), 0.3f, 1e-5f);
}

// Disabling stops the state without restoring the rest pose: the arm stays at the angle it had
// reached.
TEST_F(AnimatorFixture, DisabledAnimatorHoldsItsPose) {
    animator.Play("Walk");
    world.Step(0.25f);
    float swing = ArmSwingDegrees();
    animator.SetEnabled(false);
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(ArmSwingDegrees(), swing);
}

TEST(AnimatorControllerFile, LoadsByNameFromTheAnimationsFolder) {
    TempAssetFolder assets;
    assets.Write("animations/Knight.json", HumanoidController);
    // A bare name is resolved to the animations folder, and the resulting path drops the ".json"
    // extension.
    AssetRef<AnimatorController> loaded = AssetRef<AnimatorController>::Load("Knight");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.path(), "animations/Knight");
    EXPECT_EQ(loaded->name, "Knight");
    EXPECT_EQ(loaded->defaultState, "Idle");
    ASSERT_NE(loaded->FindState("Chase"), nullptr);
    // Walk and Chase both name "swing" and must refer to the same clip object. Their different
    // speeds belong to the states, so sharing does not mix them up.
    EXPECT_EQ(loaded->FindState("Chase")->clip, loaded->FindState("Walk")->clip) << "named clips are shared";
    EXPECT_FLOAT_EQ(loaded->FindState("Death")->clip->lengthSeconds, 1.0f);
    ASSERT_EQ(loaded->transitions.size(), 2u);
    EXPECT_TRUE(loaded->transitions[0].FromAnyState());
}

// Clip a takes its length from its last key (0.7 s), b has an explicit 2 s that outlasts its keys,
// and c has a length of 3 s with no tracks at all.
TEST(AnimatorControllerFile, ClipLengthIsTheLastKeyUnlessGivenInEitherSpelling) {
    auto controller = ControllerFrom(R"({"clips": {
        "a": {"tracks": [{"path": "Arm", "property": "scale", "keys": [[0, 1,1,1], [0.7, 2,2,2]]}]},
        "b": {"lengthSeconds": 2, "tracks": [{"path": "Arm", "property": "scale", "keys": [[0, 1,1,1], [0.7, 2,2,2]]}]},
        "c": {"length": 3}},
      "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}, {"name": "C", "clip": "c"}]})");
    EXPECT_FLOAT_EQ(controller->FindState("A")->clip->lengthSeconds, 0.7f);
    EXPECT_FLOAT_EQ(controller->FindState("B")->clip->lengthSeconds, 2.0f);
    EXPECT_FLOAT_EQ(controller->FindState("C")->clip->lengthSeconds, 3.0f);
}

// A controller text with one mistake, and the path of the field the error message must name.
struct BadController {
    const char* description;
    const char* field;
};
void PrintTo(const BadController& c, std::ostream* out) { *out << c.field; }

class AnimatorControllerErrors : public ::testing::TestWithParam<BadController> {};

TEST_P(AnimatorControllerErrors, NameTheFieldAndNeverLoadHalfAController) {
    LoadContext ctx;
    ctx.file = "animations/bad.json";
    try {
        AnimatorController::LoadAsset(Json::parse(GetParam().description), ctx);
        // FAIL records the failure and returns from the test body, so a controller that loads by
        // mistake does not reach the catch block.
        FAIL() << "loaded a bad controller";
    } catch (const DataError& error) {
        // The closing quote is part of the search, so "states" does not match a message about
        // 'states[0].clip'.
        EXPECT_NE(std::string(error.what()).find(std::string("field '") + GetParam().field + "'"), std::string::npos)
            << error.what();
    }
}

// The rows cover references to unknown clips and states, a repeated name (reported at its second
// use), missing or unknown fields, key times that go backwards, a key with three numbers instead
// of four, and a length that is negative or given in both spellings. A new validation rule needs a
// row with the exact indexed path.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorControllerErrors,
    ::testing::Values(
        BadController{R"({"states": []})", "states"},
        BadController{R"({"states": [{"name": "Idle", "clip": "missing"}]})", "states[0].clip"},
        BadController{R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "states[1].name"},
        BadController{R"({"states": [{"name": "Idle", "next": "Nowhere"}]})", "states[0].next"},
        BadController{R"({"defaultState": "Run", "states": [{"name": "Idle"}]})", "defaultState"},
        BadController{R"({"states": [{"name": "Idle"}], "transitions": [{"to": "Death", "trigger": "Death"}]})",
                      "transitions[0].to"},
        BadController{R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Walk", "to": "Idle", "trigger": "X"}]})",
                      "transitions[0].from"},
        BadController{R"({"states": [{"name": "Idle"}], "transitions": [{"to": "Idle"}]})", "transitions[0].trigger"},
        BadController{R"({"clips": {"a": {"tracks": [{"path": "Arm", "property": "colour", "keys": [[0,0,0,0]]}]}}, "states": [{"name": "Idle"}]})",
                      "clips.a.tracks[0].property"},
        BadController{R"({"clips": {"a": {"tracks": [{"path": "Arm", "property": "scale", "keys": [[1,0,0,0], [0.5,1,1,1]]}]}}, "states": [{"name": "Idle"}]})",
                      "clips.a.tracks[0].keys"},
        BadController{R"({"clips": {"a": {"tracks": [{"path": "Arm", "property": "scale", "keys": [[0,1,1]]}]}}, "states": [{"name": "Idle"}]})",
                      "clips.a.tracks[0].keys"},
        BadController{R"({"states": [{"name": "Idle", "clip": {"length": 1, "lengthSeconds": 1}}]})",
                      "states[0].clip.lengthSeconds"},
        BadController{R"({"states": [{"name": "Idle", "clip": {"length": -1}}]})", "states[0].clip.length"},
        BadController{R"({"states": [{"name": "Idle", "sped": 2}]})", "states[0].sped"}));

}  // namespace
