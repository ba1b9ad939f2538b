#pragma once
// Tabs over the character panels: one panel shows at a time, and the
// highlight covers the tab pressed last.

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class ArmySelection : public Behaviour {
public:
    std::vector<Ref<GameObject>> armyClass;  // the panels, one visible at a time
    Ref<GameObject> HighlightedImage;        // the current tab's highlight

    // Hides every panel of armyClass, then shows `showingClass`.
    void ShowClass(GameObject* showingClass);
    // Moves the highlight onto the selected interface element (the pressed tab), covering it exactly.
    void SwitchHighlighted();

    SKIRMISH_COMPONENT(ArmySelection, Behaviour)
};

}  // namespace skirmish
