/*
 * Turns touch and mouse input into interface callbacks and keeps track of the selected object.
 * ProcessPointers feeds each pointer through down, move and up; a press hit-tests the canvases,
 * finds the handlers at or above the topmost hit and stores them in `pressed_` under the pointer's
 * id. Moves and releases work from that stored state, so they do nothing for a pointer without a
 * recorded press. Objects kept between calls are held as weak references and looked up again
 * before use. Canvases enter and leave the list through RegisterCanvas and UnregisterCanvas.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/input/InputModule.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace skirmish {

namespace {

// Only an enabled image or text with its raycast flag set makes an object hittable. A bare
// container is never a hit itself, though its children can be.
bool IsRaycastTarget(const GameObject& object) {
    for (auto& component : object.components()) {
        if (auto* image = dynamic_cast<const Image*>(component.get()); image && image->enabled() && image->raycastTarget)
            return true;
        if (auto* text = dynamic_cast<const Text*>(component.get()); text && text->enabled() && text->raycastTarget)
            return true;
    }
    return false;
}

// Draw order: parents before children, earlier siblings before later ones;
// every hit is appended, so the last one is the topmost. `layout` is the
// object's own.
void CollectHits(GameObject& object, const RectTransform::ScreenLayout& layout, Vector2 point,
                 std::vector<GameObject*>& hits) {
    if (!object.activeSelf()) return;
    // Cheapest test first: most elements are nowhere near the pointer.
    if (layout.rect.Contains(point) && IsRaycastTarget(object) && CanvasGroup::AllowsRaycasts(object))
        hits.push_back(&object);
    // Children are tested even when the point misses the parent, since a child's rectangle may
    // reach outside it.
    for (Transform* child : object.transform().children()) {
        GameObject& childObject = child->gameObject();
        if (!childObject.activeSelf()) continue;  // nothing below it is hit: no layout to work out
        const RectTransform* rect = childObject.GetComponent<RectTransform>();
        // A child without a RectTransform passes on its parent's layout, so elements further down
        // still have a rectangle to be placed in.
        CollectHits(childObject, rect ? rect->LayoutIn(layout) : layout, point, hits);
    }
}

template <typename Handler>
bool HasEnabledHandler(const GameObject& object) {
    // A handler that is not a Behaviour has no enabled state and counts as enabled.
    for (auto& component : object.components()) {
        if (!dynamic_cast<Handler*>(component.get())) continue;
        auto* behaviour = dynamic_cast<Behaviour*>(component.get());
        if (!behaviour || behaviour->isActiveAndEnabled()) return true;
    }
    return false;
}

// The element itself or the nearest parent with an enabled handler of this kind.
template <typename Handler>
GameObject* FindHandler(GameObject* start) {
    for (GameObject* object = start; object;
         object = object->transform().parent() ? &object->transform().parent()->gameObject() : nullptr)
        if (HasEnabledHandler<Handler>(*object)) return object;
    return nullptr;
}

// Calls every enabled handler on `object`; handlers may remove objects, so
// each is looked up again through a weak reference before its call.
template <typename Handler, typename Call>
void Execute(GameObject* object, Call&& call) {
    if (!object) return;
    // The list is gathered before the first call, so handlers that add or remove components do not
    // disturb the loop.
    std::vector<Ref<Component>> handlers;
    for (auto& component : object->components())
        if (dynamic_cast<Handler*>(component.get())) handlers.emplace_back(component.get());
    for (Ref<Component>& handler : handlers) {
        Component* component = handler.get();
        if (!component) continue;
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        // Tested right before each call, so a handler switched off by an earlier one is skipped.
        if (behaviour && !behaviour->isActiveAndEnabled()) continue;
        call(*dynamic_cast<Handler*>(component));
    }
}

// The control a press on `hit` selects: the nearest select handler, if it
// can be selected now.
GameObject* SelectableAt(GameObject* hit) {
    // The search ends at the nearest enabled select handler. If that one refuses selection, as a
    // button with `interactable` off does, the result is null and no parent is tried.
    GameObject* object = FindHandler<ISelectHandler>(hit);
    if (!object) return nullptr;
    for (auto& component : object->components())
        if (auto* handler = dynamic_cast<ISelectHandler*>(component.get()); handler && handler->CanBeSelected())
            return object;
    return nullptr;
}

}  // namespace

EventSystem::EventSystem(World& world) : world_(world) {
    // Hit-testing reads the screen size; made now, not inside the input phase.
    Screen::Of(world);
}

EventSystem* EventSystem::current() {
    World* world = World::Current();
    return world ? &Of(*world) : nullptr;
}

// Null clears the selection, and selecting the current object again sends no callbacks.
// `selected_` changes before OnDeselect and OnSelect run, so both already see the new selection.
void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* previous = selected_.get();
    if (previous == object) return;
    selected_ = Ref<GameObject>(object);
    Execute<ISelectHandler>(previous, [](ISelectHandler& handler) { handler.OnDeselect(); });
    Execute<ISelectHandler>(object, [](ISelectHandler& handler) { handler.OnSelect(); });
}

std::vector<Canvas*> EventSystem::canvases() const {
    std::vector<Canvas*> live;
    // Entries whose canvas is gone are skipped here; they leave the list at the next register or
    // unregister.
    for (const Ref<Canvas>& canvas : canvases_)
        if (Canvas* alive = canvas.get()) live.push_back(alive);
    return live;
}

void EventSystem::RegisterCanvas(Canvas& canvas) {
    // Removing an earlier entry first keeps a canvas listed once however often it registers, and
    // moves it to the end.
    std::erase_if(canvases_, [&](const Ref<Canvas>& listed) { return !listed || listed.get() == &canvas; });
    canvases_.emplace_back(&canvas);
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& listed) { return !listed || listed.get() == &canvas; });
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<GameObject*> hits;
    for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder(world_))
        CollectHits(canvas->gameObject(), RectTransform::LayoutOf(canvas->gameObject()), screenPoint, hits);
    // Hits were collected bottom to top across all canvases; reversed, the topmost comes first,
    // which Raycast relies on.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::Raycast(Vector2 screenPoint) const {
    std::vector<GameObject*> hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsPointerOverGameObject() const {
    const InputModule* input = world_.FindModule<InputModule>();
    if (!input) return false;
    // The mouse counts only while one is present; after that, one touch over an element is enough.
    if (input->mousePresent() && Raycast(input->realMousePosition())) return true;
    for (const Touch& touch : input->touches())
        if (Raycast(touch.position)) return true;
    return false;
}

// Asks about one pointer: the mouse id uses the mouse position, another id the touch with that
// finger. An id with no current touch gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const InputModule* input = world_.FindModule<InputModule>();
    if (!input) return false;
    if (pointerId == PointerEventData::MousePointerId) {
        Vector3 mouse = input->mousePosition();
        return Raycast({mouse.x, mouse.y}) != nullptr;
    }
    for (const Touch& touch : input->touches())
        if (touch.fingerId == pointerId) return Raycast(touch.position) != nullptr;
    return false;
}

void EventSystem::ProcessPointers(const InputModule& input) {
    for (const Touch& touch : input.touches()) {
        switch (touch.phase) {
            case TouchPhase::Began: PointerDown(touch.fingerId, touch.position); break;
            case TouchPhase::Moved: PointerMoved(touch.fingerId, touch.position, touch.deltaPosition); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: PointerUp(touch.fingerId, touch.position, false); break;
            case TouchPhase::Canceled: PointerUp(touch.fingerId, touch.position, true); break;
        }
    }
    const int mouse = PointerEventData::MousePointerId;
    // Press comes before release, so a click that starts and ends within one call still gets both.
    // Movement in the same call as the press is not reported as a drag.
    if (input.realMouseDown()) PointerDown(mouse, input.realMousePosition());
    else if (input.realMouseHeld() && input.realMouseDelta() != Vector2{})
        PointerMoved(mouse, input.realMousePosition(), input.realMouseDelta());
    if (input.realMouseUp()) PointerUp(mouse, input.realMousePosition(), false);
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
    GameObject* hit = Raycast(position);
    PointerState state;
    state.data.pointerId = pointerId;
    state.data.position = position;
    state.data.pressPosition = position;
    state.data.pointerEnter = Ref<GameObject>(hit);

    // Each kind of handler is searched for separately, so one press can involve different objects.
    // Pressing a label inside a button hits the label, but the climb finds the button as down and
    // click handler.
    GameObject* downHandler = FindHandler<IPointerDownHandler>(hit);
    GameObject* clickHandler = FindHandler<IPointerClickHandler>(hit);
    state.clickHandler = Ref<GameObject>(clickHandler);
    state.dragHandler = Ref<GameObject>(FindHandler<IDragHandler>(hit));
    // This object receives OnPointerUp later; without a down handler the click handler takes its
    // place.
    state.data.pointerPress = Ref<GameObject>(downHandler ? downHandler : clickHandler);
    // A new press replaces leftover state under the same id. It is stored before the callbacks
    // because OnPointerDown is handed the stored data.
    pressed_[pointerId] = state;

    // Pressing a working control selects it; pressing anything else clears the selection.
    SetSelectedGameObject(SelectableAt(hit));
    Execute<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& handler) {
        handler.OnPointerDown(pressed_[pointerId].data);
    });
}

void EventSystem::PointerMoved(int pointerId, Vector2 position, Vector2 delta) {
    auto it = pressed_.find(pointerId);
    if (it == pressed_.end()) return;
    PointerState& state = it->second;
    state.data.position = position;
    state.data.delta = delta;
    state.data.dragging = true;
    // Handlers get a copy, so what they change in it does not carry over to the next move.
    PointerEventData data = state.data;
    // The drag stays with the handler found at the press, even when the pointer has left that
    // element.
    Execute<IDragHandler>(state.dragHandler.get(), [&](IDragHandler& handler) { handler.OnDrag(data); });
}

void EventSystem::PointerUp(int pointerId, Vector2 position, bool canceled) {
    auto it = pressed_.find(pointerId);
    if (it == pressed_.end()) return;
    // The state is copied and its entry erased before any handler runs, so the pointer no longer
    // counts as pressed during the callbacks.
    PointerState state = it->second;
    pressed_.erase(it);
    GameObject* hit = Raycast(position);
    state.data.position = position;
    state.data.pointerEnter = Ref<GameObject>(hit);

    // Sent for a cancelled touch too, so a pressed control can let go, and wherever the release
    // happens.
    Execute<IPointerUpHandler>(state.data.pointerPress.get(),
                               [&](IPointerUpHandler& handler) { handler.OnPointerUp(state.data); });
    GameObject* clickHandler = state.clickHandler.get();
    // A click needs press and release to lead to the same click handler, not the same element:
    // pressing a button's label and releasing on its background still clicks, while releasing on
    // another button does not.
    if (!canceled && clickHandler && FindHandler<IPointerClickHandler>(hit) == clickHandler)
        Execute<IPointerClickHandler>(clickHandler,
                                      [&](IPointerClickHandler& handler) { handler.OnPointerClick(state.data); });
}

}  // namespace skirmish
