// The selection panels of the set-up screen: army rows, tabs, the character
// buttons built from the catalogue, and the statistics card.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tuple>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "SetupScene.h"
#include "battle/BattlefieldLooks.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "setup/ArmySelectHighlighter.h"
#include "setup/ClassContainer.h"
#include "setup/ShowImageOnButtons.h"
#include "setup/ShowSpecificationOfArmyMan.h"

namespace skirmish {
namespace {

using testing::SetupScene;

// Checks the selection panels by loading the real battle scene, tapping its elements through
// scripts and comparing components, labels and the GameManager singleton with the catalogue. Tests
// that need character buttons call OpenPanels, which picks the armies and lets the new buttons
// start. Character ids are positions in the catalogue, and an upgrade id counts from zero into
// that character's attribute rows. Tests that change SaveData do so on the running instance,
// before they open the panels or attach the listeners that depend on it.
Transform* At(SetupScene& scene, const std::string& path) {
    // Gives null for an element that is absent or hidden, which the tests use as proof that
    // something is not shown. To reach into a hidden panel, look up its visible parent and call
    // Find on that.
    return ScriptedInput::Of(*scene.world).ElementTransform(path);
}

TEST(SelectionPanels, TheArmyRowsSetEachTeamsArmyAndMoveTheHighlight) {
    SetupScene scene;
    ASSERT_TRUE(scene.loaded);
    ASSERT_TRUE(scene.Run(R"([{"tapUI": "Canvas/SetupPanel/ArmyChoice/TeamBRow/Knights"},
                              {"tapUI": "Canvas/SetupPanel/ArmyChoice/TeamARow/HighElves"}])"));
    EXPECT_EQ(GameManager::Instance().ArmyB, ArmyType::Knights);
    EXPECT_EQ(GameManager::Instance().ArmyA, ArmyType::HighElves);
    Transform* row = At(scene, "Canvas/SetupPanel/ArmyChoice/TeamBRow");
    auto& highlighter = *row->gameObject().GetComponent<ArmySelectHighlighter>();
    ASSERT_TRUE(highlighter.Army->gameObject().activeSelf());
    // The highlight is one object that moves between the buttons, so its parent's name tells which
    // army is marked.
    EXPECT_EQ(highlighter.Army->parent()->gameObject().name, "Knights");

    // Number 7 names no army: the highlight moves, the army stays.
    EventSystem::Of(*scene.world).SetSelectedGameObject(&row->Find("Orcs")->gameObject());
    highlighter.OnClick(7);
    EXPECT_EQ(highlighter.Army->parent()->gameObject().name, "Orcs");
    EXPECT_EQ(GameManager::Instance().ArmyB, ArmyType::Knights);
}

// The sandbox's field row dresses the battlefield; a campaign level wears its
// own look and shows no such row.
TEST(SelectionPanels, TheFieldRowChoosesTheSandboxsLook) {
    {
        // The enclosing block ends this scene before the campaign one is built. Both use the same
        // per-process data folder, which SetupScene empties when it is created and again when it
        // is destroyed.
        SetupScene scene;
        ASSERT_TRUE(scene.loaded);
        BattlefieldLooks* looks = BattlefieldLooks::Find(*scene.world);
        ASSERT_NE(looks, nullptr);
        EXPECT_EQ(looks->CurrentLook(), "Meadow");
        ASSERT_TRUE(scene.Run(R"([{"tapUI": "Canvas/SetupPanel/ArmyChoice/FieldRow/Desert"}])"));
        EXPECT_EQ(looks->CurrentLook(), "Desert");
        ASSERT_TRUE(scene.Run(R"([{"tapUI": "Canvas/SetupPanel/ArmyChoice/FieldRow/Meadow"}])"));
        EXPECT_EQ(looks->CurrentLook(), "Meadow");
    }
    SetupScene campaign(false, 3);
    ASSERT_TRUE(campaign.loaded);
    campaign.world->Step(1.0f / 60);  // the level's look is put on when the scene starts
    EXPECT_EQ(BattlefieldLooks::Find(*campaign.world)->CurrentLook(), "Desert");
    EXPECT_EQ(At(campaign, "Canvas/SetupPanel/ArmyChoice/FieldRow"), nullptr) << "shown in a campaign";
}

TEST(SelectionPanels, EachPanelGetsItsArmysCharactersInCatalogueOrderWithTheirLevels) {
    SetupScene scene;
    ASSERT_TRUE(scene.loaded);
    // The player has Grunt at its third level; Wyvern is epic and has no entry at all.
    ASSERT_NE(SaveData::Instance(), nullptr);
    // UpgradeID counts from zero, so 2 is the third level: it picks attribute row 2 and the label
    // reads "Level 3". It is set before the panels open, so that the new buttons find it.
    for (CharacterIdentification& entry : SaveData::Instance()->CharacterIDs)
        if (entry.CharacterID == 5) entry.UpgradeID = 2;
    ASSERT_TRUE(scene.OpenPanels("Orcs", "Goblins"));

    const auto& catalogue = GameMeta::GetMetaList();
    for (const auto& [team, army, icon] : {std::tuple{"A", ArmyType::Orcs, true}, std::tuple{"B", ArmyType::Goblins, false}}) {
        SCOPED_TRACE(team);
        Transform* panel = At(scene, std::string("Canvas/SetupPanel/CharacterArea/Team") + team + "Panel");
        // Team B's panel is hidden while team A's is open, so the lookup by path gives null and
        // the panel is found through its parent.
        if (!panel) panel = ScriptedInput::Of(*scene.world).ElementTransform("Canvas/SetupPanel/CharacterArea")
                                ->Find(std::string("Team") + team + "Panel");
        ASSERT_NE(panel, nullptr);
        std::vector<int32_t> expected;
        // Walking the catalogue by index gives the order the panel must keep, and the index itself
        // is the character id.
        for (size_t id = 0; id < catalogue.size(); ++id)
            if (catalogue[id]->Army == army) expected.push_back(static_cast<int32_t>(id));
        ASSERT_EQ(panel->childCount(), static_cast<int>(expected.size()));
        for (int n = 0; n < panel->childCount(); ++n) {
            const auto& button = *panel->GetChild(n)->gameObject().GetComponent<ShowImageOnButtons>();
            const GameMetaData& record = *catalogue[expected[n]];
            EXPECT_EQ(button.characterId, expected[n]);
            EXPECT_EQ(button.x, n);
            EXPECT_EQ(button.Team, std::string(team) == "A" ? NPCTeams::TeamA : NPCTeams::TeamB);
            EXPECT_EQ(button.picture.path(), (icon ? record.IconA : record.IconB).path());
            EXPECT_EQ(button.Siblings.size(), expected.size());
            EXPECT_EQ(button.UpgradeId, expected[n] == 5 ? 2 : 0);  // epic characters at level one
        }
    }
    // The team A panel shows: its labels were written when it started.
    Transform* grunt = At(scene, "Canvas/SetupPanel/CharacterArea/TeamAPanel/Grunt");
    ASSERT_NE(grunt, nullptr);
    const auto& button = *grunt->gameObject().GetComponent<ShowImageOnButtons>();
    // Row 2 is the price at Grunt's saved third level; Wyvern below has no saved entry and gets
    // row 0.
    EXPECT_EQ(button.PriceTextBox->text, std::to_string(catalogue[5]->CharacterAttributes[2]->CoinsPrice));
    EXPECT_EQ(button.Name->text, "Grunt");
    EXPECT_EQ(button.Level->text, "Level 3");
    EXPECT_EQ(button.img->sprite.path(), catalogue[5]->IconA.path());
    Transform* wyvern = At(scene, "Canvas/SetupPanel/CharacterArea/TeamAPanel/Wyvern");
    ASSERT_NE(wyvern, nullptr);
    const auto& epic = *wyvern->gameObject().GetComponent<ShowImageOnButtons>();
    EXPECT_EQ(epic.PriceTextBox->text, std::to_string(catalogue[31]->CharacterAttributes[0]->CoinsPrice));
    EXPECT_EQ(epic.Level->text, "Level 1");

    // The team B panel has not been shown yet, and its buttons already show
    // their characters: the frame that first shows the panel is never empty.
    Transform* teamB = ScriptedInput::Of(*scene.world).ElementTransform("Canvas/SetupPanel/CharacterArea")->Find("TeamBPanel");
    ASSERT_NE(teamB, nullptr);
    ASSERT_FALSE(teamB->gameObject().activeInHierarchy());
    ASSERT_GT(teamB->childCount(), 0);
    const auto& hidden = *teamB->GetChild(0)->gameObject().GetComponent<ShowImageOnButtons>();
    EXPECT_EQ(hidden.Name->text, catalogue[hidden.characterId]->CharacterName);
    EXPECT_EQ(hidden.img->sprite.path(), catalogue[hidden.characterId]->IconB.path());
    EXPECT_EQ(hidden.Level->text, "Level 1");
}

TEST(SelectionPanels, ACharacterButtonSelectsShowsTheCardAndMovesTheHighlight) {
    SetupScene scene;
    ASSERT_TRUE(scene.OpenPanels());
    const std::string panel = "Canvas/SetupPanel/CharacterArea/TeamAPanel/";
    // Two taps in a row, so the second button has to take the highlight away from the first as
    // well as show its own.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCharacter("A", "Footman"), SetupScene::TapCharacter("A", "Paladin")})));
    auto* footman = At(scene, panel + "Footman")->gameObject().GetComponent<ShowImageOnButtons>();
    auto* paladin = At(scene, panel + "Paladin")->gameObject().GetComponent<ShowImageOnButtons>();
    EXPECT_FALSE(footman->Highlighter->activeSelf());
    EXPECT_TRUE(paladin->Highlighter->activeSelf());
    // Id 2 is Paladin, the last one tapped, and row 0 holds its first level.
    const CharacterAttribute& row = *GameMeta::GetMetaList()[2]->CharacterAttributes[0];
    ShowSpecificationOfArmyMan& card = *paladin->Specification;
    EXPECT_EQ(card.damage->text, fmt::format("{}", row.Damage));
    EXPECT_EQ(card.speed->text, fmt::format("{}", row.Speed));
    EXPECT_EQ(card.health->text, fmt::format("{}", row.Health));
    EXPECT_EQ(GameManager::Instance().characterId, 2);
    EXPECT_EQ(GameManager::Instance().PriceOfObjectToInstantiate, row.CoinsPrice);

    // The team B tab swaps the panels and the tab highlight follows.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapTab("B")})));
    EXPECT_EQ(At(scene, panel + "Footman"), nullptr);
    ASSERT_NE(At(scene, "Canvas/SetupPanel/CharacterArea/TeamBPanel/Grunt"), nullptr);
    EXPECT_NE(At(scene, "Canvas/SetupPanel/CharacterArea/Tabs/TeamBTab/TabHighlight"), nullptr);
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCharacter("B", "Grunt")})));
    EXPECT_EQ(GameManager::Instance().PlacingTeam, NPCTeams::TeamB);
}

TEST(SelectionPanels, AButtonHiddenWhileHeldGivesTheFieldItsTouchesBack) {
    SetupScene scene;
    ASSERT_TRUE(scene.OpenPanels());
    auto centre = ScriptedInput::Of(*scene.world).ElementCentre("Canvas/SetupPanel/CharacterArea/TeamAPanel/Footman");
    ASSERT_TRUE(centre.has_value());
    InputModule::Of(*scene.world).PushFingerDown(7, *centre);
    scene.world->Step(1.0f / 60);
    // The value is false while a control holds the finger and true while the field may take
    // touches.
    EXPECT_FALSE(scene.spawner->usingUI());
    // The panel goes away with the finger still down, before the button has seen a release. The
    // next check comes without a step in between, so hiding has to give the touches back at once.
    At(scene, "Canvas/SetupPanel/CharacterArea/TeamAPanel")->gameObject().SetActive(false);
    EXPECT_TRUE(scene.spawner->usingUI());
    InputModule::Of(*scene.world).PushFingerUp(7, *centre);
    // The late release must leave the state alone: a second hand-back that toggled it would shut
    // the field off here.
    scene.world->Step(1.0f / 60);
    EXPECT_TRUE(scene.spawner->usingUI());
}

TEST(SelectionPanels, ClassButtonsShowTheirUpgradeListEntryOnTheCard) {
    SetupScene scene;
    ASSERT_TRUE(scene.loaded);
    World& world = *scene.world;
    GameObject& holder = world.CreateGameObject("Classes");
    auto& container = holder.AddComponent<ClassContainer>();
    auto& card = world.CreateGameObject("Card").AddComponent<ShowSpecificationOfArmyMan>();
    container.specification = &card;
    const size_t entries = SaveData::Instance()->CharacterIDs.size();
    SaveData::Instance()->CharacterIDs[3].UpgradeID = 1;
    std::vector<Button*> buttons;
    for (size_t k = 0; k < entries + 2; ++k) {  // two buttons more than the list has entries
        buttons.push_back(&world.CreateGameObject("Class").AddComponent<Button>());
        container.ClassButtons.emplace_back(buttons.back());
    }
    // Ties the buttons to list entries by position, so it comes after the buttons, the card and
    // the changed UpgradeID are in place. The list has fewer entries than there are buttons, and
    // the last button, at index entries + 1, is checked below to have no listener.
    container.SetListener();
    // Button 3 stands for entry 3, whose UpgradeID of 1 selects attribute row 1, the second level,
    // for the price checked below.
    buttons[3]->onClick.Invoke();
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(game.characterId, 3);
    EXPECT_EQ(game.UpgradeId, 1);
    EXPECT_EQ(game.PriceOfObjectToInstantiate, GameMeta::GetMetaList()[3]->CharacterAttributes[1]->CoinsPrice);
    EXPECT_EQ(game.MetaOfPlayer->CharacterName, "Trebuchet");
    EXPECT_EQ(buttons[entries + 1]->onClick.listenerCount(), 0u);
}

}  // namespace
}  // namespace skirmish
