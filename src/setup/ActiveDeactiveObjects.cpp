/*
 * Switches between this object and another panel; ShowPanel and HidePanel are exact opposites, so
 * calling one after the other with the same panel restores this object.
 */
#include "setup/ActiveDeactiveObjects.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "setup/ScenePath.h"

namespace skirmish {

SKIRMISH_FIELDS(ActiveDeactiveObjects)
SKIRMISH_REGISTER_COMPONENT(ActiveDeactiveObjects, MakeObjectMethod<ActiveDeactiveObjects>("ShowPanel", &ActiveDeactiveObjects::ShowPanel),
                            MakeObjectMethod<ActiveDeactiveObjects>("HidePanel", &ActiveDeactiveObjects::HidePanel));

void ActiveDeactiveObjects::ShowPanel(GameObject* NextPanel) {
    gameObject().SetActive(false);
    // With a null panel only this object changes, leaving nothing shown in its place.
    if (NextPanel) NextPanel->SetActive(true);
}

void ActiveDeactiveObjects::HidePanel(GameObject* NextPanel) {
    gameObject().SetActive(true);
    if (NextPanel) NextPanel->SetActive(false);
}

}  // namespace skirmish
