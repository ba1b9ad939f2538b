#pragma once
// The input of one world. Devices (the viewer, scripted input) push raw
// events at any time; in phase 3 of each frame the module turns the events
// queued since the last frame into this frame's touches, mouse buttons and
// keys, then lets the event system deliver pointer events to the interface.
//
// Positions are screen pixels with the origin at the bottom-left, y up.
// While no real mouse has been seen, the first finger stands in for the
// mouse (position and button 0), so code that reads the mouse also works
// with touches; the event system still sees each finger once.
//
// A press that begins and ends between two frames is not lost: the release
// waits for the next frame, so the press is seen for one frame.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/World.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

namespace skirmish {

class InputModule : public WorldModule {
public:
    static constexpr int MouseButtonCount = 3;
    // The axis source of values pushed by a device (keyboard, gamepad).
    static constexpr int DeviceAxisSource = 0;

    explicit InputModule(World& world);
    static InputModule& Of(World& world) { return world.Module<InputModule>(); }

    // ---- raw events (any time; take effect at the next frame's input phase) ----
    void PushPointerDown(Vector2 position, int button = 0);
    void PushPointerMove(Vector2 position);
    void PushPointerUp(Vector2 position, int button = 0);
    void PushFingerDown(int fingerId, Vector2 position);
    void PushFingerMove(int fingerId, Vector2 position);
    void PushFingerUp(int fingerId, Vector2 position);
    void PushFingerCancel(int fingerId);
    void PushKeyDown(KeyCode key);
    void PushKeyUp(KeyCode key);
    // A named axis value in -1..1 from a device; it holds until changed.
    void PushAxis(const std::string& name, float value);

    // Sources that push events just before each input phase (scripted input).
    void AddFeeder(std::function<void(InputModule&)> feeder);

    // ---- this frame ----
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The i-th touch (in the order the fingers went down); a default touch for a bad index.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    Vector3 mousePosition() const;
    Vector2 mouseDelta() const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // A real mouse has pushed an event (rather than fingers standing in for it).
    bool mousePresent() const { return mousePresent_; }
    // What the event system reads for the real mouse this frame.
    Vector2 realMousePosition() const { return mouse_.position; }
    Vector2 realMouseDelta() const { return mouse_.delta; }
    bool realMouseDown() const { return mouse_.buttons[0].down; }
    bool realMouseUp() const { return mouse_.buttons[0].up; }
    bool realMouseHeld() const { return mouse_.buttons[0].held; }

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool anyKeyDown() const;

    // The sum of every source's value, clamped to -1..1; 0 for an unknown axis.
    float GetAxis(std::string_view name) const;
    // Interface sticks set axes under their own source id; 0 removes the value.
    void SetAxis(const std::string& name, float value, int sourceId);

    // Phase 3 of the frame.
    void ProcessInput() override;

private:
    enum class RawKind { PointerDown, PointerMove, PointerUp, FingerDown, FingerMove, FingerUp, FingerCancel, KeyDown,
                         KeyUp, Axis };
    struct RawEvent {
        RawEvent(RawKind kind_, Vector2 position_ = {}, int id_ = 0, std::string axis_ = {}, float value_ = 0)
            : kind(kind_), position(position_), id(id_), axis(std::move(axis_)), value(value_) {}
        RawKind kind;
        Vector2 position;
        int id;  // mouse button, finger id or key
        std::string axis;
        float value;
    };
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    struct MouseState {
        Vector2 position, delta, previous;
        std::array<ButtonState, MouseButtonCount> buttons{};
    };
    struct FingerState {
        int fingerId;
        Vector2 position;
        Vector2 previous;
        TouchPhase phase;
        bool moved = false;
    };

    void BeginFrame();
    // Applies one event; false when it must wait for the next frame.
    bool Apply(const RawEvent& event);
    void BuildTouches();
    FingerState* Finger(int fingerId);

    World& world_;
    std::vector<RawEvent> queue_;
    std::vector<std::function<void(InputModule&)>> feeders_;
    MouseState mouse_;
    bool mousePresent_ = false;
    std::vector<FingerState> fingers_;
    std::vector<Touch> touches_;
    std::array<ButtonState, static_cast<size_t>(KeyCode::Count)> keys_{};
    std::map<std::string, std::map<int, float>, std::less<>> axes_;
};

}  // namespace skirmish
