/*
 * Turns one pointer's press and drags into a deflection, then into values on the named input axes.
 * The first pointer to press claims the stick, and drags or releases by other pointers are ignored
 * until it is let go. Each change goes through SetDeflection, which keeps the stored value, the
 * knob and the axes in step.
 */
#include "platform/ui/Joystick.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/input/InputModule.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace skirmish {

SKIRMISH_FIELDS(Joystick, horizontalAxisName, verticalAxisName, movementRange, axesToUse, handle)
SKIRMISH_REGISTER_COMPONENT(Joystick);

void Joystick::SetDeflection(Vector2 value) {
    // Zeroed before the length is measured, so a horizontal-only stick pushed to (1, 1) gives (1,
    // 0) rather than about (0.71, 0).
    if (axesToUse == JoystickAxes::OnlyHorizontal) value.y = 0;
    if (axesToUse == JoystickAxes::OnlyVertical) value.x = 0;
    // A round stick: full deflection is length 1 in any direction.
    float length = value.magnitude();
    if (length > 1) value = value / length;
    deflection_ = value;

    if (RectTransform* knob = handle.get()) knob->anchoredPosition = deflection_ * movementRange;
    World* owner = world();
    if (!owner) return;
    // Releasing needs no input module where none exists yet (a world shutting down).
    InputModule* input = value == Vector2{} ? owner->FindModule<InputModule>() : &InputModule::Of(*owner);
    if (!input) return;
    int source = GetInstanceID();
    if (!horizontalAxisName.empty()) input->SetAxis(horizontalAxisName, deflection_.x, source);
    if (!verticalAxisName.empty()) input->SetAxis(verticalAxisName, deflection_.y, source);
}

void Joystick::FollowPointer(Vector2 screenPosition) {
    RectTransform::ScreenLayout layout = RectTransform::LayoutOf(gameObject());
    Vector2 centre{layout.rect.x + layout.rect.width * 0.5f, layout.rect.y + layout.rect.height * 0.5f};
    // The range grows with the canvas and local scales: 100 units at 2 pixels per unit is 200
    // pixels, so a pointer 50 pixels right of centre gives x = 0.25.
    float rangeX = movementRange * layout.pixelsPerUnit.x, rangeY = movementRange * layout.pixelsPerUnit.y;
    if (rangeX <= 0 || rangeY <= 0) return;
    SetDeflection({(screenPosition.x - centre.x) / rangeX, (screenPosition.y - centre.y) / rangeY});
}

void Joystick::OnPointerDown(PointerEventData& pointer) {
    if (held_ || !isActiveAndEnabled() || !CanvasGroup::AllowsInteraction(gameObject())) return;
    held_ = true;
    activePointerId_ = pointer.pointerId;
    FollowPointer(pointer.position);
}

void Joystick::OnDrag(PointerEventData& pointer) {
    if (!held_ || pointer.pointerId != activePointerId_) return;
    // The panel can stop allowing interaction during a drag; the stick then centres and needs a
    // new press.
    if (!CanvasGroup::AllowsInteraction(gameObject())) {
        held_ = false;
        SetDeflection({});
        return;
    }
    FollowPointer(pointer.position);
}

void Joystick::OnPointerUp(PointerEventData& pointer) {
    if (!held_ || pointer.pointerId != activePointerId_) return;
    held_ = false;
    SetDeflection({});
}

// The axes would otherwise keep the last deflection, since a later release is ignored once held_
// is false.
void Joystick::OnDisable() {
    held_ = false;
    SetDeflection({});
}

}  // namespace skirmish
