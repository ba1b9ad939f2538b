#pragma once
// Routes pointers (the mouse and every finger) to interface elements. Each
// frame, after the input module has read the raw events, it hit-tests every
// pointer that went down, moved or came up against the raycast targets
// (images and labels with raycastTarget on, on active objects whose panel
// groups block raycasts), picks the topmost (canvases by sorting order,
// then later siblings over earlier ones and children over parents) and
// delivers pointer-down, drag, pointer-up and click to the nearest handler
// at or above it. It also remembers the selected element (the control last
// pressed).

#include <map>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/World.h"
#include "platform/ui/PointerEvents.h"

namespace skirmish {

class Canvas;
class InputModule;

class EventSystem : public WorldModule {
public:
    explicit EventSystem(World& world);

    // The event system of World::Current(), or null when there is no world.
    static EventSystem* current();
    static EventSystem& Of(World& world) { return world.Module<EventSystem>(); }

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);

    // Whether the mouse, or any finger touching now, is over a raycast target.
    bool IsPointerOverGameObject() const;
    // The same for one pointer: a finger id, or PointerEventData::MousePointerId.
    bool IsPointerOverGameObject(int pointerId) const;

    // Raycast targets under a screen point, topmost first.
    std::vector<GameObject*> RaycastAll(Vector2 screenPoint) const;
    GameObject* Raycast(Vector2 screenPoint) const;

    // Called by the input module once this frame's input is known.
    void ProcessPointers(const InputModule& input);

    // Enabled canvases (they list themselves), live ones only.
    std::vector<Canvas*> canvases() const;
    void RegisterCanvas(Canvas& canvas);
    void UnregisterCanvas(Canvas& canvas);

private:
    struct PointerState {
        PointerEventData data;
        Ref<GameObject> clickHandler;
        Ref<GameObject> dragHandler;
    };
    void PointerDown(int pointerId, Vector2 position);
    void PointerMoved(int pointerId, Vector2 position, Vector2 delta);
    void PointerUp(int pointerId, Vector2 position, bool canceled);

    World& world_;
    Ref<GameObject> selected_;
    std::vector<Ref<Canvas>> canvases_;
    std::map<int, PointerState> pressed_;
};

}  // namespace skirmish
