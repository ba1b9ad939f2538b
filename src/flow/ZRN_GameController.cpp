#include "flow/ZRN_GameController.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(ZRN_GameController, TimerPaused)
SKIRMISH_REGISTER_COMPONENT(ZRN_GameController, SKIRMISH_METHOD(ZRN_GameController, OnLevelCheck));

// Recording only until the level-complete and level-failed sequences arrive.
void ZRN_GameController::OnLevelCheck(int32_t reasonIndex) { levelChecks_.push_back(reasonIndex); }

void ZRN_GameController::SwitchPlayer(int32_t index, bool active) { playerSwitches_.emplace_back(index, active); }

}  // namespace skirmish
