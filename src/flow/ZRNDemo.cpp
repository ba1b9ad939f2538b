/*
 * Forwards each call to the single game state and holds no data, so several of these components in
 * one scene all act on the same record.
 */
#include "flow/ZRNDemo.h"

#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(ZRNDemo)
SKIRMISH_REGISTER_COMPONENT(ZRNDemo, SKIRMISH_METHOD(ZRNDemo, TaskComplete), SKIRMISH_METHOD(ZRNDemo, GameLoose),
                            SKIRMISH_METHOD(ZRNDemo, PauseTimer), SKIRMISH_METHOD(ZRNDemo, ResumeTimer),
                            SKIRMISH_METHOD(ZRNDemo, SwitchPlayer));

void ZRNDemo::TaskComplete() { GameManager::Instance().TaskComplete(); }
void ZRNDemo::GameLoose(int32_t index) { GameManager::Instance().GameLoose(index); }
void ZRNDemo::PauseTimer() { GameManager::Instance().PauseTimer(); }
void ZRNDemo::ResumeTimer() { GameManager::Instance().ResumeTimer(); }
// Passes true every time, so a bound control can only switch a player on; switching one off takes
// a direct GameManager call.
void ZRNDemo::SwitchPlayer(int32_t index) { GameManager::Instance().SwitchPlayer(index, true); }

}  // namespace skirmish
