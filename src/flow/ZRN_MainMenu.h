#pragma once
// The main menu: campaign and sandbox play, help, the exit dialog on the back
// key, a reset of all progress, the store pages through the hooks, and the
// ways to the upgrade and settings screens. A live battle runs behind it
// (a StartFightForMainMenu in the scene).

#include <cstdint>
#include <memory>
#include <string>

#include "flow/Scenes.h"
#include "platform/Component.h"

namespace skirmish {

class Image;
struct AsyncOperation;

class ZRN_MainMenu : public Behaviour {
public:
    Scenes NextScene = Scenes::LevelSelection;  // the campaign's first menu scene
    Ref<GameObject> HelpScreen;
    Ref<GameObject> ExitDialogue;
    Ref<GameObject> LoadingScreen;
    Ref<Image> FillBar;
    int32_t SequenceID = 0;
    std::shared_ptr<AsyncOperation> async;  // the running scene load
    std::string UpgradeScene = "Upgrades";
    std::string SettingsScene = "Settings";

    void Awake() override;
    void Start() override;
    void Update() override;

    void PlayBtn();
    void PlayBtnSandBox();
    void Exit();
    void ResetSaveData();
    void ShowRateUs();
    void MoreFunBtn();
    void HideBanner();
    void ShowLeaderboard() {}
    void OpenUpgrades();
    void OpenSettings();

    SKIRMISH_COMPONENT(ZRN_MainMenu, Behaviour)
};

}  // namespace skirmish
