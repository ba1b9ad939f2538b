// Easing curves and tweens: Penner's bounce, delays, scaled time,
// cancellation, completion and removed objects.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/tween/Easing.h"
#include "platform/tween/Tween.h"

using namespace skirmish;

namespace {

// Penner's easeOutBounce as published (t, b = 0, c = 1, d = 1), written out
// independently of the engine's version.
double PennerOutBounce(double t) {
    // The curve is four parabolas that meet at 1. Since 2.75 squared is 7.5625, this first one
    // reaches exactly 1 at t = 1 / 2.75.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        // Shifting t puts the parabola's lowest point in the middle of its range. There it is
        // 0.75, and at both ends 7.5625 * (0.5 / 2.75)^2 adds 0.25 to bring it back to 1.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    // The last and smallest bounce dips to 0.984375, and at t = 1 the square adds 0.015625, so the
    // curve ends at exactly 1.
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

TEST(Easing, OutBounceMatchesPennersCurve) {
    // The samples fall in all four pieces, with 0.36 just below the first seam at about 0.3636.
    for (double t : {0.0, 0.1, 0.3, 0.36, 0.5, 0.7, 0.8, 0.9, 0.95, 0.99, 1.0}) {
        // The reference curve is given the rounded float as well, so rounding of t does not show
        // up as a difference between the two.
        float at = static_cast<float>(t);
        EXPECT_NEAR(Easing::Evaluate(Ease::OutBounce, at), PennerOutBounce(at), 1e-5) << "t = " << t;
    }
    // The in-curve is the out-curve turned round: in(t) = 1 - out(1 - t), so 0.3 is checked
    // against 0.7.
    EXPECT_NEAR(Easing::Evaluate(Ease::InBounce, 0.3f), 1 - PennerOutBounce(0.7), 1e-5);
}

TEST(Easing, EveryCurveRunsFromZeroToOneAndClampsItsInput) {
    // The curves come from the enum's own member list, so one added there is tested without a
    // change here.
    for (auto& [name, value] : EnumInfoOf<Ease>().members) {
        Ease ease = static_cast<Ease>(value);
        EXPECT_NEAR(Easing::Evaluate(ease, 0), 0.0f, 1e-6f) << name;
        EXPECT_NEAR(Easing::Evaluate(ease, 1), 1.0f, 1e-6f) << name;
        EXPECT_FLOAT_EQ(Easing::Evaluate(ease, -2), Easing::Evaluate(ease, 0)) << name;
        EXPECT_FLOAT_EQ(Easing::Evaluate(ease, 3), Easing::Evaluate(ease, 1)) << name;
    }
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::Linear, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(Easing::Evaluate(Ease::OutBack, 0.7f), 1.0f) << "overshoots";
}

// Gives tween tests a world and one object whose transform they animate. world must be declared
// first, because panel and rect refer to what it creates, and rect must not be used once panel has
// been destroyed.
class TweenFixture : public ::testing::Test {
protected:
    World world;
    GameObject& panel = world.CreateGameObject("PopUp");
    Transform& rect = panel.transform();
    void Run(float seconds) { world.RunFor(seconds, 100); }  // 0.01 s frames
};

TEST_F(TweenFixture, MoveReachesItsTargetAlongTheCurve) {
    rect.SetPosition({0, 0, 0});
    bool completed = false;
    // The callback captures completed by reference, so the variable has to outlive the tween. With
    // no ease set the motion is linear, which puts it half-way at 0.5 s.
    TweenHandle move = Tween::Move(rect, {10, 0, -4}, 1.0f).SetOnComplete([&] { completed = true; });
    Run(0.5f);
    EXPECT_NEAR(rect.position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(rect.position().z, -2.0f, 1e-3f);
    EXPECT_TRUE(move.isActive());
    EXPECT_FALSE(completed);
    // In total 1.1 s run, so rounding in the frame times cannot leave the tween short. The last
    // frame sets the exact target, which is why equality is tested.
    Run(0.6f);
    EXPECT_EQ(rect.position(), Vector3(10, 0, -4));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(move.isActive());
}

TEST_F(TweenFixture, StartDelayWaitsAndTheStartValueIsReadWhenItEnds) {
    rect.SetLocalScale({1, 1, 1});
    TweenHandle shrink = Tween::Scale(rect, Vector3::zero(), 1.0f).SetDelay(0.5f);
    Run(0.3f);
    EXPECT_EQ(rect.localScale(), Vector3(1, 1, 1));
    rect.SetLocalScale({2, 2, 2});  // changed during the delay: the tween starts from here
    Run(0.2f);
    // The delay has just ended, and half of the 1 s shrink takes the scale from 2 to 1. Had the
    // start been read at creation, when the scale was 1, it would be 0.5 here.
    Run(0.5f);
    EXPECT_NEAR(rect.localScale().x, 1.0f, 1e-3f);
    Run(0.6f);
    EXPECT_EQ(rect.localScale(), Vector3::zero());
    EXPECT_FALSE(shrink.isActive());
}

TEST_F(TweenFixture, PopUpBouncesInThenShrinksAfterItsDelay) {
    rect.SetLocalScale(Vector3::zero());
    Tween::Scale(rect, Vector3::one(), 1.0f).SetEase(Ease::OutBounce);
    // Both tweens drive the same scale, but the second leaves it alone until its delay ends at 2
    // s. By then the first has finished, so the shrink starts from one.
    Tween::Scale(rect, Vector3::zero(), 1.0f).SetDelay(2.0f);
    Run(0.3f);
    EXPECT_NEAR(rect.localScale().y, PennerOutBounce(0.3), 1e-3);
    Run(0.8f);
    EXPECT_EQ(rect.localScale(), Vector3::one());
    Run(1.4f);  // 2.5 s: half-way through the linear shrink
    EXPECT_NEAR(rect.localScale().x, 0.5f, 1e-3f);
    Run(0.6f);
    EXPECT_EQ(rect.localScale(), Vector3::zero());
    EXPECT_TRUE(panel.activeSelf()) << "the pop-up stays active at scale zero";
}

TEST_F(TweenFixture, RunsInScaledTime) {
    Tween::MoveLocal(rect, {4, 0, 0}, 1.0f);
    world.time.timeScale = 0;
    Run(1.0f);
    EXPECT_EQ(rect.localPosition(), Vector3::zero());
    // One second of running at half speed advances the tween by 0.5 s, half-way to 4.
    world.time.timeScale = 0.5f;
    Run(1.0f);
    EXPECT_NEAR(rect.localPosition().x, 2.0f, 1e-3f);
}

TEST_F(TweenFixture, CancelledTweensStopWhereTheyAreWithoutCompleting) {
    int completions = 0;
    TweenHandle move = Tween::Move(rect, {10, 0, 0}, 1.0f).SetOnComplete([&] { ++completions; });
    Tween::Scale(rect, {3, 3, 3}, 1.0f);
    Run(0.5f);
    // Cancel ends this one tween; the scale tween on the same transform goes on, so IsTweening
    // stays true and CancelAll finds one left to end.
    move.Cancel();
    EXPECT_FALSE(move.isActive());
    EXPECT_TRUE(Tween::IsTweening(rect));
    EXPECT_EQ(Tween::CancelAll(rect), 1);
    EXPECT_FALSE(Tween::IsTweening(rect));
    Vector3 stoppedAt = rect.position();
    Run(1.0f);
    EXPECT_EQ(rect.position(), stoppedAt);
    EXPECT_NEAR(stoppedAt.x, 5.0f, 1e-3f);
    EXPECT_EQ(completions, 0);
    move.Cancel();  // harmless once ended
}

TEST_F(TweenFixture, TweenOnARemovedObjectEndsQuietly) {
    int completions = 0;
    Tween::Move(rect, {10, 0, 0}, 1.0f).SetOnComplete([&] { ++completions; });
    Run(0.2f);
    world.Destroy(panel);
    // Runs past the time when the move would have ended, to show that the tween is dropped from
    // the module and its callback is not called late.
    Run(1.5f);
    EXPECT_EQ(world.Module<TweenModule>().activeCount(), 0u);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenFixture, ZeroDurationJumpsInTheNextFrameAndCompletionMayStartAnother) {
    TweenHandle second;
    // The callback starts a tween while the module is still handling the finished one, so the
    // module must allow additions during its update. second is declared outside the callback so
    // that the handle can be checked afterwards.
    Tween::Move(rect, {1, 0, 0}, 0).SetOnComplete([&] { second = Tween::Move(rect, {1, 5, 0}, 0.5f); });
    EXPECT_EQ(rect.position(), Vector3::zero()) << "nothing moves before a frame";
    world.Step(0.01f);
    EXPECT_EQ(rect.position(), Vector3(1, 0, 0));
    EXPECT_TRUE(second.isActive());
    Run(0.6f);
    EXPECT_EQ(rect.position(), Vector3(1, 5, 0));
}

TEST(TweenOnTemplate, DoesNothing) {
    // This object is built directly and belongs to no world, so no module can run a tween for it.
    // Move still returns a handle that can be chained, and SetDelay on it does nothing.
    GameObject templateObject("Template");
    TweenHandle handle = Tween::Move(templateObject.transform(), {1, 1, 1}, 1.0f).SetDelay(1);
    EXPECT_FALSE(handle.isActive());
    EXPECT_FALSE(Tween::IsTweening(templateObject.transform()));
}

}  // namespace
