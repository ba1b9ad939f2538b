#pragma once
// A horizontal slider from `minValue` (left) to `maxValue` (right). Dragging
// or pressing along its rectangle sets the value; a changed value runs
// `onValueChanged` with the new value. `fillRect` and `handleRect`, when
// set, are laid out to show the value (their anchors follow it).

#include "platform/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ValueEvent.h"

namespace skirmish {

class RectTransform;

class Slider : public Behaviour, public IPointerDownHandler, public IDragHandler, public ISelectHandler {
public:
    bool interactable = true;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    ValueEvent<float> onValueChanged;

    // Clamps (and rounds for whole numbers); runs onValueChanged when the value changes.
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    bool IsInteractable() const;
    bool CanBeSelected() const override { return IsInteractable(); }

    void OnEnable() override;
    void OnPointerDown(PointerEventData& pointer) override;
    void OnDrag(PointerEventData& pointer) override;

    SKIRMISH_COMPONENT(Slider, Behaviour)

private:
    float ClampValue(float candidate) const;
    void SetFromPointer(Vector2 screenPosition);
    void UpdateVisuals();
};

}  // namespace skirmish
