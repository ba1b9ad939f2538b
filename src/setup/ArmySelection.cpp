/*
 * Shows one character panel at a time and moves a highlight between tabs. The two methods share no
 * state: ShowClass works on the panel it is given, SwitchHighlighted on the event system's current
 * selection.
 */
#include "setup/ArmySelection.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "setup/ScenePath.h"

namespace skirmish {

SKIRMISH_FIELDS(ArmySelection, armyClass, HighlightedImage)
SKIRMISH_REGISTER_COMPONENT(ArmySelection, MakeObjectMethod<ArmySelection>("ShowClass", &ArmySelection::ShowClass),
                            SKIRMISH_METHOD(ArmySelection, SwitchHighlighted));

void ArmySelection::ShowClass(GameObject* showingClass) {
    for (const Ref<GameObject>& panel : armyClass)
        if (panel) panel->SetActive(false);
    // Comes after the hiding loop, as the panel is usually in the list itself; null leaves them
    // all hidden.
    if (showingClass) showingClass->SetActive(true);
}

void ArmySelection::SwitchHighlighted() {
    GameObject* selected = EventSystem::Of(*world()).currentSelectedGameObject();
    if (!HighlightedImage || !selected) return;
    HighlightedImage->transform().SetParent(&selected->transform(), false);
    if (auto* rect = HighlightedImage->GetComponent<RectTransform>()) {
        // Anchors at the parent's opposite corners with zero offsets stretch the highlight to the
        // tab's size, whatever that is.
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, 0});
    }
}

}  // namespace skirmish
