/*
 * Finds the group's members by scanning the world's toggles on every call, so there is no list to
 * keep in step when a toggle joins or leaves.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "platform/ui/Toggle.h"

namespace skirmish {

SKIRMISH_FIELDS(ToggleGroup, allowSwitchOff)
SKIRMISH_REGISTER_COMPONENT(ToggleGroup);

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> members;
    if (!world()) return members;
    for (Toggle* toggle : world()->FindObjectsOfType<Toggle>())
        if (toggle->group.get() == this) members.push_back(toggle);
    return members;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
    // Toggles that are already off are skipped, so they get no second switch-off call.
    for (Toggle* other : Toggles())
        if (other != &toggle && other->isOn) other->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* toggle : Toggles())
        if (toggle->isOn) return true;
    return false;
}

}  // namespace skirmish
