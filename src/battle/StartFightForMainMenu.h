#pragma once
// Starts the main menu's background fight: the registered units of both teams
// fight without a set-up phase.

#include "platform/Component.h"

namespace skirmish {

class StartFightForMainMenu : public Behaviour {
public:
    void Awake() override;

    SKIRMISH_COMPONENT(StartFightForMainMenu, Behaviour)

private:
    Routine StartWhenUnitsRegistered();
};

}  // namespace skirmish
