#pragma once
// An on/off switch: a click while interactable flips `isOn` and runs
// `onValueChanged` with the new state. In a group, switching one on
// switches the others off. `graphic` (the check mark) is shown while on.

#include "platform/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ValueEvent.h"

namespace skirmish {

class ToggleGroup;
class GameObject;

class Toggle : public Behaviour, public IPointerClickHandler, public ISelectHandler {
public:
    bool interactable = true;
    bool isOn = true;
    Ref<ToggleGroup> group;
    Ref<GameObject> graphic;
    ValueEvent<bool> onValueChanged;

    // Runs onValueChanged when the state changes (and updates the group).
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    bool IsInteractable() const;
    bool CanBeSelected() const override { return IsInteractable(); }

    void Start() override;
    void OnPointerClick(PointerEventData& pointer) override;

    SKIRMISH_COMPONENT(Toggle, Behaviour)

private:
    void Apply(bool value, bool notify);
};

}  // namespace skirmish
