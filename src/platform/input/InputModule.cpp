/*
 * Queues raw device events and replays them once a frame into button, key and finger state, which
 * the getters read. ProcessInput fixes the order: feeders push, BeginFrame ends last frame's
 * one-frame flags, Apply takes each event or leaves it for the next frame, BuildTouches derives
 * the public touches, and the EventSystem goes last. The Push methods touch only the queue, so the
 * state stays steady between input phases, except that SetAxis changes an axis at once.
 */
#include "platform/input/InputModule.h"

#include <algorithm>

#include "platform/ui/EventSystem.h"

namespace skirmish {

namespace {
bool ValidButton(int button) { return button >= 0 && button < InputModule::MouseButtonCount; }
// None and Count are both outside the range. The Push methods check this before queueing, which is
// why Apply can index keys_ without a check of its own.
bool ValidKey(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }
bool Lifted(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }
}  // namespace

InputModule::InputModule(World& world) : world_(world) {
    // Made now rather than on first use inside the input phase: a module
    // created while the world walks its modules would upset that walk.
    EventSystem::Of(world);
}

// ---- raw events ---------------------------------------------------------------

void InputModule::PushPointerDown(Vector2 position, int button) {
    // An unknown button is dropped here without a word, since Apply uses the id as an index into
    // the mouse buttons.
    if (ValidButton(button)) queue_.push_back({RawKind::PointerDown, position, button});
}
void InputModule::PushPointerMove(Vector2 position) { queue_.push_back({RawKind::PointerMove, position}); }
void InputModule::PushPointerUp(Vector2 position, int button) {
    if (ValidButton(button)) queue_.push_back({RawKind::PointerUp, position, button});
}
void InputModule::PushFingerDown(int fingerId, Vector2 position) {
    queue_.push_back({RawKind::FingerDown, position, fingerId});
}
void InputModule::PushFingerMove(int fingerId, Vector2 position) {
    queue_.push_back({RawKind::FingerMove, position, fingerId});
}
void InputModule::PushFingerUp(int fingerId, Vector2 position) {
    queue_.push_back({RawKind::FingerUp, position, fingerId});
}
void InputModule::PushFingerCancel(int fingerId) { queue_.push_back({RawKind::FingerCancel, {}, fingerId}); }
void InputModule::PushKeyDown(KeyCode key) {
    if (ValidKey(key)) queue_.push_back({RawKind::KeyDown, {}, static_cast<int>(key)});
}
void InputModule::PushKeyUp(KeyCode key) {
    if (ValidKey(key)) queue_.push_back({RawKind::KeyUp, {}, static_cast<int>(key)});
}
void InputModule::PushAxis(const std::string& name, float value) {
    // The value is queued as given; SetAxis clamps it when the event is applied, and a 0 removes
    // the device's share of the axis.
    queue_.push_back({RawKind::Axis, {}, 0, name, value});
}

// Feeders stay for the life of the module, so whatever a feeder captures must stay valid as long
// as input is processed.
void InputModule::AddFeeder(std::function<void(InputModule&)> feeder) { feeders_.push_back(std::move(feeder)); }

// ---- the input phase ------------------------------------------------------------

void InputModule::ProcessInput() {
    // Feeders run before BeginFrame: they still see last frame's touches, while what they push is
    // applied in this same frame. A feeder must not add another feeder, as that could reallocate
    // the list during the loop.
    for (auto& feeder : feeders_) feeder(*this);
    BeginFrame();

    // Events apply in order; once one of a device waits for the next frame,
    // the later ones of that device wait too, so their order is kept.
    std::vector<RawEvent> waiting;
    std::vector<std::pair<RawKind, int>> blockedSources;
    // Names the device an event belongs to. All mouse buttons and moves share one source, while
    // each finger and each key is its own. With down, up and move queued for the mouse, the up
    // waits and so the move waits too, but a key pressed meanwhile still applies.
    auto sourceOf = [](const RawEvent& e) -> std::pair<RawKind, int> {
        switch (e.kind) {
            case RawKind::PointerDown: case RawKind::PointerMove: case RawKind::PointerUp:
                return {RawKind::PointerDown, 0};
            case RawKind::FingerDown: case RawKind::FingerMove: case RawKind::FingerUp: case RawKind::FingerCancel:
                return {RawKind::FingerDown, e.id};
            case RawKind::KeyDown: case RawKind::KeyUp: return {RawKind::KeyDown, e.id};
            case RawKind::Axis: return {RawKind::Axis, 0};
        }
        return {e.kind, e.id};
    };
    std::vector<RawEvent> events = std::move(queue_);
    // A moved-from vector has no promised content, so it is emptied explicitly before anything can
    // be pushed into it again.
    queue_.clear();
    for (const RawEvent& event : events) {
        auto source = sourceOf(event);
        bool blocked = std::find(blockedSources.begin(), blockedSources.end(), source) != blockedSources.end();
        if (blocked || !Apply(event)) {
            waiting.push_back(event);
            if (!blocked) blockedSources.push_back(source);
        }
    }
    // Events pushed while we ran (none today) stay behind the waiting ones.
    waiting.insert(waiting.end(), queue_.begin(), queue_.end());
    queue_ = std::move(waiting);

    // Touches and the mouse delta are worked out after the last event and before the EventSystem
    // runs, because it is handed this module to read them from.
    BuildTouches();
    mouse_.delta = mouse_.position - mouse_.previous;
    world_.Module<EventSystem>().ProcessPointers(*this);
}

void InputModule::BeginFrame() {
    for (ButtonState& button : mouse_.buttons) button.down = button.up = false;
    for (ButtonState& key : keys_) key.down = key.up = false;
    mouse_.previous = mouse_.position;
    // A lifted finger stays listed for the one frame that reports Ended or Canceled and goes here.
    // Removal keeps the order of the rest, so the front finger is the one that went down earliest.
    std::erase_if(fingers_, [](const FingerState& finger) { return Lifted(finger.phase); });
    for (FingerState& finger : fingers_) {
        finger.previous = finger.position;
        // Stationary is the starting assumption; BuildTouches turns it into Moved if the position
        // has changed by then.
        finger.phase = TouchPhase::Stationary;
        finger.moved = false;
    }
}

InputModule::FingerState* InputModule::Finger(int fingerId) {
    for (FingerState& finger : fingers_)
        if (finger.fingerId == fingerId) return &finger;
    return nullptr;
}

// Down and up of one button are kept from meeting in a frame in either order. For a quick click,
// the first frame applies the press and returns false for the release, and the next frame applies
// the release.
bool InputModule::Apply(const RawEvent& event) {
    switch (event.kind) {
        case RawKind::PointerDown: {
            ButtonState& button = mouse_.buttons[event.id];
            mousePresent_ = true;
            // Tested before the position is stored, so a press that has to wait doesn't move the
            // mouse early.
            if (button.up) return false;  // pressed again after a release this frame
            mouse_.position = event.position;
            // A second press of a held button sets no new down flag.
            if (!button.held) button.held = button.down = true;
            return true;
        }
        case RawKind::PointerMove:
            mousePresent_ = true;
            mouse_.position = event.position;
            return true;
        case RawKind::PointerUp: {
            ButtonState& button = mouse_.buttons[event.id];
            mousePresent_ = true;
            if (button.down) return false;  // let the press be seen for one frame
            mouse_.position = event.position;
            if (button.held) {
                button.held = false;
                button.up = true;
            }
            return true;
        }
        case RawKind::FingerDown: {
            // A finger still on the screen makes this true, so the repeat is used up. One that was
            // lifted this frame makes it false, and the new press waits until BeginFrame has
            // removed the old entry.
            if (FingerState* finger = Finger(event.id)) return !Lifted(finger->phase);  // a repeat is ignored
            fingers_.push_back({event.id, event.position, event.position, TouchPhase::Began, false});
            return true;
        }
        case RawKind::FingerMove: {
            FingerState* finger = Finger(event.id);
            if (!finger || Lifted(finger->phase)) return true;  // a stray move after the lift
            finger->position = event.position;
            return true;
        }
        case RawKind::FingerUp:
        case RawKind::FingerCancel: {
            FingerState* finger = Finger(event.id);
            if (!finger || Lifted(finger->phase)) return true;
            if (finger->phase == TouchPhase::Began) return false;  // let the touch be seen for one frame
            // A cancel carries no position, so the finger keeps its last one.
            if (event.kind == RawKind::FingerUp) finger->position = event.position;
            finger->phase = event.kind == RawKind::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
            return true;
        }
        case RawKind::KeyDown: {
            ButtonState& key = keys_[static_cast<size_t>(event.id)];
            if (key.up) return false;
            if (!key.held) key.held = key.down = true;
            return true;
        }
        case RawKind::KeyUp: {
            ButtonState& key = keys_[static_cast<size_t>(event.id)];
            if (key.down) return false;
            if (key.held) {
                key.held = false;
                key.up = true;
            }
            return true;
        }
        case RawKind::Axis:
            SetAxis(event.axis, event.value, DeviceAxisSource);
            return true;
    }
    return true;
}

void InputModule::BuildTouches() {
    touches_.clear();
    for (FingerState& finger : fingers_) {
        Touch touch;
        touch.fingerId = finger.fingerId;
        touch.position = finger.position;
        // A finger that lands and moves within one frame reports no movement for it. From the next
        // frame on, going from (10, 10) to (13, 10) gives (3, 0).
        touch.deltaPosition = finger.phase == TouchPhase::Began ? Vector2{} : finger.position - finger.previous;
        touch.phase = finger.phase;
        // Only Stationary is replaced, so a finger that moves and lifts in one frame still reports
        // Ended.
        if (touch.phase == TouchPhase::Stationary && touch.deltaPosition != Vector2{}) touch.phase = TouchPhase::Moved;
        touches_.push_back(touch);
    }
}

// ---- this frame -------------------------------------------------------------------

Touch InputModule::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return Touch{};
    return touches_[static_cast<size_t>(index)];
}

Vector3 InputModule::mousePosition() const {
    // The earliest touch takes precedence over the mouse while any touch is listed. That includes
    // the frame of its lift, so the position still belongs to the finger when button 0 reports up.
    Vector2 position = touches_.empty() ? mouse_.position : touches_.front().position;
    return {position.x, position.y, 0};
}

Vector2 InputModule::mouseDelta() const { return touches_.empty() ? mouse_.delta : touches_.front().deltaPosition; }

bool InputModule::GetMouseButton(int button) const {
    if (!ValidButton(button)) return false;
    // Fingers count as button 0 only, and are combined with the real button: either one is enough.
    bool fingerHeld = button == 0 && !touches_.empty() && !Lifted(touches_.front().phase);
    return mouse_.buttons[button].held || fingerHeld;
}

bool InputModule::GetMouseButtonDown(int button) const {
    if (!ValidButton(button)) return false;
    bool fingerDown = button == 0 && !touches_.empty() && touches_.front().phase == TouchPhase::Began;
    return mouse_.buttons[button].down || fingerDown;
}

bool InputModule::GetMouseButtonUp(int button) const {
    if (!ValidButton(button)) return false;
    bool fingerUp = button == 0 && !touches_.empty() && Lifted(touches_.front().phase);
    return mouse_.buttons[button].up || fingerUp;
}

bool InputModule::GetKey(KeyCode key) const { return ValidKey(key) && keys_[static_cast<size_t>(key)].held; }
bool InputModule::GetKeyDown(KeyCode key) const { return ValidKey(key) && keys_[static_cast<size_t>(key)].down; }
bool InputModule::GetKeyUp(KeyCode key) const { return ValidKey(key) && keys_[static_cast<size_t>(key)].up; }
bool InputModule::anyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const ButtonState& key) { return key.down; });
}

float InputModule::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0;
    float sum = 0;
    // Sources of 0.75 and 0.5 add up to 1.25, which is returned as 1. Opposite values cancel out.
    for (auto& [source, value] : it->second) sum += value;
    return Mathf::Clamp(sum, -1, 1);
}

void InputModule::SetAxis(const std::string& name, float value, int sourceId) {
    // A zero takes away this source's entry and leaves the others. An unknown name is not added to
    // the map for it.
    if (value == 0) {
        auto it = axes_.find(name);
        if (it != axes_.end()) it->second.erase(sourceId);
        return;
    }
    axes_[name][sourceId] = Mathf::Clamp(value, -1, 1);
}

}  // namespace skirmish
