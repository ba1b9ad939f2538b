#pragma once
// Feeds the real devices into the world's input module: the mouse, every
// finger of a touch screen (so pinching works), the keys (Escape is the
// phone's back key) and the keyboard stand-ins for the on-screen sticks.
//
// Keyboard axes: W/S or Up/Down "Vertical" and "Vertical 1"; D/A or
// Right/Left "Horizontal" and "Horizontal 1" (the set-up and the battle
// sticks are never on screen together); R/F "Vertical 3" (forward/back);
// L/J "MouseX" and I/K "MouseY" (looking around).

#include <SDL.h>

#include <map>

namespace skirmish {
class World;
}

namespace skirmish::viewer {

class InputBridge {
public:
    explicit InputBridge(World& world) : world_(world) {}

    // Passes one SDL event on; `interfaceHasPointer` (the inspector is under
    // the mouse) keeps pointer events away from the game.
    void Handle(const SDL_Event& event, int screenWidth, int screenHeight, bool interfaceHasPointer);
    // Publishes the keyboard axes from the keys held now (call once a frame).
    void PushKeyboardAxes();

private:
    int FingerSlot(SDL_FingerID finger, bool create);

    World& world_;
    std::map<SDL_FingerID, int> fingerIds_;  // SDL's ids are 64-bit; the engine's are small numbers
    int nextFingerId_ = 0;
};

}  // namespace skirmish::viewer
