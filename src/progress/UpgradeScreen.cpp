#include "progress/UpgradeScreen.h"

#include "flow/SceneFlow.h"
#include "progress/GameStartup.h"
#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(UpgradeScreen, PreviousScene)
SKIRMISH_REGISTER_COMPONENT(UpgradeScreen, SKIRMISH_METHOD(UpgradeScreen, BackBtn));

// Opened first in a process (straight from the command line), the screen does
// the splash screen's start-up itself, so the cards have an upgrade list.
void UpgradeScreen::Awake() { StartUpProgress(); }

void UpgradeScreen::Start() {
    SceneFlow::RestoreTimeAndAudio(*world());
    Hooks::SendAnalyticsEvent("upgrades_start", "upgrades_start", "start");
}

void UpgradeScreen::Update() {
    if (SceneFlow::BackKeyPressed()) BackBtn();
}

void UpgradeScreen::BackBtn() { SceneFlow::LoadScene(*world(), PreviousScene); }

}  // namespace skirmish
