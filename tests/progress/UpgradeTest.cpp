// The upgrade list (catalogue sync, upgrade test) and the upgrade screen's purchases.

#include <gtest/gtest.h>

#include "GameMetaSystem/GameMeta.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/UpgradeCharacters.h"
#include "progress/UpgradeInfo.h"
#include "progress/UpgradeLogic.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

using testing::Characters;
using testing::ProgressTest;
using testing::TinyCharacter;

// Checks that the saved upgrade list follows the character catalogue and that purchases move gems,
// levels, screen and save file together. Each test installs a catalogue and a SaveData, in most
// cases runs the sync that fills the list, then either calls the purchase logic without widgets or
// presses buttons on cards in a small scene. Gems and levels have to be set before the screen
// opens, because it builds its cards from them. In the test catalogue a non-epic character has
// rows 0 to 3, and reaching rows 1, 2 and 3 costs 100, 200 and 300 gems.
std::vector<TinyCharacter> Join(std::vector<TinyCharacter> a, const std::vector<TinyCharacter>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class UpgradeListTest : public ProgressTest {
protected:
    // LoadProgress reads a save file if one is there, so a test that calls this repeatedly has to
    // delete the file first to get a new game. The character list stays empty until
    // InitializeMetaList runs.
    void NewGame() {
        SaveData::SetInstance(std::make_shared<SaveData>());
        ZRN_SaveLoad::LoadProgress();
    }
};

TEST_F(UpgradeListTest, SyncGivesEveryNonEpicCharacterAnEntryAtLevelOne) {
    UseCatalogue(Join(Characters(12, "Melee"), Characters(2, "Epic", 12)));
    NewGame();
    GameMeta::InitializeMetaList();

    // A reference to the live list, so the size check after the second sync sees any entry that
    // sync might add.
    auto& list = SaveData::Instance()->CharacterIDs;
    ASSERT_EQ(list.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(list[i], CharacterIdentification(i, 0));
    EXPECT_EQ(ReadSaveFile()["CharacterIDs"].size(), 12u) << "the sync saves";

    GameMeta::InitializeMetaList();
    EXPECT_EQ(list.size(), 12u) << "a second sync adds nothing";
}

TEST_F(UpgradeListTest, SyncAppendsCharactersThatJoinedTheCatalogueAndKeepsLevels) {
    UseCatalogue(Characters(10, "Melee"));
    NewGame();
    GameMeta::InitializeMetaList();
    // Stands for a purchase made before the update. It has to be saved, because the reset below
    // discards everything in memory.
    SaveData::Instance()->CharacterIDs[3].UpgradeID = 2;
    ZRN_SaveLoad::SaveProgress();

    // The next release ships two more characters (and two epic ones).
    ProcessContext::Reset();
    // The reset gives the state of a new process, so the data path must be set again. Using the
    // same directory lets this start find the earlier save.
    Storage::SetPersistentDataPath(dataDir);
    UseCatalogue(Join(Characters(12, "Melee"), Characters(2, "Epic", 12)));
    StartUpProgress();

    auto& list = SaveData::Instance()->CharacterIDs;
    // The loaded list holds ids 0 to 9, so 10 and 11 are appended, while the epic 12 and 13 get no
    // entry.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[3].UpgradeID, 2);
    EXPECT_EQ(list[10], CharacterIdentification(10, 0));
    EXPECT_EQ(list[11], CharacterIdentification(11, 0));
}

TEST_F(UpgradeListTest, SyncNeverGivesACharacterASecondEntry) {
    // Epic characters (no entry) standing before others once made the sync append existing ones again.
    struct Case {
        const char* what;
        std::vector<TinyCharacter> catalogue;
        std::vector<CharacterIdentification> saved;
        std::vector<CharacterIdentification> expected;
    };
    // In the second case the catalogue is 0 epic, 1 and 2 melee, 3 ranged, and the save has
    // entries for 1 and 2. Only {3, 0} may be added. An entry's position is not its character id
    // here: position 0 belongs to character 1, so the sync has to look ids up. The last case shows
    // that existing double entries are left alone, neither merged nor removed.
    const Case cases[] = {
        {"epic first", Join(Characters(1, "Epic"), Characters(2, "Melee", 1)), {{1, 2}, {2, 1}}, {{1, 2}, {2, 1}}},
        {"epic first, a character joined",
         Join(Join(Characters(1, "Epic"), Characters(2, "Melee", 1)), Characters(1, "Ranged", 3)),
         {{1, 2}, {2, 1}},
         {{1, 2}, {2, 1}, {3, 0}}},
        {"epic in the middle", Join(Join(Characters(1, "Melee"), Characters(2, "Epic", 1)), Characters(1, "Melee", 3)),
         {{0, 3}},
         {{0, 3}, {3, 0}}},
        {"a save that already holds two entries keeps them",
         Join(Characters(1, "Epic"), Characters(2, "Melee", 1)),
         {{1, 2}, {2, 1}, {2, 0}},
         {{1, 2}, {2, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        UseCatalogue(c.catalogue);
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveData::Instance()->CharacterIDs = c.saved;
        // Repeating the sync exposes an entry that is added again on each run, and it has to
        // report success even when nothing is missing.
        for (int sync = 0; sync < 3; ++sync) EXPECT_TRUE(GameMeta::InitializeMetaList());
        EXPECT_EQ(SaveData::Instance()->CharacterIDs, c.expected);
    }
}

TEST_F(UpgradeListTest, StoredIdsOutOfRangeBuyNothingAndNeverOverflow) {
    UseCatalogue(Characters(1, "Melee"));
    struct Case {
        std::vector<CharacterIdentification> saved;
        int32_t pressedFor;
        std::vector<CharacterIdentification> expected;
    };
    // The rows end at 3, so a stored 3, 7 or INT32_MAX has no next level, and adding one to
    // INT32_MAX would overflow. The pressed values -1 and INT32_MIN do not match the stored 0 and
    // buy nothing. With {0, 0} before {0, 3}, the first entry allows the purchase and both become
    // 1; in the opposite order the first entry is already at the last row, so nothing changes.
    const Case cases[] = {
        {{{0, INT32_MAX}}, INT32_MAX, {{0, INT32_MAX}}},
        {{{0, 7}}, 7, {{0, 7}}},
        {{{0, 3}}, 3, {{0, 3}}},
        {{{0, 0}}, -1, {{0, 0}}},
        {{{0, 0}}, INT32_MIN, {{0, 0}}},
        // Two entries of one character: the test reads the first, and a purchase moves both.
        {{{0, 0}, {0, 3}}, 0, {{0, 1}, {0, 1}}},
        {{{0, 3}, {0, 0}}, 0, {{0, 3}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressedFor);
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveData::Instance()->CharacterIDs = c.saved;
        SaveData::Instance()->Gems = 1000;
        World world;
        auto& logic = world.CreateGameObject("Logic").AddComponent<UpgradeLogic>();
        // The two null arguments leave out the screen parts, so the purchase has to work on
        // SaveData alone.
        logic.Upgrade(0, c.pressedFor, nullptr, nullptr);
        EXPECT_EQ(SaveData::Instance()->CharacterIDs, c.expected);
        // A changed list means that row 1 was bought for 100 gems, once, even where two entries
        // moved.
        const bool bought = c.expected != c.saved;
        EXPECT_EQ(SaveData::Instance()->Gems, bought ? 900 : 1000);
    }
}

TEST_F(UpgradeListTest, UpgradeIsAvailableBelowTheLastRowOnly) {
    UseCatalogue(Join(Characters(1, "Melee"), Characters(1, "Epic", 1)));
    NewGame();
    GameMeta::InitializeMetaList();
    // The reference stays valid because nothing below adds to the list.
    auto& entry = SaveData::Instance()->CharacterIDs[0];
    // Rows 0 to 3 exist, so these three levels still have a next row; at 3 there is none.
    for (int upgrade : {0, 1, 2}) {
        entry.UpgradeID = upgrade;
        EXPECT_TRUE(GameMeta::IsUpgradeAvailable(0)) << upgrade;
    }
    entry.UpgradeID = 3;
    EXPECT_FALSE(GameMeta::IsUpgradeAvailable(0));
    EXPECT_FALSE(GameMeta::IsUpgradeAvailable(1)) << "an epic character has no entry";
    EXPECT_FALSE(GameMeta::IsUpgradeAvailable(7)) << "outside the catalogue";
    EXPECT_FALSE(GameMeta::IsUpgradeAvailable(-1));
}

TEST_F(UpgradeListTest, PurchaseNeedsTheFullPriceAndAlwaysSaves) {
    UseCatalogue(Characters(1, "Melee"));  // row 1 costs 100 gems
    struct Case {
        int gems;
        int expectedUpgrade;
        int expectedGems;
    };
    // 100 is the exact price and leaves 0, 99 is one short and changes nothing, and 250 shows that
    // the price is subtracted rather than the purse emptied.
    for (Case c : {Case{100, 1, 0}, Case{99, 0, 99}, Case{250, 1, 150}}) {
        SCOPED_TRACE(c.gems);
        // Otherwise NewGame would load the save of the previous pass. Removing a file that does
        // not exist is no error, so the first pass is fine too.
        std::filesystem::remove(SaveFile());
        NewGame();
        GameMeta::InitializeMetaList();
        SaveData::Instance()->Gems = c.gems;
        // NewGame and the sync may have written the file, so it is removed again. If it exists
        // afterwards, Upgrade wrote it, also in the pass where the purchase was refused.
        std::filesystem::remove(SaveFile());

        World world;
        auto& logic = world.CreateGameObject("Logic").AddComponent<UpgradeLogic>();
        logic.Upgrade(0, 0, nullptr, nullptr);

        EXPECT_EQ(SaveData::Instance()->CharacterIDs[0].UpgradeID, c.expectedUpgrade);
        EXPECT_EQ(SaveData::Instance()->Gems, c.expectedGems);
        ASSERT_TRUE(std::filesystem::exists(SaveFile()));
        EXPECT_EQ(ReadSaveFile()["Gems"], c.expectedGems);
    }
}

// The upgrade screen in a small scene: a container, a gem counter, the logic,
// and a card template with its labels, icon and price button.
class UpgradeScreenTest : public UpgradeListTest {
protected:
    // Owns every object of the scene. The raw pointers below point into it and go stale when
    // OpenScreen replaces the world.
    std::unique_ptr<World> world;
    UpgradeCharacters* screen = nullptr;
    Text* gemsText = nullptr;

    void SetUp() override {
        UpgradeListTest::SetUp();
        // Each ref names a child of this template, so renaming a child means changing its ref too.
        // The buy button has no ref: tests reach it through ClassButtons and its label through
        // PriceLabel.
        WriteAsset("prefabs/UpgradeCard.json", R"({
            "name": "Card",
            "components": [ { "type": "UpgradeInfo", "TroopName": {"ref": "Name", "component": "Text"},
                              "Health": {"ref": "Health", "component": "Text"},
                              "Damage": {"ref": "Damage", "component": "Text"},
                              "Speed": {"ref": "Speed", "component": "Text"},
                              "Icon": {"ref": "Icon", "component": "Image"} } ],
            "children": [
                { "name": "Name", "components": [ { "type": "Text" } ] },
                { "name": "Health", "components": [ { "type": "Text" } ] },
                { "name": "Damage", "components": [ { "type": "Text" } ] },
                { "name": "Speed", "components": [ { "type": "Text" } ] },
                { "name": "Icon", "components": [ { "type": "Image" } ] },
                { "name": "Buy", "components": [ { "type": "Button" } ],
                  "children": [ { "name": "Price", "components": [ { "type": "Text" } ] } ] } ] })");
    }

    // Loads the screen as its scene would, and runs its first frame.
    void OpenScreen() {
        // Calling this again acts like reopening the screen: widgets and cards are new, while the
        // shared SaveData carries over. References to old cards or buttons must not be used
        // afterwards.
        world = std::make_unique<World>();
        GameObject& root = world->CreateGameObject("UpgradeScreen");
        GameObject& container = world->CreateGameObject("Cards", &root.transform());
        gemsText = &world->CreateGameObject("Gems", &root.transform()).AddComponent<Text>();
        auto& logic = root.AddComponent<UpgradeLogic>();
        screen = &root.AddComponent<UpgradeCharacters>();
        // The links are set by hand before the first Step, so the screen has its logic, container,
        // template and counter when it starts.
        screen->upgrade = &logic;
        screen->parent = &container;
        screen->Prefab = TemplateRef("prefabs/UpgradeCard");
        screen->GemsText = gemsText;
        world->Step(1 / 60.0f);
        world->Step(1 / 60.0f);
    }
    // at() throws for a missing card, so a screen that built too few fails the test instead of
    // reading past the end.
    Button& CardButton(int i) { return *screen->ClassButtons.at(i); }
    std::string PriceText(int i) { return UpgradeLogic::PriceLabel(CardButton(i))->text; }
    UpgradeInfo& Card(int i) { return *screen->Info.at(i); }
};

TEST_F(UpgradeScreenTest, CardsShowTheCatalogueAndPricesOfTheNextLevel) {
    UseCatalogue(Join(Characters(2, "Melee"), Characters(1, "Epic", 2)));
    NewGame();
    GameMeta::InitializeMetaList();
    SaveData::Instance()->Gems = 70;
    SaveData::Instance()->CharacterIDs[1].UpgradeID = 1;
    OpenScreen();

    ASSERT_EQ(screen->Info.size(), 3u);
    EXPECT_EQ(UpgradeCharacters::Instance(), screen);
    EXPECT_EQ(gemsText->text, "70");
    EXPECT_EQ(PriceText(0), "100");
    // Character 1 is at level 1, so its button shows the price of row 2, while the health of 110
    // and damage of 11 below belong to row 1, the level already owned.
    EXPECT_EQ(PriceText(1), "200");
    EXPECT_EQ(Card(1).TroopName->text, "C1");
    EXPECT_EQ(Card(1).Health->text, "110");
    EXPECT_EQ(Card(1).Damage->text, "11");
    EXPECT_EQ(Card(1).Speed->text, "3.5");
    // The epic card is still created and only switched off, which keeps the position in Info equal
    // to the catalogue position.
    EXPECT_FALSE(Card(2).gameObject().activeSelf()) << "the epic card has no upgrade entry";
}

TEST_F(UpgradeScreenTest, TwoPressesBuyTwoLevelsAtTheirOwnPrices) {
    UseCatalogue(Characters(1, "Melee"));
    NewGame();
    GameMeta::InitializeMetaList();
    SaveData::Instance()->Gems = 1000;
    OpenScreen();

    CardButton(0).Press();
    EXPECT_EQ(SaveData::Instance()->CharacterIDs[0].UpgradeID, 1);
    EXPECT_EQ(SaveData::Instance()->Gems, 900);
    EXPECT_EQ(gemsText->text, "900");
    EXPECT_EQ(PriceText(0), "200");
    EXPECT_EQ(Card(0).upgradeid, 1);
    EXPECT_EQ(Card(0).Health->text, "110");

    // The second press goes through the same button. It costs 200, from 900 to 700, so the level
    // and price set when the screen opened must have been renewed by the first purchase.
    CardButton(0).Press();
    EXPECT_EQ(SaveData::Instance()->CharacterIDs[0].UpgradeID, 2);
    EXPECT_EQ(SaveData::Instance()->Gems, 700);
    EXPECT_EQ(PriceText(0), "300");
    EXPECT_EQ(ReadSaveFile()["Gems"], 700);
}

TEST_F(UpgradeScreenTest, LastPurchaseReadsFullAndAReopenedScreenReadsMax) {
    UseCatalogue(Characters(1, "Melee"));
    NewGame();
    GameMeta::InitializeMetaList();
    // Exactly the price of row 3, the last one, so the purchase succeeds and leaves nothing.
    SaveData::Instance()->Gems = 300;
    SaveData::Instance()->CharacterIDs[0].UpgradeID = 2;
    OpenScreen();

    CardButton(0).Press();
    EXPECT_EQ(SaveData::Instance()->CharacterIDs[0].UpgradeID, 3);
    EXPECT_EQ(SaveData::Instance()->Gems, 0);
    EXPECT_FALSE(CardButton(0).interactable);
    // Right after the last purchase the label reads "full". A screen built from a save already at
    // the last level writes "MAX" instead, so the two texts come from different paths.
    EXPECT_EQ(PriceText(0), "full");

    OpenScreen();
    EXPECT_FALSE(CardButton(0).interactable);
    EXPECT_EQ(PriceText(0), "MAX");
}

TEST_F(UpgradeScreenTest, PressWithoutEnoughGemsChangesNothingButSaves) {
    UseCatalogue(Characters(1, "Melee"));
    NewGame();
    GameMeta::InitializeMetaList();
    SaveData::Instance()->Gems = 99;
    OpenScreen();
    // Opening the screen needs no file, and removing it here means that only the press can have
    // written the one found at the end.
    std::filesystem::remove(SaveFile());

    CardButton(0).Press();
    EXPECT_EQ(SaveData::Instance()->CharacterIDs[0].UpgradeID, 0);
    EXPECT_EQ(gemsText->text, "99");
    EXPECT_EQ(PriceText(0), "100");
    EXPECT_TRUE(CardButton(0).interactable);
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
}

}  // namespace
}  // namespace skirmish
