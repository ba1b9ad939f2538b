// Real device events into the engine's input: positions turned to the
// engine's bottom-left origin, several fingers at once, the back key, and
// pointer presses kept from the game while the inspector has the mouse.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/input/InputModule.h"
#include "viewer/InputBridge.h"

using namespace skirmish;
using namespace skirmish::viewer;

namespace {

// The sides differ, so a fraction scaled by the wrong one is noticed: 0.75 across is 750 pixels,
// while by the height it would be 375.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;

// The event is zeroed first, so unset fields hold no garbage. A device id of 0 differs from the
// one SDL reserves for mouse events made up from touches.
SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = 0;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// SDL gives finger positions as fractions of the window from its top left corner, not as pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// Only the key symbol is filled in; the scancode stays zero.
SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    return event;
}

class InputBridgeTest : public ::testing::Test {
protected:
    World world;
    // Built from the world, so it has to stay declared after it.
    InputBridge bridge{world};
    InputModule& input = InputModule::Of(world);

    // Checks on the input come after a Frame, since the tests read an event's effect once the
    // world has stepped.
    void Send(const SDL_Event& event, bool interfaceHasPointer = false) {
        bridge.Handle(event, kWidth, kHeight, interfaceHasPointer);
    }
    void Frame() { world.Step(1.0f / 60); }
};

TEST_F(InputBridgeTest, MousePressesArriveWithRowsCountedFromTheBottom) {
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition().x, 100);
    EXPECT_EQ(input.mousePosition().y, kHeight - 50);
    // Two events go in before a single frame, and both the release and the other button's press
    // have to show in that frame.
    Send(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50));
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(input.GetMouseButtonDown(1));
}

TEST_F(InputBridgeTest, TwoFingersAreTwoTouchesAndEachLiftsOnItsOwn) {
    // SDL's finger ids are arbitrary large numbers.
    Send(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 42, 0.75f, 0.5f));
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    // The engine's ids only have to differ from each other; they are not expected to equal SDL's.
    EXPECT_NE(input.GetTouch(0).fingerId, input.GetTouch(1).fingerId);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 250);
    EXPECT_FLOAT_EQ(input.GetTouch(1).position.x, 750);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 250);

    Send(Finger(SDL_FINGERMOTION, 42, 0.8f, 0.1f));  // the second finger moves up the screen
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Moved);
    // A tenth down from the top is row 50, which is 500 - 50 = 450 from the bottom.
    EXPECT_FLOAT_EQ(input.GetTouch(1).position.y, 450);

    Send(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.5f));
    // The count is checked only after a second frame, which leaves room for one in which the
    // lifted touch is still reported.
    Frame();
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    // The remaining finger is now found at index 0 and keeps its last place, 0.8 * 1000 = 800.
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 800);
}

TEST_F(InputBridgeTest, MotionOfAnUnknownFingerIsIgnored) {
    // No press came before, so neither the motion nor the lift may create a touch.
    Send(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputBridgeTest, EscapeIsTheBackKey) {
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    Send(Key(SDL_KEYUP, SDLK_ESCAPE));
    Send(Key(SDL_KEYDOWN, SDLK_w));
    Frame();
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(input.GetKey(KeyCode::W));
}

TEST_F(InputBridgeTest, PressesOverTheInspectorStayAwayFromTheGameButReleasesPass) {
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50), true);
    Frame();
    EXPECT_FALSE(input.GetMouseButton(0));

    // A press that began in the game ends in the game, wherever it is released.
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
    Frame();
    // Released over the inspector, yet passed on. Otherwise the game would take the button as held
    // for good.
    Send(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50), true);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

}  // namespace
