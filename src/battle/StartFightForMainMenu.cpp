/*
 * Asks the battle manager for the menu battle during Awake; without a manager instance by then, no
 * fight starts.
 */
#include "battle/StartFightForMainMenu.h"

#include "battle/NPCManager.h"
#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(StartFightForMainMenu)
SKIRMISH_REGISTER_COMPONENT(StartFightForMainMenu);

void StartFightForMainMenu::Awake() {
    if (NPCManager* manager = NPCManager::Instance()) manager->StartBattleForMainMenu();
}

}  // namespace skirmish
