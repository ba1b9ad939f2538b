/*
 * Maps a pointer's horizontal position to a value and shows that value through the anchors of the
 * fill and handle. A press or drag becomes a 0 to 1 fraction of the rectangle's width, then a
 * value in the range, which SetValue clamps, stores, draws and announces in that order. Listeners
 * therefore see the new value and layout.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace skirmish {

SKIRMISH_FIELDS(Slider, interactable, minValue, maxValue, wholeNumbers, value, fillRect, handleRect, onValueChanged)
SKIRMISH_REGISTER_COMPONENT(Slider, SKIRMISH_METHOD(Slider, SetValue));

float Slider::ClampValue(float candidate) const {
    // Ordered here because minValue may be the larger, for a slider that runs backwards.
    float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    float clamped = Mathf::Clamp(candidate, low, high);
    return wholeNumbers ? std::round(clamped) : clamped;
}

void Slider::SetValue(float newValue) {
    float clamped = ClampValue(newValue);
    // Compared after clamping, so dragging on past an end does not notify again.
    if (clamped == value) return;
    value = clamped;
    UpdateVisuals();
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float newValue) {
    value = ClampValue(newValue);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero. A reversed range works too: from 10 to 0, value 2.5 gives -7.5 /
    // -10 = 0.75.
    if (maxValue == minValue) return 0;
    return Mathf::Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(normalized));
}

bool Slider::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

// Brings a value set directly in the field into range and lays out the visuals without notifying.
void Slider::OnEnable() { SetValueWithoutNotify(value); }

void Slider::OnPointerDown(PointerEventData& pointer) { SetFromPointer(pointer.position); }

void Slider::OnDrag(PointerEventData& pointer) { SetFromPointer(pointer.position); }

void Slider::SetFromPointer(Vector2 screenPosition) {
    if (!IsInteractable()) return;
    Rect rect = RectTransform::ScreenRectOf(gameObject());
    if (rect.width <= 0) return;
    SetNormalizedValue((screenPosition.x - rect.x) / rect.width);
}

void Slider::UpdateVisuals() {
    float normalized = normalizedValue();
    // The fill spans from the left edge to the value; the handle sits on the value.
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = normalized;
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin.x = normalized;
        handle->anchorMax.x = normalized;
    }
}

}  // namespace skirmish
