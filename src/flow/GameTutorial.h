#pragma once
// A tutorial level's instructions: panels shown one after another, each
// waiting for the scene event of its own step; when the last step is done the
// level's objective is complete.

#include <cstdint>
#include <vector>

#include "platform/Component.h"

namespace skirmish {

class GameTutorial : public Behaviour {
public:
    std::vector<Ref<GameObject>> Instruction;  // the panels, in order
    Ref<GameObject> MsgPanel;                  // the frame around them
    bool nextMsg = false;                      // the panel shown accepts its step's event
    int32_t x = 1;                             // the step expected next, 1-based

    void Start() override;
    // Step `count` (1-based) has been done; any other step than the one
    // expected, or one while no panel is shown, is ignored.
    void ShowInstruction(int32_t count);

    SKIRMISH_COMPONENT(GameTutorial, Behaviour)

private:
    Routine NextMessage(int32_t n);
};

}  // namespace skirmish
