/*
 * Steps through the tutorial panels one at a time: ShowInstruction closes the current panel and
 * starts NextMessage, which after 3 seconds opens the next one or, after the last, reports the
 * task complete.
 */
#include "flow/GameTutorial.h"

#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(GameTutorial, Instruction, MsgPanel, nextMsg, x)
SKIRMISH_REGISTER_COMPONENT(GameTutorial, SKIRMISH_METHOD(GameTutorial, ShowInstruction));

namespace {
void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

void GameTutorial::Start() {
    SetShown(MsgPanel, true);
    if (!Instruction.empty()) SetShown(Instruction[0], true);
    nextMsg = true;
    x = 1;
}

void GameTutorial::ShowInstruction(int32_t count) {
    // x is the 1-based number of the panel on show, so repeated or out-of-turn calls do nothing,
    // nor do calls during the wait. ShowInstruction(1) hides Instruction[0], and NextMessage(1)
    // later shows Instruction[1].
    if (!nextMsg || count != x) return;
    x = count + 1;
    world()->time.timeScale = 1;
    SetShown(MsgPanel, false);
    if (count >= 1 && static_cast<size_t>(count) <= Instruction.size()) SetShown(Instruction[count - 1], false);
    nextMsg = false;
    StartRoutine(NextMessage(count));
}

Routine GameTutorial::NextMessage(int32_t n) {
    co_await WaitForSeconds{3};
    const auto panels = static_cast<int32_t>(Instruction.size());
    if (n < panels) {
        SetShown(MsgPanel, true);
        SetShown(Instruction[static_cast<size_t>(n)], true);
        nextMsg = true;
    } else if (n == panels) {
        GameManager::Instance().TaskComplete();
    }
}

}  // namespace skirmish
