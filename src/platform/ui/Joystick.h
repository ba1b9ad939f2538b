#pragma once
// An on-screen stick: dragging from the centre of its rectangle sets two
// named input axes in -1..1 (full deflection at `movementRange` canvas
// units); releasing it returns both to 0. `handle`, when set, follows the
// finger within the range. A stick inside a non-interactable panel group
// does nothing.

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/ui/PointerEvents.h"

namespace skirmish {

class RectTransform;

enum class JoystickAxes : int32_t { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };
SKIRMISH_ENUM(JoystickAxes, Both, OnlyHorizontal, OnlyVertical)

class Joystick : public Behaviour, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    float movementRange = 100;
    JoystickAxes axesToUse = JoystickAxes::Both;
    Ref<RectTransform> handle;

    // The current deflection, each component in -1..1, length at most 1.
    Vector2 deflection() const { return deflection_; }
    // Sets the deflection (clamped) and publishes it to the axes.
    void SetDeflection(Vector2 value);

    void OnPointerDown(PointerEventData& pointer) override;
    void OnDrag(PointerEventData& pointer) override;
    void OnPointerUp(PointerEventData& pointer) override;
    void OnDisable() override;

    SKIRMISH_COMPONENT(Joystick, Behaviour)

private:
    void FollowPointer(Vector2 screenPosition);
    Vector2 deflection_{};
    int activePointerId_ = 0;
    bool held_ = false;
};

}  // namespace skirmish
