#pragma once
// Makes its toggles exclusive: at most one is on (exactly one unless
// `allowSwitchOff`). Toggles join a group through their `group` field.

#include <vector>

#include "platform/Component.h"

namespace skirmish {

class Toggle;

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;

    // The toggles in the world whose group is this one, active ones only.
    std::vector<Toggle*> Toggles() const;
    // Switches every other toggle of the group off (with notification).
    void NotifyToggleOn(Toggle& toggle);
    bool AnyTogglesOn() const;

    SKIRMISH_COMPONENT(ToggleGroup, Behaviour)
};

}  // namespace skirmish
