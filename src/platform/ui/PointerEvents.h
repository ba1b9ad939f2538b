#pragma once
// What the event system tells interface components about a pointer (the
// mouse or one finger), and the small interfaces a component implements to
// hear about it. A component opts in by inheriting the interfaces it wants:
//
//   class ShowImageOnButtons : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
//       void OnPointerDown(PointerEventData& pointer) override;
//       void OnPointerUp(PointerEventData& pointer) override;
//   };
//
// Events go to the nearest object, from the element under the pointer up
// through its parents, that has an enabled handler of that kind.

#include "platform/Math.h"
#include "platform/Ref.h"

namespace skirmish {

class GameObject;

struct PointerEventData {
    // The finger id of a touch, or MousePointerId for the mouse.
    static constexpr int MousePointerId = -1;

    int pointerId = MousePointerId;
    Vector2 position;       // screen pixels, origin bottom-left, y up
    Vector2 delta;          // movement since the last frame
    Vector2 pressPosition;  // where the pointer went down
    // The topmost raycast target under the pointer (may be empty).
    Ref<GameObject> pointerEnter;
    // The object that received the pointer-down (or would receive the click).
    Ref<GameObject> pointerPress;
    bool dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& pointer) = 0;
};

// Sent to the object that received the pointer-down, wherever the pointer is
// released.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& pointer) = 0;
};

// Sent when a pointer goes down and comes up over the same handler.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& pointer) = 0;
};

// Sent every frame a pressed pointer moves, to the handler found at the press.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& pointer) = 0;
};

// Controls that can be the selected element (buttons, toggles, sliders).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    // A control that is switched off is not selected by a press.
    virtual bool CanBeSelected() const { return true; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

}  // namespace skirmish
