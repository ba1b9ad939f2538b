#pragma once
// The game state's level events as operations that scene controls and
// animation events can be bound to.

#include <cstdint>

#include "platform/Component.h"

namespace skirmish {

class ZRNDemo : public Behaviour {
public:
    void TaskComplete();
    void GameLoose(int32_t index);
    void PauseTimer();
    void ResumeTimer();
    void SwitchPlayer(int32_t index);

    SKIRMISH_COMPONENT(ZRNDemo, Behaviour)
};

}  // namespace skirmish
