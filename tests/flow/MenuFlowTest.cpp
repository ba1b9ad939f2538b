// The menu scenes and their controllers: the consent question, the splash
// screen's start-up, the main menu, level and player selection and the
// tutorial, in the real scene files where the scene matters and in small
// hand-built scenes where the rule does.

#include <gtest/gtest.h>

#include "flow/BackKey.h"
#include "flow/ConsentScript.h"
#include "flow/GameManager.h"
#include "flow/GameTutorial.h"
#include "flow/TutorialSteps.h"
#include "flow/MenuFixture.h"
#include "flow/ZRN_GameController.h"
#include "flow/ZRN_LevelSelection.h"
#include "flow/ZRN_MainMenu.h"
#include "flow/ZRN_PlayerSelection.h"
#include "hooks/Hooks.h"
#include "platform/Application.h"
#include "platform/SystemBrowser.h"
#include "platform/audio/AudioModule.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

using testing::MenuTest;

// Plays through the menus as a player would, by tapping buttons and pressing the back key, and
// checks which scene, dialog, save entry, advert or browser request comes out. Tests of real
// scenes use Open, which loads a scene and runs its first frame, then Press and RunUntilScene.
// Tests of a single rule build their own World, make it current and fill in the component's fields
// before the first step, because the components read them at their start. Progress and session
// choices live in SaveData and GameManager, outside the world, which is how a choice in one scene
// reaches the next.
class ConsentTest : public MenuTest {};

TEST_F(ConsentTest, AcceptingIsAskedOnceAndRemembered) {
    Open("Consent");
    EXPECT_TRUE(Shown("Consent/Dialog"));
    Press("Consent/Dialog/Window/YesButton");
    EXPECT_FALSE(Shown("Consent/Dialog"));
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 1);
    // A limit of 0.1 seconds is six frames: after the answer the scene changes almost at once,
    // with no wait of its own.
    ASSERT_TRUE(RunUntilScene("SplashScreen", 0.1f));

    // The next start of the game passes straight on.
    ProcessContext::Reset();
    // The reset drops the data path along with the rest of the process state. Pointing it at the
    // same folder again lets the new run find the answer stored by the first.
    Storage::SetPersistentDataPath(dataDir);
    World next;
    next.MakeCurrent();
    ASSERT_TRUE(next.LoadSceneNow("Consent"));
    // The first frame runs the scene's start, which asks for the next scene, and the second lets
    // the change take place.
    next.Step(1.0f / 60);
    next.Step(1.0f / 60);
    EXPECT_EQ(next.activeSceneName(), "SplashScreen");
}

TEST_F(ConsentTest, DecliningGoesOnButAsksAgainAndKeepsNoRecord) {
    Open("Consent");
    // The back key on the question declines it.
    InputModule::Of(world).PushKeyDown(KeyCode::Escape);
    // The key is pushed before the step, since a frame sees the input queued ahead of it, and
    // released afterwards so that it is not still held in the following frames.
    world.Step(1.0f / 60);
    InputModule::Of(world).PushKeyUp(KeyCode::Escape);
    ASSERT_TRUE(RunUntilScene("SplashScreen", 0.1f));
    // Declining stores no value at all, not a 0, so the next visit cannot be told from a first one
    // and the question returns.
    EXPECT_FALSE(PlayerPrefs::HasKey("IsFirsttime"));
    // Services started without consent: the local provider writes no analytics.
    Hooks::SendAnalyticsEvent("main_menu_started", "main_menu_started", "started");
    EXPECT_FALSE(std::filesystem::exists(dataDir / "events.jsonl"));

    world.LoadSceneNow("Consent");
    world.Step(1.0f / 60);
    EXPECT_TRUE(Shown("Consent/Dialog"));
}

TEST_F(ConsentTest, PolicyLinksAreSettingsOpenedAsWebAddressesOnly) {
    Open("Consent");
    // The component is fetched so that the test can replace its links and call the open methods
    // directly, with values the scene file does not hold.
    auto* consent = world.FindObjectOfType<ConsentScript>();
    ASSERT_NE(consent, nullptr);
    Press("Consent/Dialog/Window/PrivacyButton");
    Press("Consent/Dialog/Window/TermsButton");
    consent->PrivacyPolicyLink = "file:///etc/passwd";
    consent->openPrivacyPolicy();
    consent->TermConditionsLink = "";
    consent->openTermPolicy();
    // Four openings are tried and two requests come out. The file address and the empty link leave
    // no trace, and the comparison of the whole list also fixes the order.
    EXPECT_EQ(SystemBrowser::Requests(),
              (std::vector<std::string>{"https://example.com/skirmish/privacy", "https://example.com/skirmish/terms"}));

    // An empty link hides its button.
    world.LoadSceneNow("Consent");
    // The link is cleared between loading and the first frame, because the start decides which
    // buttons to hide. Open would run that frame too early.
    world.FindObjectOfType<ConsentScript>()->TermConditionsLink = "";
    world.Step(1.0f / 60);
    EXPECT_TRUE(Shown("Consent/Dialog/Window/PrivacyButton"));
    EXPECT_FALSE(Shown("Consent/Dialog/Window/TermsButton"));
}

class SplashTest : public MenuTest {};

TEST_F(SplashTest, StartsTheProgressRestoresTimeAndMovesOnAfterItsWait) {
    // A frozen clock and a muted listener are what a paused level leaves behind. They are set
    // before the scene opens, so the splash screen's start has to undo them.
    world.time.timeScale = 0;
    AudioListener::SetPause(true);
    Open("SplashScreen");
    EXPECT_TRUE(GameManager::Instance().Initialized);
    ASSERT_NE(SaveData::Instance(), nullptr);
    EXPECT_EQ(SaveData::Instance()->CharacterIDs.size(), 30u);  // the catalogue sync ran
    EXPECT_EQ(world.time.timeScale, 1);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_TRUE(Application::NeverSleep());
    world.RunFor(1.5f);
    // Still here after 1.5 seconds and gone within one more: the wait may be tuned between those
    // bounds without touching the test.
    EXPECT_EQ(world.activeSceneName(), "SplashScreen");
    EXPECT_TRUE(RunUntilScene("MainMenu", 1));
}

class MainMenuTest : public MenuTest {};

TEST_F(MainMenuTest, RestoresAFrozenLevelAndKeepsSoundOffWhenThePlayerChoseSo) {
    world.time.timeScale = 0;
    AudioListener::SetPause(true);
    Open("MainMenu");
    EXPECT_EQ(world.time.timeScale, 1);
    EXPECT_FALSE(AudioListener::pause());

    // Unfreezing and unmuting are separate rules: time runs again whatever the save says, while
    // sound comes back only if the player left it on. The second half uses LevelSelection to show
    // that this scene keeps both rules too.
    SaveData::Instance()->Sound = false;
    world.time.timeScale = 0;
    world.LoadSceneNow("LevelSelection");
    world.Step(1.0f / 60);
    EXPECT_EQ(world.time.timeScale, 1);
    EXPECT_TRUE(AudioListener::pause());
}

TEST_F(MainMenuTest, StartsItsBackgroundFightAndAsksForItsAdverts) {
    Open("MainMenu");
    // The whole list is compared, so an extra request or a banner asked for before the
    // interstitial fails as well.
    EXPECT_EQ(Hooks::RequestedAdverts(), (std::vector<std::string>{"interstitial 1 Main Menu", "banner shown"}));
    ASSERT_FALSE(Hooks::SentEvents().empty());
    EXPECT_EQ(Hooks::SentEvents().back().name, "main_menu_started");
    EXPECT_FALSE(Shown("Canvas/HelpScreen"));
    EXPECT_FALSE(Shown("Canvas/ExitDialogue"));
    // The showcase units fight their partners: someone takes damage.
    world.RunFor(6);
    // The start value lies far above the bound checked below. If the scene held no units at all,
    // lowest would stay at 1e9 and the test would fail instead of passing by accident.
    float lowest = 1e9f;
    for (auto* unit : world.FindObjectsOfType<NPCBehaviour>()) lowest = std::min(lowest, unit->Health);
    EXPECT_LT(lowest, 1000000.0f);
}

TEST_F(MainMenuTest, HiddenOffersAndLinksAndTheDialogsOfTheButtons) {
    Open("MainMenu");
    EXPECT_FALSE(Shown("Canvas/FreeGemsButton"));  // no rewarded videos here
    EXPECT_FALSE(Shown("Canvas/StoreButton"));     // its link is empty
    EXPECT_TRUE(Shown("Canvas/RateUsButton"));
    Press("Canvas/RateUsButton");
    Press("Canvas/MoreGamesButton");
    // Both taps must arrive, in the order pressed; the offers hidden above add nothing to the
    // list.
    EXPECT_EQ(SystemBrowser::Requests(), (std::vector<std::string>{"https://example.com/skirmish/rate",
                                                                   "https://example.com/skirmish/more-games"}));
    Press("Canvas/HelpButton");
    EXPECT_TRUE(Shown("Canvas/HelpScreen"));
    Press("Canvas/HelpScreen/Window/CloseButton");
    EXPECT_FALSE(Shown("Canvas/HelpScreen"));

    // The back key opens the exit question; leaving asks the window to close.
    InputModule::Of(world).PushKeyDown(KeyCode::Escape);
    world.Step(1.0f / 60);
    InputModule::Of(world).PushKeyUp(KeyCode::Escape);
    EXPECT_TRUE(Shown("Canvas/ExitDialogue"));
    // Back again closes the question; a third press asks it again.
    for (bool shownAfter : {false, true}) {
        InputModule::Of(world).PushKeyDown(KeyCode::Escape);
        world.Step(1.0f / 60);
        InputModule::Of(world).PushKeyUp(KeyCode::Escape);
        // This frame runs with the key up, so the next round counts as a new press and not as the
        // same one held down.
        world.Step(1.0f / 60);
        EXPECT_EQ(Shown("Canvas/ExitDialogue"), shownAfter);
    }
    // Asking the question four presses long has not closed the game; the request comes from the
    // Yes button alone.
    EXPECT_FALSE(Application::IsQuitRequested());
    Press("Canvas/ExitDialogue/Window/YesButton");
    EXPECT_TRUE(Application::IsQuitRequested());
}

// A provider with videos to show: the same offer is shown and a watched video pays.
class VideoProvider : public HookProvider {
public:
    // The provider swallows services, analytics, interstitials and banners, since the test that
    // uses it looks at none of them.
    void StartServices(bool) override {}
    void LogEvent(const AnalyticsEvent&) override {}
    void ShowInterstitial(int32_t, const std::string&) override {}
    void ShowBanner(bool, const std::string&) override {}
    // This answer is what makes the free gems button appear; the main menu hides it under the
    // default provider, which has no videos.
    bool RewardedVideoAvailable() const override { return true; }
    // True reports the video as watched to the end, so the reward is due at once.
    bool ShowRewardedVideo(const std::string&) override { return true; }
    // An empty address means there is no page to open, and the main menu hides the button that
    // would lead there.
    std::string StorePageAddress(StorePage) const override { return ""; }
    void SetStorePageAddress(StorePage, const std::string&) override {}
};

TEST_F(MainMenuTest, ARewardedOfferShowsAndPaysOnlyWhereVideosExist) {
    // The provider is installed before the scene opens because the start asks it which offers to
    // show.
    Hooks::SetProvider(std::make_unique<VideoProvider>());
    Open("MainMenu");
    ASSERT_TRUE(Shown("Canvas/FreeGemsButton"));
    EXPECT_FALSE(Shown("Canvas/RateUsButton"));  // this provider has no store pages
    // The balance is remembered and compared by difference, so the test does not depend on what a
    // new save starts with.
    const int32_t before = SaveData::Instance()->Gems;
    Press("Canvas/FreeGemsButton");
    EXPECT_EQ(SaveData::Instance()->Gems, before + 10);
    // The file is checked as well as the memory: a reward that was paid but not saved would be
    // gone after a restart.
    EXPECT_EQ(ReadSaveFile()["Gems"], before + 10);
}

TEST_F(MainMenuTest, SandboxLoadsTheBattleBehindTheLoadingScreen) {
    Open("MainMenu");
    Press("Canvas/SandboxButton");
    EXPECT_TRUE(GameManager::Instance().Sandbox);
    EXPECT_TRUE(Shown("Canvas/LoadingScreen"));
    // The image belongs to the MainMenu scene and goes away with it. That is why the loop below
    // checks the scene name again after the step and reads the fill only while the menu is still
    // active.
    auto* fill = Find("Canvas/LoadingScreen/FillBar")->GetComponent<Image>();
    float highest = 0;
    for (int frame = 0; frame < 30 && world.activeSceneName() == "MainMenu"; ++frame) {
        world.Step(1.0f / 60);
        if (world.activeSceneName() == "MainMenu") highest = std::max(highest, fill->fillAmount);
    }
    EXPECT_EQ(world.activeSceneName(), "GamePlay");
    // The highest value is kept because the bar may be read in several frames; one reading above
    // zero proves that it moved while the battle loaded.
    EXPECT_GT(highest, 0.0f);
}

TEST_F(MainMenuTest, ResetRebuildsTheUpgradeListAtUpgradeIdZero) {
    // The splash screen is opened first because its start fills CharacterIDs from the catalogue;
    // without those 30 entries the indexes 0 and 7 used below would not exist.
    Open("SplashScreen");
    SaveData& save = *SaveData::Instance();
    save.Level = 5;
    save.Gems = 400;
    save.CharacterIDs[0].UpgradeID = 2;
    save.CharacterIDs[7].UpgradeID = 3;
    // Saving puts the changed values on disk, so the file checked at the end has to be rewritten
    // by the reset and cannot pass by having been empty.
    ZRN_SaveLoad::SaveProgress();
    world.LoadSceneNow("MainMenu");
    world.Step(1.0f / 60);
    // The first button just opens the question. Progress is wiped by the Yes button inside the
    // dialog.
    Press("Canvas/ResetButton");
    EXPECT_TRUE(Shown("Canvas/ResetDialog"));
    Press("Canvas/ResetDialog/Window/YesButton");
    EXPECT_FALSE(Shown("Canvas/ResetDialog"));

    OrderedJson file = ReadSaveFile();
    EXPECT_EQ(file["Level"], 1);
    EXPECT_EQ(file["Gems"], 0);
    // The list must come back at full length, with IDs 0 to 29 in order, and not be left empty: an
    // upgrade is reset to 0, while its character stays.
    ASSERT_EQ(file["CharacterIDs"].size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(file["CharacterIDs"][i]["CharacterID"], i);
        EXPECT_EQ(file["CharacterIDs"][i]["UpgradeID"], 0);
    }
}

TEST_F(MainMenuTest, TheBackKeyActsOncePerPressAndClosesItsDialog) {
    GameObject& holder = world.CreateGameObject("BackKey");
    GameObject& dialog = world.CreateGameObject("PauseMenu");
    dialog.SetActive(false);
    auto& back = holder.AddComponent<BackKey>();
    // BackKey looks at this object to choose its event: onBack while the dialog is hidden,
    // onBackWhileDialogShown while it is open. The listeners switch the same object, so each press
    // flips the state.
    back.Dialog = Ref<GameObject>(&dialog);
    back.onBack.AddListener([&] { dialog.SetActive(true); });
    back.onBackWhileDialogShown.AddListener([&] { dialog.SetActive(false); });
    // The key stays down for two frames on purpose. If BackKey acted per frame, the second one
    // would close what the first had opened, and the dialog would look as if nothing had happened.
    auto press = [&] {
        InputModule::Of(world).PushKeyDown(KeyCode::Escape);
        world.Step(1.0f / 60);
        world.Step(1.0f / 60);  // still held
        InputModule::Of(world).PushKeyUp(KeyCode::Escape);
        world.Step(1.0f / 60);
    };
    press();
    EXPECT_TRUE(dialog.activeSelf());
    press();
    EXPECT_FALSE(dialog.activeSelf());
}

// ---- level selection in a hand-built scene ----

struct LevelSelectionScene {
    World world;
    ZRN_LevelSelection* selection = nullptr;
    GameObject* panel = nullptr;
    LevelSelectionScene() { world.MakeCurrent(); }
    // The one step comes last, because the component gathers and locks its buttons at its start;
    // fields set after it would come too late.
    void Build(const std::vector<std::string>& buttonNames, bool locked, int playable) {
        GameObject& holder = world.CreateGameObject("LevelSelection");
        selection = &holder.AddComponent<ZRN_LevelSelection>();
        panel = &world.CreateGameObject("LevelsPanel");
        for (const auto& name : buttonNames) {
            GameObject& button = world.CreateGameObject(name, &panel->transform());
            button.AddComponent<Button>();
        }
        selection->LevelsPanel = Ref<GameObject>(panel);
        selection->Locked = locked;
        selection->PlayableLevels = playable;
        world.Step(1.0f / 60);
    }
    // The result follows the order of LevelButtons, which is sorted by number, and not the order
    // in which the buttons were created. Buttons that are no level do not appear in it.
    std::vector<bool> Interactable() const {
        std::vector<bool> open;
        for (auto& button : selection->LevelButtons) open.push_back(button->interactable);
        return open;
    }
};

class LevelSelectionTest : public MenuTest {};

TEST_F(LevelSelectionTest, LocksLevelsBeyondTheHighestUnlockedAndThePlayableOnes) {
    struct Case {
        bool locked;
        int unlocked;
        std::vector<bool> open;
    };
    // A level is open if it is within the saved level, when locking is on, and within the six
    // playable ones. Saved level 3 opens three, saved level 9 is cut to six, and without locking
    // the saved level of 1 is ignored but the seventh stays closed.
    const Case cases[] = {
        {true, 3, {true, true, true, false, false, false, false}},
        {true, 9, {true, true, true, true, true, true, false}},
        {false, 1, {true, true, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        // The reset clears what the previous row left behind, so the data folder, the save and the
        // Initialized flag have to be set again in that order for each row.
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveData::Instance()->Level = c.unlocked;
        GameManager::Instance().Initialized = true;
        LevelSelectionScene scene;
        scene.Build({"1", "2", "3", "4", "5", "6", "7"}, c.locked, 6);
        EXPECT_EQ(scene.Interactable(), c.open) << "locked " << c.locked << " level " << c.unlocked;
    }
}

TEST_F(LevelSelectionTest, ButtonsGoInTheOrderOfTheNumbersInTheirNames) {
    SaveData::SetInstance(std::make_shared<SaveData>());
    SaveData::Instance()->Level = 9;
    GameManager::Instance().Initialized = true;
    LevelSelectionScene scene;
    // The warning is logged during Build, so the capture has to be running before it.
    LogCapture log;
    // Sorted as text, "10" would come before "2"; the expected order 1, 2, 10 needs the names
    // compared as numbers. "Back" is left out, which makes three levels from four buttons.
    scene.Build({"10", "2", "Back", "1"}, true, 6);
    ASSERT_EQ(scene.selection->LevelButtons.size(), 3u);
    // A button not named by an integer is no level: it stays dead, with a warning.
    EXPECT_FALSE(scene.panel->transform().GetChild(2)->gameObject().GetComponent<Button>()->interactable);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Level button \"Back\" is not named by an integer in the inspector !"));
    EXPECT_EQ(scene.selection->LevelButtons[0]->gameObject().name, "1");
    EXPECT_EQ(scene.selection->LevelButtons[1]->gameObject().name, "2");
    EXPECT_EQ(scene.selection->LevelButtons[2]->gameObject().name, "10");
    // The level a button starts is its place in that order, not its name.
    scene.selection->LevelButtons[2]->Press();
    // The button named 10 stands third in the sorted list, so it starts level 3.
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
    EXPECT_EQ(GameManager::Instance().SessionStatus, 1);
    // A second press while the level loads changes nothing.
    scene.selection->LevelButtons[0]->Press();
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
}

TEST_F(LevelSelectionTest, AChosenLevelLoadsTheBattleAndTheBackKeyTheMainMenu) {
    Open("LevelSelection");
    EXPECT_EQ(Hooks::RequestedAdverts().back(), "interstitial 2 Level Selection");
    // A new save has just the first level open, so the second button of the real scene is locked.
    EXPECT_FALSE(ButtonAt("Canvas/LevelsPanel/2")->interactable);
    Press("Canvas/LevelsPanel/1");
    EXPECT_TRUE(Shown("Canvas/LoadingScreen"));
    EXPECT_TRUE(RunUntilScene("GamePlay", 1));
    EXPECT_FALSE(GameManager::Instance().Sandbox);

    world.LoadSceneNow("LevelSelection");
    world.Step(1.0f / 60);
    InputModule::Of(world).PushKeyDown(KeyCode::Escape);
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ(world.activeSceneName(), "MainMenu");
}

// ---- player selection ----

class PlayerSelectionTest : public MenuTest {};

TEST_F(PlayerSelectionTest, LockedPlayersShowTheirTextAndArrowsHideAtTheEnds) {
    SaveData::SetInstance(std::make_shared<SaveData>());
    SaveData::Instance()->Level = 3;
    GameManager::Instance().Initialized = true;
    // This world replaces the fixture's own as the current one, so the objects made below are the
    // only ones the selection can meet.
    World scene;
    scene.MakeCurrent();
    GameObject& holder = scene.CreateGameObject("PlayerSelection");
    auto& selection = holder.AddComponent<ZRN_PlayerSelection>();
    auto& info = scene.CreateGameObject("Info").AddComponent<Text>();
    auto& play = scene.CreateGameObject("Play").AddComponent<Button>();
    auto& speed = scene.CreateGameObject("Speed").AddComponent<Image>();
    GameObject& next = scene.CreateGameObject("Next");
    GameObject& previous = scene.CreateGameObject("Previous");
    selection.Selection_UI.InfoText = Ref<Text>(&info);
    selection.Selection_UI.PlayBtn = Ref<Button>(&play);
    selection.Selection_UI.Speed_Bar = Ref<Image>(&speed);
    selection.Selection_UI.NextBtn = Ref<GameObject>(&next);
    selection.Selection_UI.PrevBtn = Ref<GameObject>(&previous);
    for (int i = 0; i < 3; ++i) {
        PlayerAttributes player;
        player.PlayerObject = Ref<GameObject>(&scene.CreateGameObject("Player" + std::to_string(i)));
        // The speeds come out as 30, 60 and 90, and the bar shows them as a share of 100: 30 fills
        // it to 0.3.
        player.Speed = 30 * (i + 1);
        // Just the middle player needs level 4, which is above the saved level of 3. It is locked
        // while both neighbours at the ends are free.
        player.LevelRequired = i == 1 ? 4 : 1;
        player.Info = "Reach level 4";
        selection.Players.push_back(player);
    }
    scene.Step(1.0f / 60);
    EXPECT_FALSE(previous.activeSelf());
    EXPECT_TRUE(next.activeSelf());
    EXPECT_TRUE(play.interactable);
    EXPECT_FLOAT_EQ(speed.fillAmount, 0.3f);

    selection.Next();
    EXPECT_TRUE(selection.Players[1].Locked);
    EXPECT_EQ(info.text, "Reach level 4");
    EXPECT_FALSE(play.interactable);
    EXPECT_TRUE(previous.activeSelf());
    EXPECT_TRUE(next.activeSelf());
    EXPECT_TRUE(selection.Players[1].PlayerObject->activeSelf());
    EXPECT_FALSE(selection.Players[0].PlayerObject->activeSelf());

    selection.Next();
    EXPECT_FALSE(next.activeSelf());
    // The third player carries the same Info text but is not locked, so the label is cleared: the
    // text is for locked players only.
    EXPECT_EQ(info.text, "");

    // The level rises while the scene is open. The lock is worked out again when a player is
    // shown, so going back to the middle one finds it free.
    SaveData::Instance()->Level = 4;
    selection.Previous();
    EXPECT_FALSE(selection.Players[1].Locked);
    EXPECT_TRUE(play.interactable);
    selection.PlayLevel();
    // The middle player has index 1 in the list, but CurrentPlayer counts from 1, so 2 is stored.
    EXPECT_EQ(GameManager::Instance().CurrentPlayer, 2);
    EXPECT_EQ(GameManager::Instance().SessionStatus, 1);
}

// ---- tutorial ----

class TutorialTest : public MenuTest {};

TEST_F(TutorialTest, PanelsFollowTheirStepsInOrderAndTheLastOneWinsTheLevel) {
    World scene;
    scene.MakeCurrent();
    GameObject& controller = scene.CreateGameObject("GameController");
    controller.tag = "GameController";
    // The tutorial level: its one objective is what the last panel completes.
    auto& levels = controller.AddComponent<ZRN_GameController>();
    // One objective sets the count in GameManager to 1 at the start, so the drop to 0 at the end
    // can be traced to the last panel.
    levels.Levels.emplace_back().Objectives.push_back({{}, "Follow the instructions"});
    auto& tutorial = scene.CreateGameObject("Tutorial").AddComponent<GameTutorial>();
    GameObject& frame = scene.CreateGameObject("MsgPanel");
    frame.SetActive(false);
    tutorial.MsgPanel = Ref<GameObject>(&frame);
    for (int i = 0; i < 2; ++i) {
        GameObject& panel = scene.CreateGameObject("Step" + std::to_string(i + 1));
        panel.SetActive(false);
        tutorial.Instruction.emplace_back(&panel);
    }
    scene.Step(1.0f / 60);
    EXPECT_TRUE(frame.activeSelf());
    EXPECT_TRUE(tutorial.Instruction[0]->activeSelf());

    // The number names the step that was just done. It is accepted only for the panel now on
    // screen, so a step reported ahead of its turn cannot skip one.
    tutorial.ShowInstruction(2);  // out of order: ignored
    EXPECT_TRUE(tutorial.Instruction[0]->activeSelf());
    EXPECT_EQ(tutorial.x, 1);

    tutorial.ShowInstruction(1);
    EXPECT_FALSE(frame.activeSelf());
    EXPECT_FALSE(tutorial.Instruction[0]->activeSelf());
    tutorial.ShowInstruction(2);  // no panel is shown yet: ignored
    // The next panel comes about three seconds after the last one closes, and the frame stays
    // hidden in between.
    scene.RunFor(3.1f);
    EXPECT_TRUE(tutorial.Instruction[1]->activeSelf());
    EXPECT_TRUE(frame.activeSelf());

    tutorial.ShowInstruction(2);
    // The completion waits for the same three seconds: at 2.9 the objective is still open, and 0.2
    // later it is done.
    scene.RunFor(2.9f);
    EXPECT_EQ(GameManager::Instance().Objectives, 1);
    scene.RunFor(0.2f);
    EXPECT_EQ(GameManager::Instance().Objectives, 0);  // the level's objective is complete
}

// The tutorial's scene events: a step is told while it holds, taken once its
// panel shows, and never while the game stands still (taking a step sets the
// time scale to 1, which would undo a pause).
TEST_F(TutorialTest, StepsAreToldWhileTheyHoldButNotWhileTheGameIsPaused) {
    World scene;
    scene.MakeCurrent();
    GameManager& game = GameManager::Instance();
    // The flag lives in GameManager and outlasts the world, so it is cleared before the test and
    // again at its end.
    game.BattleStarted = false;
    auto& tutorial = scene.CreateGameObject("Tutorial").AddComponent<GameTutorial>();
    auto& steps = tutorial.gameObject().AddComponent<TutorialSteps>();
    steps.Tutorial = Ref<GameTutorial>(&tutorial);
    // The events stand in the order of the panels: the first closes the first panel, the second
    // the next.
    steps.Steps = {TutorialEvent::BattleStarted, TutorialEvent::CharacterChosen};
    for (int i = 0; i < 2; ++i) tutorial.Instruction.emplace_back(&scene.CreateGameObject("Step" + std::to_string(i + 1)));
    scene.Step(1.0f / 60);
    scene.Step(1.0f / 60);
    EXPECT_EQ(tutorial.x, 1) << "the battle has not started";

    scene.time.timeScale = 0;
    game.BattleStarted = true;
    scene.Step(1.0f / 60);
    EXPECT_EQ(tutorial.x, 1);
    // Taking the step would have set the time scale to 1, so a scale still at 0 is a second proof
    // that nothing was told during the pause.
    EXPECT_EQ(scene.time.timeScale, 0);

    scene.time.timeScale = 1;
    // The event was not lost in the pause. BattleStarted is a state that still holds, so the first
    // running frame picks it up.
    scene.Step(1.0f / 60);
    EXPECT_EQ(tutorial.x, 2);
    EXPECT_FALSE(TutorialSteps::HasHappened(TutorialEvent::CharacterChosen));
    game.BattleStarted = false;
}

}  // namespace
}  // namespace skirmish
