/*
 * Answers the main menu's buttons and back key and shows the progress of a sandbox load. Both ways
 * to play write GameManager's Sandbox flag before they ask for a scene. PlayBtn leaves through
 * SceneFlow, while PlayBtnSandBox starts a background load and keeps it in async, which Update
 * reads for the bar. The store and banner buttons pass straight on to Hooks.
 */
#include "flow/ZRN_MainMenu.h"

#include "flow/GameManager.h"
#include "flow/SceneFlow.h"
#include "hooks/Hooks.h"
#include "platform/Application.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Image.h"
#include "progress/GameStartup.h"

namespace skirmish {

SKIRMISH_FIELDS(ZRN_MainMenu, NextScene, HelpScreen, ExitDialogue, LoadingScreen, FillBar, SequenceID, UpgradeScene,
                SettingsScene)
SKIRMISH_REGISTER_COMPONENT(ZRN_MainMenu, SKIRMISH_METHOD(ZRN_MainMenu, PlayBtn),
                            SKIRMISH_METHOD(ZRN_MainMenu, PlayBtnSandBox), SKIRMISH_METHOD(ZRN_MainMenu, Exit),
                            SKIRMISH_METHOD(ZRN_MainMenu, ResetSaveData), SKIRMISH_METHOD(ZRN_MainMenu, ShowRateUs),
                            SKIRMISH_METHOD(ZRN_MainMenu, MoreFunBtn), SKIRMISH_METHOD(ZRN_MainMenu, HideBanner),
                            SKIRMISH_METHOD(ZRN_MainMenu, ShowLeaderboard), SKIRMISH_METHOD(ZRN_MainMenu, OpenUpgrades), SKIRMISH_METHOD(ZRN_MainMenu, OpenSettings));

namespace {
// A reference left unset is skipped, so a scene may do without any of these panels.
void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

void ZRN_MainMenu::Awake() {
    Hooks::ShowInterstitial(SequenceID, "Main Menu");
    Hooks::ShowBanner(true, "Main Menu");
}

void ZRN_MainMenu::Start() {
    if (FillBar) FillBar->fillAmount = 0;
    SceneFlow::InitializeGameIfNeeded();
    SceneFlow::RestoreTimeAndAudio(*world());
    // Update decides by what is open, so with both panels closed here the first back press brings
    // up the exit dialog.
    SetShown(HelpScreen, false);
    SetShown(ExitDialogue, false);
    Hooks::SendAnalyticsEvent("main_menu_started", "main_menu_started", "started");
}

void ZRN_MainMenu::Update() {
    // The back key closes an open dialog first, as it does on a phone.
    if (SceneFlow::BackKeyPressed()) {
        // One press changes one panel: with both open, the first closes help, the second closes
        // the exit dialog and a third opens it again.
        if (HelpScreen && HelpScreen->activeSelf()) SetShown(HelpScreen, false);
        else if (ExitDialogue && ExitDialogue->activeSelf()) SetShown(ExitDialogue, false);
        else SetShown(ExitDialogue, true);
    }
    // Progress of 0.45 fills the bar to 0.45, but from 0.9 on it shows as full.
    if (async && !async->isDone && FillBar)
        FillBar->fillAmount = async->progress >= 0.9f ? 1.0f : async->progress;
}

void ZRN_MainMenu::PlayBtn() {
    // Cleared explicitly, since the shared GameManager may still hold true from an earlier sandbox
    // choice.
    GameManager::Instance().Sandbox = false;
    Hooks::SendAnalyticsEvent("main_menu_closed", "main_menu_closed", "closed");
    SceneFlow::LoadScene(*world(), NextScene);
}

void ZRN_MainMenu::PlayBtnSandBox() {
    if (async) return;  // a second press while the battle loads changes nothing
    GameManager::Instance().Sandbox = true;
    Hooks::SendAnalyticsEvent("main_menu_closed", "main_menu_closed", "closed");
    SetShown(LoadingScreen, true);
    // Sandbox play goes directly to the battle scene and ignores NextScene. Storing the operation
    // also arms the check at the top of this method.
    async = world()->LoadSceneAsync(SceneName(Scenes::GamePlay));
}

void ZRN_MainMenu::Exit() { Application::Quit(); }

void ZRN_MainMenu::ResetSaveData() { ResetProgress(); }

void ZRN_MainMenu::ShowRateUs() { Hooks::OpenStorePage(StorePage::RateUs); }
void ZRN_MainMenu::MoreFunBtn() { Hooks::OpenStorePage(StorePage::MoreGames); }
// Hiding gets through even in an advert-free session, because Hooks tests SessionAd only when a
// banner is to be shown.
void ZRN_MainMenu::HideBanner() { Hooks::ShowBanner(false, "Main Menu"); }

void ZRN_MainMenu::OpenUpgrades() { SceneFlow::LoadScene(*world(), UpgradeScene); }
void ZRN_MainMenu::OpenSettings() { SceneFlow::LoadScene(*world(), SettingsScene); }

}  // namespace skirmish
