#pragma once
// The splash screen: the first scene after the consent question. It starts
// the process's progress (save file loaded, upgrade list synchronised with
// the catalogue), keeps the screen awake, and after a short wait moves on.

#include "flow/Scenes.h"
#include "platform/Component.h"

namespace skirmish {

class ZRN_SplashScreen : public Behaviour {
public:
    Scenes NextScene = Scenes::MainMenu;
    float WaitTime = 2;  // seconds of game time

    void Start() override;

    SKIRMISH_COMPONENT(ZRN_SplashScreen, Behaviour)

private:
    Routine WaitThenLoadNextScene();
};

}  // namespace skirmish
