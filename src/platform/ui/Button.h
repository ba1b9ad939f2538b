#pragma once
// A push button: a click (pointer down and up over it) while it is
// interactable runs `onClick` — the actions bound in data, then the
// listeners added in code. It shows its state by tinting `targetGraphic`
// (or, for the viewer, through `currentColor()`).

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/ui/PointerEvents.h"

namespace skirmish {

class Image;

class Button : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
               public ISelectHandler {
public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Image> targetGraphic;
    Event onClick;

    // A clone keeps the bound click actions but not the listeners added in
    // code for the original (Event's copy leaves them behind).

    // Interactable itself, enabled, on an active object and not inside a
    // non-interactable panel group.
    bool IsInteractable() const;
    bool CanBeSelected() const override { return IsInteractable(); }
    bool isPressed() const { return pressed_; }
    // The tint for the current state: disabled, pressed or normal.
    Color currentColor() const;
    // What a click does (also callable from code and scripts).
    void Press();

    void OnPointerDown(PointerEventData& pointer) override;
    void OnPointerUp(PointerEventData& pointer) override;
    void OnPointerClick(PointerEventData& pointer) override;
    void OnDisable() override;

    SKIRMISH_COMPONENT(Button, Behaviour)

private:
    bool pressed_ = false;
};

}  // namespace skirmish
