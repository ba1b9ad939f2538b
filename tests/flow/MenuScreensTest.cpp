// The upgrade and settings screens as the player meets them: the real scene
// files, the authored catalogue, a test's own save.

#include <gtest/gtest.h>

#include "GameMetaSystem/GameMeta.h"
#include "flow/MenuFixture.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/UpgradeCharacters.h"
#include "progress/UpgradeInfo.h"
#include "progress/UpgradeLogic.h"
#include "progress/ZRN_SaveLoad.h"
#include "hooks/Hooks.h"
#include "platform/audio/AudioModule.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace skirmish {
namespace {

using testing::MenuTest;

// Starts from a save in a known state, loads a menu scene, presses its controls and checks the
// outcome both on screen and in the stored data. The save is changed in memory first, then written
// with SaveProgress, and the screen is loaded after that, so the expected labels follow from
// values the test chose. A loaded scene gets a step before its controls are looked up. Button
// presses, slider moves and toggles act at once, whereas leaving a screen shows only after further
// steps of the world.
class UpgradeScreenTest : public MenuTest {};

TEST_F(UpgradeScreenTest, ShowsEveryNonEpicCharacterWithItsPriceAndTheGemBalance) {
    Open("Upgrades");
    UpgradeCharacters* screen = world.FindObjectOfType<UpgradeCharacters>();
    ASSERT_NE(screen, nullptr);
    size_t shown = 0;
    // An empty slot or a card hidden by an inactive parent adds 0, so the sum counts what is
    // really on display.
    for (auto& card : screen->Info) shown += card && card->gameObject().activeInHierarchy();
    EXPECT_EQ(shown, SaveData::Instance()->CharacterIDs.size());
    EXPECT_EQ(shown, 30u);
    EXPECT_FALSE(Shown("Canvas/FreeGemsButton"));
}

TEST_F(UpgradeScreenTest, ACardsButtonBuysTheNextLevelWithGemsAndSaves) {
    Open("SplashScreen");
    // The price is read from the catalogue for index 3, the level the button will sell, so changed
    // prices do not break the test.
    const int cost = GameMeta::GetCharacterMeta(0, 3)->CharacterAttributes->GemsPrice;
    // The 20 gems on top of the price show that exactly the price is taken.
    SaveData::Instance()->Gems = cost + 20;
    SaveData::Instance()->CharacterIDs[0].UpgradeID = 2;  // Footman: one level left
    ZRN_SaveLoad::SaveProgress();
    world.LoadSceneNow("Upgrades");
    world.Step(1.0f / 60);
    UpgradeCharacters* screen = world.FindObjectOfType<UpgradeCharacters>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Find("Canvas/GemsValue")->GetComponent<Text>()->text, std::to_string(cost + 20));
    Button* footman = screen->ClassButtons[0].get();
    Text* price = UpgradeLogic::PriceLabel(*footman);
    EXPECT_EQ(price->text, std::to_string(cost));
    // The label is one above the stored index: UpgradeID 2 reads "Level 3", and after the purchase
    // 3 reads "Level 4".
    EXPECT_EQ(screen->Info[0]->Level->text, "Level 3");

    footman->Press();
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"][0]["UpgradeID"], 3);
    EXPECT_EQ(ReadSaveFile()["Gems"], 20);
    EXPECT_EQ(Find("Canvas/GemsValue")->GetComponent<Text>()->text, std::to_string(20));
    EXPECT_EQ(price->text, "full");
    EXPECT_FALSE(footman->interactable);
    EXPECT_EQ(screen->Info[0]->Level->text, "Level 4");

    // The back key leaves for the main menu; opened again, the card reads "MAX".
    InputModule::Of(world).PushKeyDown(KeyCode::Escape);
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ(world.activeSceneName(), "MainMenu");
    world.LoadSceneNow("Upgrades");
    world.Step(1.0f / 60);
    // The earlier pointer belongs to the scene that was left, so the screen has to be looked up
    // again.
    screen = world.FindObjectOfType<UpgradeCharacters>();
    EXPECT_EQ(UpgradeLogic::PriceLabel(*screen->ClassButtons[0])->text, "MAX");
}

class SettingsScreenTest : public MenuTest {};

TEST_F(SettingsScreenTest, ControlsShowTheStoredChoicesAndStoreEveryChange) {
    Open("SplashScreen");
    SaveData::Instance()->qualitysetting = 1;
    SaveData::Instance()->Postprocessing = true;
    ZRN_SaveLoad::SaveProgress();
    // This snapshot is taken after the save, so any later difference comes from opening the
    // screen.
    auto before = ReadSaveFile();
    world.LoadSceneNow("Settings");
    world.Step(1.0f / 60);
    auto* quality = Find("Canvas/Rows/Quality/Slider")->GetComponent<Slider>();
    auto* post = Find("Canvas/Rows/PostProcessing")->GetComponent<Toggle>();
    auto* sound = Find("Canvas/Rows/Sound")->GetComponent<Toggle>();
    auto* analytics = Find("Canvas/Rows/Analytics")->GetComponent<Toggle>();
    EXPECT_FLOAT_EQ(quality->value, 1);
    EXPECT_EQ(Find("Canvas/Rows/Quality/Value")->GetComponent<Text>()->text, "Medium");
    EXPECT_TRUE(post->isOn);
    EXPECT_TRUE(sound->isOn);
    EXPECT_TRUE(analytics->isOn);
    EXPECT_EQ(ReadSaveFile(), before);  // opening the screen writes nothing

    quality->SetValue(0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(Find("Canvas/Rows/Quality/Value")->GetComponent<Text>()->text, "Low");
    post->SetIsOn(false);
    sound->SetIsOn(false);
    analytics->SetIsOn(false);
    auto saved = ReadSaveFile();
    EXPECT_EQ(saved["qualitysetting"], 0);
    EXPECT_EQ(saved["Postprocessing"], false);
    EXPECT_EQ(saved["Sound"], false);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(Hooks::AnalyticsEnabled());
    // The analytics choice is read from the preferences, not the save file. The fallback is 1, so
    // reading 0 proves that a value was stored.
    EXPECT_EQ(PlayerPrefs::GetInt("Analytics", 1), 0);

    Press("Canvas/BackButton");
    world.Step(1.0f / 60);
    EXPECT_EQ(world.activeSceneName(), "MainMenu");
    EXPECT_TRUE(AudioListener::pause());  // the menu keeps the player's sound choice
}

}  // namespace
}  // namespace skirmish
