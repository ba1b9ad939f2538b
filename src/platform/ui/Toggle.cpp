/*
 * Flips a switch and keeps its mark, its group and its listeners in step. Clicks and both setters
 * go through Apply, which may refuse to switch off.
 */
#include "platform/ui/Toggle.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ToggleGroup.h"

namespace skirmish {

SKIRMISH_FIELDS(Toggle, interactable, isOn, group, graphic, onValueChanged)
SKIRMISH_REGISTER_COMPONENT(Toggle, SKIRMISH_METHOD(Toggle, SetIsOn));

bool Toggle::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

void Toggle::SetIsOn(bool value) { Apply(value, true); }

void Toggle::SetIsOnWithoutNotify(bool value) { Apply(value, false); }

void Toggle::Apply(bool value, bool notify) {
    // The last toggle on in a group that needs one stays on.
    ToggleGroup* owner = group.get();
    if (!value && isOn && owner && !owner->allowSwitchOff && owner->isActiveAndEnabled()) {
        bool anotherOn = false;
        for (Toggle* other : owner->Toggles()) anotherOn = anotherOn || (other != this && other->isOn);
        if (!anotherOn) return;
    }
    bool changed = value != isOn;
    // Stored before the group and listeners are told, so both see the new state.
    isOn = value;
    // Done even when nothing changed, which corrects a mark that was out of step.
    if (GameObject* mark = graphic.get()) mark->SetActive(isOn);
    if (!changed) return;
    if (isOn && owner) owner->NotifyToggleOn(*this);
    if (notify) onValueChanged.Invoke(isOn);
}

// The initial isOn never passed through Apply, so the mark and group are brought in line here,
// without running onValueChanged.
void Toggle::Start() {
    if (GameObject* mark = graphic.get()) mark->SetActive(isOn);
    if (isOn && group) group->NotifyToggleOn(*this);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

}  // namespace skirmish
