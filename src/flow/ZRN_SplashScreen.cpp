#include "flow/ZRN_SplashScreen.h"

#include "flow/SceneFlow.h"
#include "platform/Application.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "progress/GameStartup.h"

namespace skirmish {

SKIRMISH_FIELDS(ZRN_SplashScreen, NextScene, WaitTime)
SKIRMISH_REGISTER_COMPONENT(ZRN_SplashScreen);

void ZRN_SplashScreen::Start() {
    Application::SetNeverSleep(true);
    // The only place where the upgrade list follows the catalogue at start-up.
    StartUpProgress();
    SceneFlow::RestoreTimeAndAudio(*world());
    StartRoutine(WaitThenLoadNextScene());
}

Routine ZRN_SplashScreen::WaitThenLoadNextScene() {
    co_await WaitForSeconds{WaitTime};
    SceneFlow::LoadScene(*world(), NextScene);
}

}  // namespace skirmish
