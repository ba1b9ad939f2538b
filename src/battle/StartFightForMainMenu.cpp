#include "battle/StartFightForMainMenu.h"

#include "battle/NPCManager.h"
#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(StartFightForMainMenu)
SKIRMISH_REGISTER_COMPONENT(StartFightForMainMenu);

// Units join their rosters when they start, which is after every object of
// the scene has woken; so the fight begins in the first frame, once they have.
void StartFightForMainMenu::Awake() { StartRoutine(StartWhenUnitsRegistered()); }

Routine StartFightForMainMenu::StartWhenUnitsRegistered() {
    co_await NextFrame{};
    if (NPCManager* manager = NPCManager::Instance()) manager->StartBattleForMainMenu();
}

}  // namespace skirmish
