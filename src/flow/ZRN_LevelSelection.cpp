/*
 * Builds the level buttons, opens those the save allows and loads the next scene once one is
 * pressed. Start fills LevelButtons before LevelsInit runs, because LevelsInit works only on that
 * list. A press reaches PlayLevel, which stores the choice in GameManager and starts the LoadLevel
 * routine. That routine sets async, from which Update then moves FillBar.
 */
#include "flow/ZRN_LevelSelection.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "flow/GameManager.h"
#include "flow/SceneFlow.h"
#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "progress/SaveData.h"

namespace skirmish {

SKIRMISH_FIELDS(ZRN_LevelSelection, PreviousScene, NextScene, Locked, PlayableLevels, LoadingScreen, LevelsPanel,
                FillBar, ButtonClick, SequenceID, LoadingSequence, LoadingSequenceID, LevelButtons)
SKIRMISH_REGISTER_COMPONENT(ZRN_LevelSelection, SKIRMISH_METHOD(ZRN_LevelSelection, PlayLevel),
                            SKIRMISH_METHOD(ZRN_LevelSelection, BackBtn));

namespace {

// The whole name as a decimal integer, or nothing ("10" yes, "Level 10" no).
std::optional<int> IntegerName(const std::string& name) {
    // from_chars stops at the first character that does not fit, so "10b" fails because stop falls
    // short of end. A number too large for int comes back as an error, and "07" gives 7.
    int value = 0;
    const char* end = name.data() + name.size();
    auto [stop, error] = std::from_chars(name.data(), end, value);
    if (name.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

void ZRN_LevelSelection::Start() {
    if (FillBar) FillBar->fillAmount = 0;
    if (LoadingScreen) LoadingScreen->SetActive(false);
    SceneFlow::InitializeGameIfNeeded();
    SceneFlow::RestoreTimeAndAudio(*world());
    CacheButtons();
    LevelsInit();
    Hooks::SendAnalyticsEvent("levelselection_start", "levelselection_start", "start");
    Hooks::ShowInterstitial(SequenceID, "Level Selection");
}

void ZRN_LevelSelection::CacheButtons() {
    // The list is emptied before the panel is checked, so without a LevelsPanel it stays empty and
    // LevelsInit has nothing to do.
    LevelButtons.clear();
    if (!LevelsPanel) return;
    std::vector<std::pair<int, Button*>> numbered;
    for (Button* button : LevelsPanel->GetComponentsInChildren<Button>(false)) {
        if (!button->isActiveAndEnabled()) continue;
        auto number = IntegerName(button->gameObject().name);
        if (!number) {
            // Not a level: it can start nothing, so it stays dead.
            Log::Warning("Level button \"{}\" is not named by an integer in the inspector !", button->gameObject().name);
            button->interactable = false;
            continue;
        }
        numbered.emplace_back(*number, button);
    }
    // Sorting by number puts 2 before 10, which sorting by text would not. Buttons with equal
    // numbers keep the order in which they were collected.
    std::stable_sort(numbered.begin(), numbered.end(), [](auto& a, auto& b) { return a.first < b.first; });
    Ref<ZRN_LevelSelection> self(this);
    for (size_t i = 0; i < numbered.size(); ++i) {
        Button* button = numbered[i].second;
        LevelButtons.emplace_back(button);
        // The level comes from the sorted position, not from the name: buttons named 3, 5 and 10
        // start levels 1, 2 and 3.
        const int32_t level = static_cast<int32_t>(i) + 1;
        button->onClick.AddListener([self, level] {
            if (self) self->PlayLevel(level);
        });
        // ButtonClick is looked up at the press, so a missing sound leaves the level start
        // unaffected.
        button->onClick.AddListener([self] {
            if (self && self->ButtonClick) self->ButtonClick->Play();
        });
    }
}

void ZRN_LevelSelection::LevelsInit() {
    const SaveData* save = SaveData::Instance();
    // With no save only the first level counts as unlocked.
    const int32_t unlocked = save ? save->Level : 1;
    for (size_t i = 0; i < LevelButtons.size(); ++i) {
        Button* button = LevelButtons[i].get();
        if (!button) continue;
        const auto index = static_cast<int32_t>(i);
        if (!Locked) {
            button->interactable = index < PlayableLevels;
            continue;
        }
        button->interactable = false;
        // Index 0 is level 1, so with Level 3 and PlayableLevels 6 the indexes 0 to 2 open. With
        // Level 9 the second test still stops at six buttons.
        if (index < unlocked && index < PlayableLevels) button->interactable = true;
    }
}

void ZRN_LevelSelection::PlayLevel(int32_t level) {
    if (loading_) return;  // the level already chosen is loading
    // Set before the routine starts, because async stays null during the routine's wait and could
    // not turn away a second press.
    loading_ = true;
    GameManager& game = GameManager::Instance();
    game.CurrentLevel = level;
    game.SessionStatus = 1;
    if (LoadingScreen) LoadingScreen->SetActive(true);
    Hooks::SendAnalyticsEvent("levelselection_closed", "levelselection_closed", "closed");
    StartRoutine(LoadLevel());
}

Routine ZRN_LevelSelection::LoadLevel() {
    if (LoadingSequence) {
        Hooks::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        // Until this wait ends async is null, so Update leaves the bar at the 0 that Start gave
        // it.
        co_await WaitForSeconds{3};
    }
    async = world()->LoadSceneAsync(SceneName(NextScene));
    // A named wait: the compiler mishandles a capturing temporary in the co_await itself.
    std::shared_ptr<AsyncOperation> operation = async;
    // The condition owns its own shared pointer, so the operation outlives any change to the async
    // member.
    WaitUntil loaded{[operation] { return operation->isDone; }};
    co_await loaded;
}

void ZRN_LevelSelection::Update() {
    if (SceneFlow::BackKeyPressed()) {
        SceneFlow::LoadScene(*world(), PreviousScene);
        return;
    }
    if (async && !async->isDone && FillBar) FillBar->fillAmount = std::clamp(async->progress, 0.0f, 1.0f);
}

void ZRN_LevelSelection::BackBtn() { SceneFlow::LoadScene(*world(), PreviousScene); }

}  // namespace skirmish
