// The mover (moves through the rigid body: forward with turning, backwards
// without, climbing, sinking, the settling routine) and the animation switcher.

#include <gtest/gtest.h>

#include <vector>

#include "flow/GameManager.h"
#include "platform/Log.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCAnimator.h"
#include "units/NPCMovement.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Steps a small world frame by frame and checks how far and which way units move, then which state
// an animation switcher plays. The movement fixture builds one unit and a goal; its tests start
// the mover, run frames and compare the transform with speed times time. A move requested in one
// frame reaches the transform in the next physics step, so expected distances are one step short.
// The animation fixture registers a controller before building the unit that names it, and its
// tests separate states entered at once from those that wait for a frame.
constexpr float kStepSeconds = 0.02f;  // one physics step per frame

class Mover : public UnitField {
protected:
    NPCBehaviour* unit = nullptr;
    NPCMovement* mover = nullptr;
    Transform* goal = nullptr;

    void SetUp() override {
        UnitField::SetUp();
        unit = &SetUpUnit(UnitTemplate("Mover"));
        mover = unit->GetNPCMovement();
        goal = &world.CreateGameObject("Goal").transform();
        // The goal lies at a right angle to the unit, which starts at the origin facing +z.
        // Turning therefore shows as a yaw near 90 and travel along +x, while backing away without
        // turning shows as travel along -z with x unchanged.
        goal->SetPosition({10, 0, 0});
    }

    // Frames of one physics step each; the battle manager steps the mover in
    // every frame's update and the physics applies the move in the next step.
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(kStepSeconds);
    }
    // The distance a mover at `speed` covers in `frames` frames, the last
    // frame's request still pending.
    static float Covered(float speed, int frames) { return speed * kStepSeconds * static_cast<float>(frames - 1); }
};

}  // namespace

TEST_F(Mover, StartWithoutTargetNeverMovesButStillSettles) {
    // The flags after the target are turning, climbing and sinking, in that order. Climbing is
    // asked for here so that the height check below can prove that a missing target blocks it.
    mover->StartMovement(nullptr, true, true, false);
    EXPECT_FALSE(FieldOf<bool>(*mover, "CanMove"));
    EXPECT_TRUE(FieldOf<bool>(*mover, "tmpcheck"));

    Rigidbody& body = *unit->GetComponent<Rigidbody>();
    // The two runs bracket the settling time: the body is still unconstrained at 2.9 s and must be
    // frozen by 3.1 s.
    world.RunFor(2.9f);
    EXPECT_EQ(body.constraints, RigidbodyConstraints::None);
    EXPECT_NEAR(unit->transform().position().y, 0, 1e-4f) << "no climb without a target";
    world.RunFor(0.2f);
    EXPECT_EQ(body.constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
}

TEST_F(Mover, StoppedMoverIgnoresAStartWithoutTarget) {
    // This first start has a target and sets turning on and climbing off. The later start without
    // a target passes the opposite values, so either flag changing would show that it had been
    // taken.
    mover->StartMovement(goal, true, false, false);
    EXPECT_TRUE(FieldOf<bool>(*mover, "CanMove"));
    mover->StopMovement();
    mover->StartMovement(nullptr, false, true, true);
    EXPECT_FALSE(FieldOf<bool>(*mover, "CanMove"));
    EXPECT_TRUE(FieldOf<bool>(*mover, "canRotate")) << "flags stay as the last start with a target set them";
    EXPECT_FALSE(FieldOf<bool>(*mover, "moveUp"));

    const Vector3 before = unit->transform().position();
    RunFrames(10);
    EXPECT_NEAR((unit->transform().position() - before).magnitude(), 0, 1e-4f);
}

TEST_F(Mover, BacksAwayAlongItsAxisWithoutTurning) {
    mover->MoveSpeed = 10;
    mover->StartMovement(goal, false, false, false);
    RunFrames(11);
    const Vector3 at = unit->transform().position();
    // Ten of the eleven requests have been applied: 10 * 0.02 * 10 = 2 units. One step is 0.2, so
    // the 0.05 tolerance catches a single step too many or too few.
    EXPECT_NEAR(at.z, -Covered(10, 11), 0.05f);
    EXPECT_NEAR(at.x, 0, 1e-3f);
    EXPECT_NEAR(unit->transform().eulerAngles().y, 0, 1e-3f);
}

class MoverFrameRate : public Mover, public ::testing::WithParamInterface<float> {};

TEST_P(MoverFrameRate, CoversMoveSpeedPerSecondAtAnyFrameRate) {
    const float fps = GetParam();
    mover->MoveSpeed = 6;
    goal->SetPosition({0, 0, -100});
    mover->StartMovement(goal, false, false, false);  // straight back, no turning
    // Two seconds at speed 6 give 12 units. The slack is about 0.32 at 30 frames per second and
    // 0.16 at 144, so a speed applied per frame instead of per second would fail.
    world.RunFor(2.0f, fps);
    // Frames and physics steps need not line up; allow for one of each at the ends.
    const float slack = 6 * (1.0f / fps + kStepSeconds);
    EXPECT_NEAR(unit->transform().position().z, -12, slack) << fps << " frames per second";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, MoverFrameRate, ::testing::Values(30.0f, 50.0f, 60.0f, 144.0f));

TEST_F(Mover, RunsForwardWhileTurningTowardsItsTarget) {
    mover->MoveSpeed = 5;
    mover->StartMovement(goal, true, false, false);
    RunFrames(21);
    // RotateSpeed 360 at 0.02 s a frame turns the whole way at every step.
    const Transform& self = unit->transform();
    EXPECT_GT(Vector3::Dot(self.forward(), (goal->position() - self.position()).normalized()), 0.999f);
    EXPECT_NEAR(self.eulerAngles().y, 90, 1.0f);
    // Twenty applied steps of 0.1 make 2 units, so x has to pass 1.8. The sideways limit below
    // leaves room for about one step taken before the unit has turned.
    EXPECT_GT(unit->transform().position().x, Covered(5, 21) - 0.2f);
    EXPECT_NEAR(unit->transform().position().z, 0, 0.15f);
}

TEST_F(Mover, ClimbsWhileBackingAwayInTheSameStep) {
    Rigidbody& body = *unit->GetComponent<Rigidbody>();
    // Gravity is switched on beforehand so that the later check proves climbing turns it off,
    // rather than finding it off already.
    body.useGravity = true;
    mover->MoveSpeed = 10;
    mover->StartMovement(goal, false, true, false);
    RunFrames(11);
    EXPECT_FALSE(body.useGravity);
    // Height and backward travel each reach the full 2 units. The climb is added to the horizontal
    // move and does not share its speed, so the path itself is about 2.8 units long.
    EXPECT_NEAR(unit->transform().position().y, Covered(10, 11), 0.05f);
    EXPECT_NEAR(unit->transform().position().z, -Covered(10, 11), 0.05f);
}

TEST_F(Mover, SinksWithGravityOn) {
    Rigidbody& body = *unit->GetComponent<Rigidbody>();
    body.useGravity = false;
    mover->MoveSpeed = 4;
    mover->StartMovement(goal, true, false, true);
    RunFrames(11);
    EXPECT_TRUE(body.useGravity);
    // Ten applied steps at speed 4 give 0.8 units. The tolerance leaves no room for free fall on
    // top: 0.2 s of ordinary gravity would add roughly another 0.2, so the mover alone must
    // account for the descent.
    EXPECT_NEAR(unit->transform().position().y, -Covered(4, 11), 0.05f);
}

TEST_F(Mover, DebugModeLogsTheTargetAtEveryStep) {
    LogCapture log;
    mover->StartMovement(goal, true, false, false);
    RunFrames(3);
    // The first three frames run with debugging off and must leave no line naming the target. The
    // count of 3 after the next three frames then means exactly one line per step.
    EXPECT_EQ(log.Count(LogLevel::Info, "Goal"), 0);
    mover->CanDebug = true;
    RunFrames(3);
    EXPECT_EQ(log.Count(LogLevel::Info, "Goal"), 3);
}

TEST_F(Mover, BattleStartHandsTheBodyToPhysicsAndDeathSwitchesGravityOn) {
    Rigidbody& body = *unit->GetComponent<Rigidbody>();
    // The kinematic state is a precondition: without it the next check would pass even if the
    // handover did nothing.
    ASSERT_TRUE(body.isKinematic);
    mover->ChangeRigidBodyProperty();
    EXPECT_FALSE(body.isKinematic);
    // Cleared by hand so that the final check can only pass if the death call itself sets it.
    body.useGravity = false;
    mover->MoverDead();
    EXPECT_TRUE(body.useGravity);
}

// The battle manager steps only the movers that move, from a list it keeps between
// frames: a mover started or stopped by any path, and a listed unit or mover leaving
// the scene, must show in the very next frames.
TEST_F(Mover, EveryStartStopAndRemovalReachesTheNextFrames) {
    NPCBehaviour& second = SetUpUnit(UnitTemplate("Second", NPCTeams::TeamA, NPCTypes::Melee, {20, 0, 0}));
    NPCBehaviour& third = SetUpUnit(UnitTemplate("Third", NPCTeams::TeamA, NPCTypes::Melee, {40, 0, 0}));
    NPCMovement& secondMover = *second.GetNPCMovement();
    NPCMovement& thirdMover = *third.GetNPCMovement();
    // Which of the units still in the scene move over a few frames.
    const auto whoMoves = [&](std::vector<NPCBehaviour*> units) {
        // Positions are taken anew on every call, so each answer covers only its own five frames
        // and not movement left from an earlier call.
        std::vector<Vector3> before;
        for (NPCBehaviour* u : units) before.push_back(u->transform().position());
        RunFrames(5);
        std::vector<bool> moved;
        for (size_t i = 0; i < units.size(); ++i)
            moved.push_back((units[i]->transform().position() - before[i]).magnitude() > 0.05f);
        return moved;
    };
    using Moved = std::vector<bool>;

    // A baseline with nobody started, so that later answers can be put down to the calls between
    // them.
    EXPECT_EQ(whoMoves({unit, &second, &third}), (Moved{false, false, false}));
    mover->StartMovement(goal, false, false, false);
    EXPECT_EQ(whoMoves({unit, &second, &third}), (Moved{true, false, false}));

    // Given a course, then stopped, then switched on through its data.
    secondMover.StartMovement(goal, false, false, false);
    // Start and stop happen with no frame between them, so no request reaches physics and the
    // second unit must not move at all.
    secondMover.StopMovement();
    EXPECT_EQ(whoMoves({unit, &second, &third}), (Moved{true, false, false}));
    // Writes the field directly instead of calling StartMovement, so the list has to notice a
    // change made behind the mover's methods. The course from the earlier start is still in place
    // and gives the unit somewhere to go.
    SetField(secondMover, "CanMove", true);
    EXPECT_EQ(whoMoves({unit, &second, &third}), (Moved{true, true, false}));

    // A moving unit leaves the scene; the others go on, and a new start still shows.
    world.Destroy(unit->gameObject());
    // The destroyed unit is left out of the list because the lambda reads every pointer it is
    // given.
    EXPECT_EQ(whoMoves({&second, &third}), (Moved{true, false}));
    thirdMover.StartMovement(goal, false, false, false);
    EXPECT_EQ(whoMoves({&second, &third}), (Moved{true, true}));

    // A moving unit loses its mover alone (its last request is still taken by physics).
    world.Destroy(secondMover);
    // These frames let the last pending move be applied before positions are sampled; otherwise it
    // would count as movement by a unit that no longer has a mover.
    RunFrames(2);
    EXPECT_EQ(whoMoves({&second, &third}), (Moved{false, true}));
}

namespace {

class AnimationSwitch : public UnitField {
protected:
    NPCAnimator* switcher = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        UnitField::SetUp();
        // Every state plays the same looping clip with a constant scale, so only the state name
        // and its time tell them apart. The transitions name no source state, and just Death and
        // Damage have one; the other states can be reached only by playing them directly.
        Json controller{{"defaultState", "Idle"},
                        {"clips",
                         {{"hold",
                           {{"loop", true},
                            {"tracks", Json::array({{{"path", ""},
                                                     {"property", "scale"},
                                                     {"keys", Json::array({{0, 1, 1, 1}, {1, 1, 1, 1}})}}})}}}}},
                        {"states", Json::array({{{"name", "Idle"}, {"clip", "hold"}},
                                                {{"name", "Chase"}, {"clip", "hold"}},
                                                {{"name", "Walk"}, {"clip", "hold"}},
                                                {{"name", "Damage"}, {"clip", "hold"}},
                                                {{"name", "Death"}, {"clip", "hold"}},
                                                {{"name", "Die"}, {"clip", "hold"}}})},
                        {"transitions", Json::array({{{"to", "Death"}, {"trigger", "Death"}},
                                                     {{"to", "Damage"}, {"trigger", "Damage"}}})}};
        LoadContext ctx;
        ctx.file = "test controller";
        // Registered under the path the unit's Animator names, and before that unit is built, so
        // the reference finds this controller.
        AssetRef<AnimatorController>::Provide("animations/soldier", AnimatorController::LoadAsset(controller, ctx));

        Json unit = UnitTemplate("Soldier");
        // The Animator sits on a child and not on the unit's root, so the switcher has to search
        // below itself to find it.
        unit["children"] = Json::array(
            {{{"name", "Model"},
              {"components", Json::array({{{"type", "Animator"}, {"controller", "animations/soldier"}}})}}});
        NPCBehaviour& npc = SetUpUnit(unit);
        switcher = npc.GetAnimator();
        animator = switcher->Anim.get();
    }
};

}  // namespace

TEST_F(AnimationSwitch, FindsTheControllerOnTheModel) {
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(&animator->gameObject(), world.Find("Model"));
}

TEST_F(AnimationSwitch, SwitchingToThePlayingStateDoesNotRestartIt) {
    ASSERT_NE(animator, nullptr);
    switcher->UpdateAnimator("Chase");
    EXPECT_EQ(switcher->CurrentStateName(), "Chase");
    world.RunFor(0.3f);
    const float played = animator->stateTimeSeconds();
    // Makes sure the state has really advanced; otherwise a restart to zero could not be told from
    // carrying on.
    ASSERT_GT(played, 0.2f);
    switcher->UpdateAnimator("Chase");
    EXPECT_FLOAT_EQ(animator->stateTimeSeconds(), played);
    switcher->UpdateAnimator("Walk");
    EXPECT_EQ(switcher->CurrentStateName(), "Walk");
    // No frame has run since the switch, so a time of zero shows that the new state began at once,
    // from its start.
    EXPECT_FLOAT_EQ(animator->stateTimeSeconds(), 0);
}

TEST_F(AnimationSwitch, DamageAndDeathGoThroughTriggersByTheirLiteralNames) {
    ASSERT_NE(animator, nullptr);
    switcher->UpdateAnimator("Damage");
    EXPECT_TRUE(animator->IsTriggerSet("Damage"));
    // Setting a trigger does not change the state by itself. The animator acts on it in its next
    // update, so Idle is still current until the frame below.
    EXPECT_EQ(switcher->CurrentStateName(), "Idle");
    Frame();
    EXPECT_EQ(switcher->CurrentStateName(), "Damage");

    switcher->UpdateAnimator("Death");
    EXPECT_TRUE(animator->IsTriggerSet("Death"));
    Frame();
    EXPECT_EQ(switcher->CurrentStateName(), "Death");

    // A renamed death state is played directly.
    switcher->DeathState = "Die";
    switcher->UpdateAnimator(switcher->DeathState);
    // Only the literal name Death takes the trigger path. The renamed state is current without a
    // frame in between, which a trigger could not achieve.
    EXPECT_FALSE(animator->IsTriggerSet("Die"));
    EXPECT_EQ(switcher->CurrentStateName(), "Die");
}

TEST_F(AnimationSwitch, ChangeSpeedSetsThePlaybackSpeed) {
    ASSERT_NE(animator, nullptr);
    switcher->ChangeSpeed(2);
    EXPECT_FLOAT_EQ(animator->speed, 2);
}

using AnimationSwitchWithoutController = UnitField;

TEST_F(AnimationSwitchWithoutController, IgnoresEveryRequest) {
    // This unit has no model child with an Animator, so the switcher's reference stays empty and
    // each call below must return without using it.
    NPCAnimator& switcher = *SetUpUnit(UnitTemplate()).GetAnimator();
    EXPECT_FALSE(switcher.Anim);
    switcher.UpdateAnimator("Chase");
    switcher.UpdateAnimator("Death");
    switcher.ChangeSpeed(3);
    EXPECT_EQ(switcher.CurrentStateName(), "");
}
