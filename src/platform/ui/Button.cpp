/*
 * Turns pointer events into onClick and keeps a pressed flag that selects the tint. IsInteractable
 * is checked on the press and again on the click, so a button switched off in between does not
 * fire.
 */
#include "platform/ui/Button.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace skirmish {

SKIRMISH_FIELDS(Button, interactable, normalColor, pressedColor, disabledColor, targetGraphic, onClick)
SKIRMISH_REGISTER_COMPONENT(Button, SKIRMISH_METHOD(Button, Press));

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

Color Button::currentColor() const {
    if (!IsInteractable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData&) { pressed_ = IsInteractable(); }

void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) { Press(); }

// The event system skips disabled handlers, so a release would not clear the flag.
void Button::OnDisable() { pressed_ = false; }

}  // namespace skirmish
