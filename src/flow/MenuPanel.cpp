/*
 * Opens and closes a panel by switching its whole game object on or off, with both operations
 * registered by name.
 */
#include "flow/MenuPanel.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(MenuPanel)
SKIRMISH_REGISTER_COMPONENT(MenuPanel, SKIRMISH_METHOD(MenuPanel, Show), SKIRMISH_METHOD(MenuPanel, Hide));

void MenuPanel::Show() { gameObject().SetActive(true); }
void MenuPanel::Hide() { gameObject().SetActive(false); }

}  // namespace skirmish
