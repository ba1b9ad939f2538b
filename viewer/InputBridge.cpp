/*
 * Translates SDL's events and key state into calls on the world's input module. Handle works event
 * by event, turning positions, buttons, keys and fingers into the engine's terms, while
 * PushKeyboardAxes reads the keys held at the moment of the call. The finger table and its counter
 * are the state kept from one event to the next.
 */
#include "viewer/InputBridge.h"

#include <optional>

#include "platform/World.h"
#include "platform/input/InputModule.h"

namespace skirmish::viewer {
namespace {

// Letters, digits and F1 to F12 are mapped by their distance from the first of the run, so KeyCode
// must list each run without gaps and in the same order: SDLK_c is 2 past SDLK_a and becomes A +
// 2. A key not covered here gives nothing, and Handle drops it.
std::optional<KeyCode> ToKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        default: return std::nullopt;
    }
}

// SDL counts left, middle, right, while the engine has right before middle, so subtracting one
// would not do.
std::optional<int> ToMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return std::nullopt;
    }
}

// Two opposite keys held together cancel out to 0.
float KeyPair(const Uint8* keys, SDL_Scancode positive, SDL_Scancode negative) {
    return static_cast<float>(keys[positive] ? 1 : 0) - static_cast<float>(keys[negative] ? 1 : 0);
}

}  // namespace

// Looks up the small id of a finger. Only a finger going down may create one; for an unknown
// finger the others get -1 and the event is ignored.
int InputBridge::FingerSlot(SDL_FingerID finger, bool create) {
    auto it = fingerIds_.find(finger);
    if (it != fingerIds_.end()) return it->second;
    if (!create) return -1;
    // Ids count up while any finger is down and are not filled in again: with 0 and 1 down,
    // lifting 0 and touching again gives 2.
    int id = nextFingerId_++;
    fingerIds_[finger] = id;
    return id;
}

void InputBridge::Handle(const SDL_Event& event, int screenWidth, int screenHeight, bool interfaceHasPointer) {
    InputModule& input = InputModule::Of(world_);
    auto height = static_cast<float>(screenHeight);
    // SDL counts pixels from the top; the engine from the bottom.
    auto mousePoint = [&](int x, int y) { return Vector2{static_cast<float>(x), height - static_cast<float>(y)}; };
    // Finger positions come as fractions of the window: (0.25, 0.25) in 800 x 600 becomes (200,
    // 450).
    auto fingerPoint = [&](float x, float y) {
        return Vector2{x * static_cast<float>(screenWidth), (1 - y) * height};
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches. They are skipped here and below, or one
            // finger would count as a finger and a mouse.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            auto button = ToMouseButton(event.button.button);
            if (!button) break;
            Vector2 point = mousePoint(event.button.x, event.button.y);
            // A release always goes through, even over the interface; otherwise a press begun in
            // the game and let go over the inspector would stay held.
            if (event.type == SDL_MOUSEBUTTONUP) input.PushPointerUp(point, *button);
            else if (!interfaceHasPointer) input.PushPointerDown(point, *button);
            break;
        }
        // Moves are passed on wherever the pointer is; only mouse presses are held back by the
        // interface.
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                input.PushPointerMove(mousePoint(event.motion.x, event.motion.y));
            break;
        case SDL_FINGERDOWN:
            input.PushFingerDown(FingerSlot(event.tfinger.fingerId, true), fingerPoint(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (int id = FingerSlot(event.tfinger.fingerId, false); id >= 0)
                input.PushFingerMove(id, fingerPoint(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (int id = FingerSlot(event.tfinger.fingerId, false); id >= 0) {
                input.PushFingerUp(id, fingerPoint(event.tfinger.x, event.tfinger.y));
                fingerIds_.erase(event.tfinger.fingerId);
                // With the last finger gone no id is in use, so counting can start from 0 again.
                if (fingerIds_.empty()) nextFingerId_ = 0;
            }
            break;
        case SDL_KEYDOWN:
            // SDL repeats the key-down event while a key is held; only the first is a press.
            if (event.key.repeat) break;
            if (auto key = ToKeyCode(event.key.keysym.sym)) input.PushKeyDown(*key);
            break;
        case SDL_KEYUP:
            if (auto key = ToKeyCode(event.key.keysym.sym)) input.PushKeyUp(*key);
            break;
        default:
            break;
    }
}

// Each axis is pushed on every call, zeros included, so letting go of a key brings its axis back
// to 0. Scancodes name places on the keyboard, so the W/A/S/D block keeps its shape on other
// layouts, unlike the key codes Handle uses.
void InputBridge::PushKeyboardAxes() {
    InputModule& input = InputModule::Of(world_);
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // W and Up together add up to 2, which the clamp brings back to 1; W with Down gives 0.
    float vertical = std::clamp(KeyPair(keys, SDL_SCANCODE_W, SDL_SCANCODE_S) + KeyPair(keys, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN), -1.0f, 1.0f);
    float horizontal = std::clamp(KeyPair(keys, SDL_SCANCODE_D, SDL_SCANCODE_A) + KeyPair(keys, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT), -1.0f, 1.0f);
    input.PushAxis("Vertical", vertical);
    input.PushAxis("Horizontal", horizontal);
    input.PushAxis("Vertical 1", vertical);
    input.PushAxis("Horizontal 1", horizontal);
    input.PushAxis("Vertical 3", KeyPair(keys, SDL_SCANCODE_R, SDL_SCANCODE_F));
    input.PushAxis("MouseX", KeyPair(keys, SDL_SCANCODE_L, SDL_SCANCODE_J));
    input.PushAxis("MouseY", KeyPair(keys, SDL_SCANCODE_I, SDL_SCANCODE_K));
}

}  // namespace skirmish::viewer
