// Raw device events turned into the frame's touches, mouse buttons, keys and axes.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/input/Input.h"
#include "platform/input/InputModule.h"

using namespace skirmish;

namespace {

// Feeds raw finger, pointer, key and axis events into a world's input module and checks what each
// following frame reports. A test pushes events, steps the world once through Frame, and then
// reads the result from the module itself or through the static Input functions, which answer for
// the current world. Pushed events become visible with the next step, so a read before Frame still
// shows the earlier state.
class InputFrames : public ::testing::Test {
protected:
    InputFrames() { world.MakeCurrent(); }
    void Frame() { world.Step(1.0f / 60); }
    InputModule& input() { return InputModule::Of(world); }
    World world;
};

struct FingerFrame {
    enum class Push { None, Down, Move, Up, Cancel } push;
    // Not used for None and Cancel, which carry no position.
    Vector2 at;
    // What the frame then reports for the finger (touchCount 0 when gone).
    int expectedCount;
    // Rows that expect no touch leave this and the delta unread, because the loop moves on after
    // checking the count.
    TouchPhase expectedPhase;
    Vector2 expectedDelta;
};

// The delta is measured from the position of the frame before: going from (100, 100) to (130, 90)
// gives (30, -10), and lifting at (105, 100) after (100, 100) gives Ended with (5, 0). A lifted or
// cancelled finger is still counted for one frame and is gone in the next.
TEST_F(InputFrames, TouchesReportPhasesAndMovementSinceTheLastFrame) {
    using P = FingerFrame::Push;
    const std::vector<FingerFrame> frames{
        {P::Down, {100, 100}, 1, TouchPhase::Began, {0, 0}},
        {P::Move, {130, 90}, 1, TouchPhase::Moved, {30, -10}},
        {P::None, {}, 1, TouchPhase::Stationary, {0, 0}},
        {P::Move, {130, 90}, 1, TouchPhase::Stationary, {0, 0}},  // a move to where it already is
        {P::Move, {100, 100}, 1, TouchPhase::Moved, {-30, 10}},
        {P::Up, {105, 100}, 1, TouchPhase::Ended, {5, 0}},
        {P::None, {}, 0, TouchPhase::Began, {}},
        {P::Down, {10, 10}, 1, TouchPhase::Began, {0, 0}},
        {P::Cancel, {}, 1, TouchPhase::Canceled, {0, 0}},
        {P::None, {}, 0, TouchPhase::Began, {}},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        const FingerFrame& f = frames[i];
        switch (f.push) {
            case P::None: break;
            case P::Down: input().PushFingerDown(7, f.at); break;
            case P::Move: input().PushFingerMove(7, f.at); break;
            case P::Up: input().PushFingerUp(7, f.at); break;
            case P::Cancel: input().PushFingerCancel(7); break;
        }
        Frame();
        // An ASSERT, since GetTouch(0) below says nothing useful about the finger when the count
        // is wrong.
        ASSERT_EQ(Input::touchCount(), f.expectedCount) << "frame " << i;
        if (f.expectedCount == 0) continue;
        Touch touch = Input::GetTouch(0);
        EXPECT_EQ(touch.fingerId, 7) << "frame " << i;
        EXPECT_EQ(touch.phase, f.expectedPhase) << "frame " << i;
        EXPECT_EQ(touch.deltaPosition, f.expectedDelta) << "frame " << i;
    }
}

// All three events arrive before one step. The first frame reports Began, already at the last
// position (55, 60), and the release is held back for the second frame. Reported together, they
// would hide the tap from code that waits for either phase.
TEST_F(InputFrames, APressAndReleaseBetweenTwoFramesIsSeenInBoth) {
    input().PushFingerDown(1, {50, 60});
    input().PushFingerMove(1, {55, 60});
    input().PushFingerUp(1, {55, 60});
    Frame();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input().GetTouch(0).position, (Vector2{55, 60}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));  // the finger stands in for the mouse
    Frame();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The index follows the order of going down and not the finger id: finger 5 keeps index 0 although
// finger 2 has the smaller id.
TEST_F(InputFrames, TwoFingersAreTrackedSeparatelyInTheOrderTheyWentDown) {
    input().PushFingerDown(5, {10, 10});
    Frame();
    input().PushFingerDown(2, {200, 10});
    input().PushFingerMove(5, {20, 10});
    Frame();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().GetTouch(0).fingerId, 5);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input().GetTouch(1).fingerId, 2);
    EXPECT_EQ(input().GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), (Vector3{20, 10, 0}));  // the first finger
    EXPECT_EQ(input().GetTouch(9).fingerId, 0);                // a bad index reads as a default touch
}

TEST_F(InputFrames, MouseButtonsAndKeysHaveDownHeldAndUpFrames) {
    // The press comes with its own position, so the later (310, 200) replaces the (300, 200) of
    // the move within the same frame.
    input().PushPointerMove({300, 200});
    input().PushPointerDown({310, 200}, 1);
    input().PushKeyDown(KeyCode::Escape);
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector3{310, 200, 0}));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    input().PushKeyDown(KeyCode::Escape);  // a repeat while held is no new press
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    // In the frame of the release the up flag is set and the held state is already false; one
    // frame later both are false.
    input().PushPointerUp({310, 200}, 1);
    input().PushKeyUp(KeyCode::Escape);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

    Frame();
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetMouseButton(7));  // no such button
}

TEST_F(InputFrames, AxesAddUpTheirSourcesWithinMinusOneToOne) {
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);  // never set
    // The pushed 3 is limited to 1 before other sources are added. The next check shows it: 1 -
    // 0.25 gives 0.75, while 3 - 0.25 limited afterwards would give 1.
    input().PushAxis("Vertical", 3);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 1);
    // The last argument tells sources apart, and a value set this way counts at once, without a
    // frame between.
    input().SetAxis("Vertical", -0.25f, 42);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.75f);
    input().PushAxis("Vertical", 0);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), -0.25f);
    // A second source joins the -0.25 that is still held under 42, and the sum stays at the lower
    // limit of -1.
    input().SetAxis("Vertical", -5, 43);
    EXPECT_EQ(Input::GetAxis("Vertical"), -1);
    EXPECT_EQ(Input::GetAxis("MouseX"), 0);
}

TEST(InputWithoutAWorld, ReadsAsIdle) {
    {
        World world;  // constructing makes it current; destroying clears it
    }
    // The reads below must run with no current world, where they answer with zero or false.
    ASSERT_EQ(World::Current(), nullptr);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

}  // namespace
