/*
 * Lets the player step through Players and start the next scene with the one on show. Previous and
 * Next only move current; GetPlayerInfo then brings it into range, refreshes the screen and works
 * out whether that player is locked. PlayLevel relies on that stored lock, records the choice in
 * GameManager and starts LoadLevel, whose async operation Update turns into bar movement.
 */
#include "flow/ZRN_PlayerSelection.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "flow/SceneFlow.h"
#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"

namespace skirmish {

SKIRMISH_FIELDS(Selection_Elements, LoadingScreen, FillBar, Speed_Bar, Handling_Bar, Acceleration_Bar, InfoText,
                PlayBtn, NextBtn, PrevBtn)
SKIRMISH_FIELDS(PlayerAttributes, Name, Info, PlayerObject, Speed, Handling, Acceleration, Locked, LevelRequired)
SKIRMISH_FIELDS(ZRN_PlayerSelection, PreviousScene, NextScene, Selection_UI, Players, SequenceID, LoadingSequence,
                LoadingSequenceID, current)
SKIRMISH_REGISTER_COMPONENT(ZRN_PlayerSelection, SKIRMISH_METHOD(ZRN_PlayerSelection, Previous),
                            SKIRMISH_METHOD(ZRN_PlayerSelection, Next), SKIRMISH_METHOD(ZRN_PlayerSelection, PlayLevel),
                            SKIRMISH_METHOD(ZRN_PlayerSelection, BackBtn));

namespace {
void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
// The cast comes before the division, so 75 gives 0.75; dividing as integers would give 0 for
// anything below 100. The value is not clamped here.
void SetFill(const Ref<Image>& bar, int32_t percent) {
    if (bar) bar->fillAmount = static_cast<float>(percent) / 100.0f;
}
}  // namespace

void ZRN_PlayerSelection::Start() {
    SceneFlow::InitializeGameIfNeeded();
    SceneFlow::RestoreTimeAndAudio(*world());
    // FillBar is a slider here, so its value is set without notifying change listeners, as if
    // nobody had moved it.
    if (Selection_UI.FillBar) Selection_UI.FillBar->SetValueWithoutNotify(0);
    SetShown(Selection_UI.LoadingScreen, false);
    GetPlayerInfo();
    Hooks::ShowInterstitial(SequenceID, "Player Selection");
}

void ZRN_PlayerSelection::GetPlayerInfo() {
    // An empty list must leave first: the clamp below would get an upper bound of -1, under its
    // lower bound, and there would be no entry to show.
    if (Players.empty()) return;
    // The arrows keep `current` in range; a value set from outside is brought back.
    current = std::clamp<int32_t>(current, 0, static_cast<int32_t>(Players.size()) - 1);
    const int32_t c = current;
    for (size_t i = 0; i < Players.size(); ++i) SetShown(Players[i].PlayerObject, static_cast<int32_t>(i) == c);

    // A reference, not a copy, so the Locked value written below stays in the list for PlayLevel
    // to read.
    PlayerAttributes& player = Players[static_cast<size_t>(c)];
    SetFill(Selection_UI.Speed_Bar, player.Speed);
    SetFill(Selection_UI.Handling_Bar, player.Handling);
    SetFill(Selection_UI.Acceleration_Bar, player.Acceleration);

    const SaveData* save = SaveData::Instance();
    const int32_t reached = save ? save->Level : 1;
    // Worked out afresh on each showing, overriding a value set in the scene. With LevelRequired 3
    // a save at level 2 is locked and one at level 3 is open.
    player.Locked = player.LevelRequired > reached;
    if (Selection_UI.InfoText) Selection_UI.InfoText->text = player.Locked ? player.Info : "";
    if (Selection_UI.PlayBtn) Selection_UI.PlayBtn->interactable = !player.Locked;

    // Of three players the first shows only the next arrow, the second both and the last only the
    // previous one. A single player shows neither.
    if (c == 0) {
        SetShown(Selection_UI.PrevBtn, false);
        SetShown(Selection_UI.NextBtn, Players.size() > 1);
    } else {
        SetShown(Selection_UI.PrevBtn, true);
        SetShown(Selection_UI.NextBtn, c != static_cast<int32_t>(Players.size()) - 1);
    }
}

void ZRN_PlayerSelection::Previous() {
    // This may step to -1 for a moment; GetPlayerInfo clamps it back to 0 before it is used as an
    // index.
    --current;
    GetPlayerInfo();
}

void ZRN_PlayerSelection::Next() {
    ++current;
    GetPlayerInfo();
}

void ZRN_PlayerSelection::PlayLevel() {
    if (loading_) return;
    if (!Players.empty() && Players[static_cast<size_t>(current)].Locked) return;  // the play button is disabled
    loading_ = true;
    GameManager& game = GameManager::Instance();
    game.SessionStatus = 1;
    // The list counts from 0 and CurrentPlayer from 1, so the first entry is stored as 1.
    game.CurrentPlayer = current + 1;
    SetShown(Selection_UI.LoadingScreen, true);
    StartRoutine(LoadLevel());
}

Routine ZRN_PlayerSelection::LoadLevel() {
    if (LoadingSequence) {
        Hooks::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        // async is still null during this wait, so loading_ is what keeps a second press from
        // starting another load.
        co_await WaitForSeconds{3};
    }
    async = world()->LoadSceneAsync(SceneName(NextScene));
    // A named wait: the compiler mishandles a capturing temporary in the co_await itself.
    std::shared_ptr<AsyncOperation> operation = async;
    // The lambda holds its own shared pointer, which keeps the operation alive for as long as the
    // wait needs it.
    WaitUntil loaded{[operation] { return operation->isDone; }};
    co_await loaded;
}

void ZRN_PlayerSelection::Update() {
    if (SceneFlow::BackKeyPressed()) {
        SceneFlow::LoadScene(*world(), PreviousScene);
        return;
    }
    if (async && !async->isDone && Selection_UI.FillBar)
        Selection_UI.FillBar->SetValueWithoutNotify(async->progress >= 0.9f ? 1.0f : async->progress);
}

void ZRN_PlayerSelection::BackBtn() { SceneFlow::LoadScene(*world(), PreviousScene); }

}  // namespace skirmish
