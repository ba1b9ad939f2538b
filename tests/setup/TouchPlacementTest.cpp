// Placing and removing units by touch: the per-frame ray from the main camera
// and its four handlers, in the real battle scene (cells) and on a small
// field of two planes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "GameMetaSystem/GameMeta.h"
#include "SetupScene.h"
#include "platform/Log.h"
#include "platform/SceneLoader.h"
#include "platform/input/InputModule.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

using testing::SetupScene;

// Puts fingers on the battlefield and checks what the spawner places, refuses, removes and
// charges. The TouchPlacement cases use the real scene, where a touch lands on a cell that holds
// one unit; the PlanePlacement cases use PlaneField, where a held finger adds a unit each frame
// until a limit stops it. In both, the selected character and team reach the spawner through the
// GameManager singleton, which outlives each world, so both fixtures set its mode anew when they
// are built. The last case sets up one battle by taps and by drags and compares the results.
int32_t CoinsOf(int32_t characterId) {
    // Upgrade 0 is the first level. The record from GetCharacterMeta carries the attributes of
    // that one level, unlike the catalogue entries, which hold a row per level.
    return GameMeta::GetCharacterMeta(characterId, 0)->CharacterAttributes->CoinsPrice;
}
// These ids are also positions in the catalogue list, which the prefab check below relies on.
constexpr int32_t kFootman = 0;
constexpr int32_t kLongbowman = 1;

TEST(TouchPlacement, ATapPlacesTheSelectedCharacterOnceOnTheTappedCell) {
    SetupScene scene;
    ASSERT_TRUE(scene.loaded);
    ASSERT_TRUE(scene.OpenPanels());
    CellInfo& cell = scene.Cell(NPCTeams::TeamA, 40);
    // Nothing is selected yet: the tap places nothing.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCell(cell)})));
    EXPECT_FALSE(cell.GetBoolOccupied());

    // Four steps in one script: the tab and the button make the selection, the first cell tap
    // places, and the second finds the cell taken.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapTab("A"), SetupScene::TapCharacter("A", "Footman"),
                                       SetupScene::TapCell(cell), SetupScene::TapCell(cell)})));
    ASSERT_TRUE(cell.GetBoolOccupied());
    NPCBehaviour* unit = cell.GetObjectOccupied()->GetComponent<NPCBehaviour>();
    EXPECT_EQ(unit->CharacterId, kFootman);
    EXPECT_EQ(unit->Team, NPCTeams::TeamA);
    EXPECT_EQ(unit->transform().position(), cell.transform().position());
    // The second tap on the same cell was refused.
    EXPECT_EQ(scene.spawner->placedCount(NPCTeams::TeamA), 1);
    // In the sandbox the price label adds up what has been placed. In a campaign the same label
    // counts down from the level's cash.
    EXPECT_EQ(scene.spawner->TeamA_Price->text, std::to_string(CoinsOf(kFootman)));
    EXPECT_EQ(scene.spawner->TeamA_Members->text, "1/120");
    // The selection path left all six placing fields on the chosen character.
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(game.characterId, kFootman);
    EXPECT_EQ(game.UpgradeId, 0);
    EXPECT_EQ(game.PriceOfObjectToInstantiate, CoinsOf(kFootman));
    EXPECT_EQ(game.PlacingTeam, NPCTeams::TeamA);
    EXPECT_EQ(game.MetaOfPlayer->CharacterName, "Footman");
    EXPECT_EQ(game.Prefab_to_Instantiate.get(), GameMeta::GetMetaList()[kFootman]->Prefab.get());
}

TEST(TouchPlacement, AFingerHeldOnACharacterButtonPlacesNothingUntilItLifts) {
    SetupScene scene;
    ASSERT_TRUE(scene.OpenPanels());
    CellInfo& first = scene.Cell(NPCTeams::TeamA, 40);
    CellInfo& second = scene.Cell(NPCTeams::TeamA, 41);
    auto button = ScriptedInput::Of(*scene.world).ElementCentre("Canvas/SetupPanel/CharacterArea/TeamAPanel/Footman");
    ASSERT_TRUE(button.has_value());
    const Vector2 over = scene.ScreenPoint(first);
    // Press the button and drag the finger over a cell, holding it there.
    Json drag = Json::array({Json{{"move", Json::array({Json::array({button->x, button->y}),
                                                        Json::array({over.x, over.y})})},
                                  {"seconds", 0.5}}});
    // About 30 frames pass at 60 per second with the finger down and ending over the cell, so a
    // field that listened to this press would have filled it.
    ASSERT_TRUE(scene.Run(drag));
    EXPECT_FALSE(first.GetBoolOccupied());
    EXPECT_EQ(scene.spawner->placedCount(NPCTeams::TeamA), 0);
    // The character was selected and the release gave the field its touches back.
    EXPECT_TRUE(scene.spawner->usingUI());
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCell(second)})));
    EXPECT_TRUE(second.GetBoolOccupied());
}

TEST(TouchPlacement, TheInterfaceShieldsTheFieldBehindIt) {
    SetupScene scene;
    ASSERT_TRUE(scene.OpenPanels());
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCharacter("A", "Footman")})));
    CellInfo& cell = scene.Cell(NPCTeams::TeamA, 300);  // under the army choice panel once it is back
    // Done hid this panel, so a path lookup would miss it and it is reached through its parent.
    Transform* panel = ScriptedInput::Of(*scene.world).ElementTransform("Canvas/SetupPanel")->Find("ArmyChoice");
    ASSERT_NE(panel, nullptr);
    panel->gameObject().SetActive(true);
    // Guards the test's own choice: if cell 300 were not covered in this layout, the refusals
    // below would prove nothing.
    ASSERT_NE(EventSystem::Of(*scene.world).Raycast(scene.ScreenPoint(cell)), nullptr) << "pick a covered cell";
    {
        // The script still runs to its end when it taps a covered cell, but it logs one warning
        // about the element in the way. The capture lasts for this block, so messages from other
        // steps do not count.
        LogCapture log;
        ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCell(cell)})));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.lines()[0].text.find("is under the interface element '"), std::string::npos)
            << log.lines()[0].text;
    }
    EXPECT_FALSE(cell.GetBoolOccupied());
    panel->gameObject().SetActive(false);

    // A press that began on a control stays the control's when it slides onto the field.
    auto play = ScriptedInput::Of(*scene.world).ElementCentre("Canvas/SetupPanel/PlayButton");
    ASSERT_TRUE(play.has_value());
    const Vector2 over = scene.ScreenPoint(cell);
    ASSERT_TRUE(scene.Run(Json::array({Json{{"move", Json::array({Json::array({play->x, play->y}),
                                                                  Json::array({over.x, over.y})})},
                                            {"seconds", 0.3}}})));
    EXPECT_FALSE(cell.GetBoolOccupied());

    // The same cell takes a unit once nothing covers it, so the two refusals came from the
    // interface and not from the cell or the selection.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCell(cell)})));
    EXPECT_TRUE(cell.GetBoolOccupied());
}

// The set-up labels stand over the field (on an upright screen over team B's
// grid): a finger on one is on the interface and places nothing behind it.
TEST(TouchPlacement, ALabelOverTheFieldShieldsItOnBothScreenShapes) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
        SCOPED_TRACE(width);
        SetupScene scene;
        Screen::Of(*scene.world).width = width;
        Screen::Of(*scene.world).height = height;
        ASSERT_TRUE(scene.OpenPanels());
        int overCells = 0;
        for (const char* team : {"A", "B"}) {
            // A character of the open tab's team is selected, so a touch that leaked through would
            // have something to place.
            ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapTab(team), SetupScene::TapCharacter(team, team == std::string("A") ? "Footman" : "Grunt")})));
            for (const char* label : {"Title", "PriceCaption", "Price", "MembersCaption", "Members"}) {
                for (const char* side : {"A", "B"}) {
                    const std::string path = std::string("Canvas/SetupPanel/Team") + side + label;
                    SCOPED_TRACE(path);
                    auto centre = ScriptedInput::Of(*scene.world).ElementCentre(path);
                    ASSERT_TRUE(centre.has_value());
                    RaycastHit hit;
                    // Asks whether a ray through the label's centre, cast with the spawner's own
                    // mask and without triggers, meets a cell. The count shows that such overlaps
                    // exist; the tap is made either way.
                    const Ray ray = Camera::main(*scene.world)->ScreenPointToRay({centre->x, centre->y, 0});
                    if (Physics::Raycast(ray, hit, Physics::Infinity, LayerMask(static_cast<uint32_t>(scene.spawner->Mask)),
                                         QueryTriggerInteraction::Ignore) &&
                        hit.collider->gameObject().GetComponent<CellInfo>())
                        ++overCells;
                    // Five labels on two sides for two selections make 20 taps per screen shape,
                    // and the placed total must still be 0 after each.
                    ASSERT_TRUE(scene.Run(Json::array({Json{{"tapUI", path}}})));
                    EXPECT_EQ(scene.spawner->placedCount(NPCTeams::TeamA) + scene.spawner->placedCount(NPCTeams::TeamB), 0);
                }
            }
        }
        if (height > width) {
            EXPECT_GT(overCells, 0) << "upright, some labels stand over a grid";
        }
    }
}

TEST(TouchPlacement, TheToggleSwitchesToRemovingAndRemovalGivesBackExactlyTheUnitsPrice) {
    SetupScene scene;
    ASSERT_TRUE(scene.OpenPanels());
    NPCSpawner& spawner = *scene.spawner;
    Image& toggle = *spawner.AddRemoveButton;
    // The button shows what a tap would switch to: Remove while placing, Place while removing.
    EXPECT_EQ(toggle.sprite.path(), "sprites/ui/Remove");
    const Json toggleTap = Json{{"tapUI", "Canvas/SetupPanel/AddRemove"}};
    CellInfo& empty = scene.Cell(NPCTeams::TeamB, 10);
    CellInfo& cell = scene.Cell(NPCTeams::TeamB, 11);

    // Removing on an empty cell changes nothing.
    ASSERT_TRUE(scene.Run(Json::array({toggleTap, SetupScene::TapCell(empty)})));
    EXPECT_FALSE(spawner.canAdd());
    EXPECT_EQ(toggle.sprite.path(), "sprites/ui/Place");
    EXPECT_EQ(spawner.TeamB_Price->text, "0");
    EXPECT_EQ(spawner.TeamB_Members->text, "0/120");

    // Place a Longbowman for team B, then select something else and remove it.
    ASSERT_TRUE(scene.Run(Json::array({toggleTap, SetupScene::TapTab("B"), SetupScene::TapCharacter("B", "Javelineer"),
                                       SetupScene::TapCell(cell), SetupScene::TapTab("A"),
                                       SetupScene::TapCharacter("A", "Paladin")})));
    ASSERT_TRUE(spawner.canAdd());
    ASSERT_TRUE(cell.GetBoolOccupied());
    const int32_t javelineer = 6;
    EXPECT_EQ(spawner.TeamB_Price->text, std::to_string(CoinsOf(javelineer)));
    ASSERT_TRUE(scene.Run(Json::array({toggleTap, SetupScene::TapCell(cell)})));
    EXPECT_FALSE(cell.GetBoolOccupied());
    EXPECT_EQ(cell.GetObjectOccupied(), nullptr);
    EXPECT_EQ(spawner.placedCount(NPCTeams::TeamB), 0);
    EXPECT_EQ(spawner.TeamB_Price->text, "0");
    // The spawner's count is checked right after the removal, the manager's only after another
    // frame.
    scene.world->Step(1.0f / 60);
    EXPECT_EQ(scene.manager->TeamBCount, 0);
}

TEST(TouchPlacement, ACampaignBudgetIsSpentAndRefundedExactly) {
    SetupScene scene(false, 3);
    ASSERT_TRUE(scene.loaded);
    NPCSpawner& spawner = *scene.spawner;
    ASSERT_GE(spawner.LevelCash.size(), 3u);
    // Levels count from 1 and the lists from 0, so level 3 reads index 2; the size check above
    // keeps the cash lookup in range.
    const int32_t cash = spawner.LevelCash[2], limit = spawner.LevelSpawnNumber[2];
    EXPECT_EQ(spawner.TeamA_Price->text, std::to_string(cash));
    EXPECT_EQ(spawner.TeamA_Members->text, "0/" + std::to_string(limit));
    // Team B is the level's own army: no army row or tab for it.
    EXPECT_EQ(ScriptedInput::Of(*scene.world).ElementTransform("Canvas/SetupPanel/ArmyChoice/TeamBRow"), nullptr);
    ASSERT_TRUE(scene.OpenPanels());
    EXPECT_EQ(ScriptedInput::Of(*scene.world).ElementTransform("Canvas/SetupPanel/CharacterArea/Tabs/TeamBTab"), nullptr);
    CellInfo& cell = scene.Cell(NPCTeams::TeamA, 50);
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCharacter("A", "Footman"), SetupScene::TapCell(cell)})));
    EXPECT_EQ(spawner.TeamA_Price->text, std::to_string(cash - CoinsOf(kFootman)));
    EXPECT_EQ(spawner.TeamA_Members->text, "1/" + std::to_string(limit));
    // Team B is never placed by hand in a campaign.
    ASSERT_TRUE(scene.Run(Json::array({SetupScene::TapCell(scene.Cell(NPCTeams::TeamB, 50))})));
    EXPECT_FALSE(scene.Cell(NPCTeams::TeamB, 50).GetBoolOccupied());

    ASSERT_TRUE(scene.Run(Json::array({Json{{"tapUI", "Canvas/SetupPanel/AddRemove"}}, SetupScene::TapCell(cell)})));
    EXPECT_EQ(spawner.TeamA_Price->text, std::to_string(cash));
    EXPECT_EQ(spawner.TeamA_Members->text, "0/" + std::to_string(limit));
}

// ---- planes ------------------------------------------------------------------------

// Two planes seen from above, the spawner and its labels, and a button in
// the middle of team A's plane.
class PlaneField {
public:
    // The mask is a set of bits, so the default of 1 lets the spawner's ray see layer 0 only.
    // GameManager is a singleton, so mode, level and BattleStarted are written before the spawner
    // is created, whatever an earlier case left there.
    PlaneField(bool sandbox, int32_t cash, int32_t mask = 1) {
        GameManager& game = GameManager::Instance();
        game.Sandbox = sandbox;
        game.CurrentLevel = 1;
        game.BattleStarted = false;
        world.MakeCurrent();
        // The camera looks straight down from y 30. Each plane is 30 by 14 and centred 8 from the
        // middle, so team A has z -15 to -1 and team B z 1 to 15, with a strip of 2 between them.
        // With a 60 degree view the camera sees about 17 units each way along z, enough for both.
        Json objects = Json::parse(R"([
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 30, 0], "rotation": [90, 0, 0],
           "components": [{"type": "Camera", "fieldOfView": 60}]},
          {"name": "PlaneA", "tag": "TeamA", "position": [0, 0, -8], "components": [{"type": "BoxCollider", "size": [30, 0.2, 14]}]},
          {"name": "PlaneB", "tag": "TeamB", "position": [0, 0, 8], "components": [{"type": "BoxCollider", "size": [30, 0.2, 14]}]},
          {"name": "UnitsA"}, {"name": "UnitsB"},
          {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
           "children": [
             {"name": "PriceA", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "0"}]},
             {"name": "MembersA", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "0/0"}]},
             {"name": "PriceB", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "0"}]},
             {"name": "MembersB", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "0/0"}]}
           ]},
          {"name": "Spawner", "components": [{"type": "NPCSpawner", "Placing": "OnePlane",
            "TeamAObjects": {"ref": "UnitsA"}, "TeamBObjects": {"ref": "UnitsB"}, "sandboxNumberTeamA": 4, "sandboxNumberTeamB": 4,
            "TeamA_Price": {"ref": "Canvas/PriceA", "component": "Text"}, "TeamA_Members": {"ref": "Canvas/MembersA", "component": "Text"},
            "TeamB_Price": {"ref": "Canvas/PriceB", "component": "Text"}, "TeamB_Members": {"ref": "Canvas/MembersB", "component": "Text"},
            "LevelSpawnNumber": [3]}]}
        ])");
        // The spawner must remain the last object in the list, since the mask and the cash are
        // patched in through back().
        objects.back()["components"][0]["Mask"] = mask;
        objects.back()["components"][0]["LevelCash"] = Json::array({cash});
        SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(objects, "planes.json"));
        spawner = world.FindObjectOfType<NPCSpawner>();
        world.Step(kFrame);
    }
    void Select(int32_t characterId, NPCTeams team) {
        GameManager& game = GameManager::Instance();
        // Set first, because the prefab and the price are read from it. Writing the fields
        // directly takes the place of the tab and button taps; UpgradeId is left as it was.
        game.MetaOfPlayer = GameMeta::GetCharacterMeta(characterId, 0);
        game.Prefab_to_Instantiate = game.MetaOfPlayer->Prefab;
        game.characterId = characterId;
        game.PlacingTeam = team;
        game.PriceOfObjectToInstantiate = game.MetaOfPlayer->CharacterAttributes->CoinsPrice;
    }
    Vector2 ScreenPoint(Vector3 world_point) {
        const Vector3 p = Camera::main(world)->WorldToScreenPoint(world_point);
        return {p.x, p.y};
    }
    // Holds a finger at a world point for `frames` frames, then lifts it.
    void Hold(Vector3 point, int frames) {
        InputModule& input = InputModule::Of(world);
        input.PushFingerDown(1, ScreenPoint(point));
        // On a plane each of these frames can place one unit, so the frame count is the number of
        // attempts.
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
        input.PushFingerUp(1, ScreenPoint(point));
        // The first step delivers the release, and the second lets its effects finish before a
        // test reads the counts.
        world.Step(kFrame);
        world.Step(kFrame);
    }
    int32_t Units(const char* parent) { return world.Find(parent)->transform().childCount(); }

    static constexpr float kFrame = 1.0f / 60;
    World world;
    NPCSpawner* spawner = nullptr;
};

TEST(PlanePlacement, AHeldFingerPlacesOneUnitPerFrameUpToTheLimit) {
    PlaneField field(true, 0);
    field.Select(kFootman, NPCTeams::TeamA);
    field.Hold({2, 0, -8}, 3);
    EXPECT_EQ(field.spawner->placedCount(NPCTeams::TeamA), 3);
    // Ten more attempts, but 3 units stand already and the sandbox limit is 4, so one succeeds.
    // Unlike a cell, the same spot on a plane takes several units.
    field.Hold({2, 0, -8}, 10);
    EXPECT_EQ(field.spawner->placedCount(NPCTeams::TeamA), 4);  // the sandbox limit
    EXPECT_EQ(field.Units("UnitsA"), 4);
    EXPECT_EQ(field.spawner->TeamA_Members->text, "4/4");
    EXPECT_EQ(field.spawner->TeamA_Price->text, std::to_string(4 * CoinsOf(kFootman)));

    // A selection made for team B places nothing on team A's plane.
    field.Select(kFootman, NPCTeams::TeamB);
    field.Hold({2, 0, -8}, 2);
    EXPECT_EQ(field.Units("UnitsB"), 0);
    field.Hold({2, 0, 8}, 2);
    EXPECT_EQ(field.Units("UnitsB"), 2);
}

// CheckCount switches to removing once either sandbox team is full, and does
// nothing in a campaign, whose limit is the level's own.
TEST(PlanePlacement, AFullSandboxTeamSwitchesTheTouchesToRemoving) {
    for (NPCTeams team : {NPCTeams::TeamA, NPCTeams::TeamB}) {
        SCOPED_TRACE(team == NPCTeams::TeamA ? "team A" : "team B");
        PlaneField field(true, 0);
        field.Select(kFootman, team);
        const Vector3 plane{2, 0, team == NPCTeams::TeamA ? -8.0f : 8.0f};
        field.Hold(plane, 3);
        field.spawner->CheckCount();
        EXPECT_TRUE(field.spawner->canAdd()) << "three of four";
        field.Hold(plane, 1);
        field.spawner->CheckCount();
        EXPECT_FALSE(field.spawner->canAdd());
    }
    PlaneField campaign(false, 10000);
    // The list is replaced after the scene is built. Five units are above the sandbox's 4 and
    // below the level's 6, so a CheckCount that used the sandbox limit here would switch to
    // removing and fail the test.
    campaign.spawner->LevelSpawnNumber = {6};  // more than the sandbox's four
    campaign.Select(kFootman, NPCTeams::TeamA);
    campaign.Hold({2, 0, -8}, 5);
    ASSERT_EQ(campaign.spawner->placedCount(NPCTeams::TeamA), 5);
    campaign.spawner->CheckCount();
    EXPECT_TRUE(campaign.spawner->canAdd());
}

TEST(PlanePlacement, ACampaignTouchNeedsTheBudgetForTheSelectedCharacter) {
    struct Case {
        int32_t cash;
        int32_t characterId;
        int32_t placed;
    };
    // The first and third rows work their cash out from the prices, so they keep their meaning
    // when a price changes. With a price of 150 the first row has 150 - 50 = 100, short of one
    // unit; in the third, two units bring the cash to exactly 0.
    const Case cases[] = {
        {CoinsOf(kLongbowman) - 50, kLongbowman, 0},  // 100 coins left, a 150-coin character
        {0, kFootman, 0},                             // nothing left at all
        {CoinsOf(kFootman) * 2, kFootman, 2},         // two fit, the third does not
        {100000, kFootman, 3},                        // the level's unit count stops it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cash);
        PlaneField field(false, c.cash);
        field.Select(c.characterId, NPCTeams::TeamA);
        // Six attempts are more than any row can use, as the level allows 3, so the result depends
        // on the budget or that limit and not on the length of the touch.
        field.Hold({-3, 0, -6}, 6);
        EXPECT_EQ(field.spawner->placedCount(NPCTeams::TeamA), c.placed);
        EXPECT_EQ(field.spawner->TeamA_Price->text, std::to_string(c.cash - c.placed * CoinsOf(c.characterId)));
        // Team B's plane takes nothing in a campaign.
        field.Select(kFootman, NPCTeams::TeamB);
        field.Hold({-3, 0, 6}, 2);
        EXPECT_EQ(field.Units("UnitsB"), 0);
    }
}

TEST(PlanePlacement, RemovalTakesTheTouchedUnitAndItsOwnPrice) {
    // The ray also sees the units' layers, so a touch in removal mode finds them.
    PlaneField field(true, 0, 1 | (1 << 10) | (1 << 11));
    field.Select(kLongbowman, NPCTeams::TeamB);
    field.Hold({4, 0, 8}, 1);
    ASSERT_EQ(field.Units("UnitsB"), 1);
    field.Select(kFootman, NPCTeams::TeamB);  // the refund does not follow the selection
    field.spawner->ToggleAdd();
    field.Hold({-10, 0, 8}, 1);  // bare plane: nothing to remove
    EXPECT_EQ(field.Units("UnitsB"), 1);
    EXPECT_EQ(field.spawner->TeamB_Price->text, std::to_string(CoinsOf(kLongbowman)));
    field.Hold({4, 0, 8}, 1);
    // One frame more for the removed object to leave its parent before the children are counted.
    field.world.Step(PlaneField::kFrame);
    EXPECT_EQ(field.Units("UnitsB"), 0);
    EXPECT_EQ(field.spawner->placedCount(NPCTeams::TeamB), 0);
    EXPECT_EQ(field.spawner->TeamB_Price->text, "0");
}

TEST(PlanePlacement, NothingReachesTheFieldWhileTouchesAreSuspendedOrTheBattleRuns) {
    PlaneField field(true, 0);
    field.Select(kFootman, NPCTeams::TeamA);
    field.spawner->ToggleUI();
    field.Hold({2, 0, -8}, 2);
    EXPECT_EQ(field.Units("UnitsA"), 0);
    // The second call ends the suspension, so the 0 that follows is down to BattleStarted alone.
    field.spawner->ToggleUI();
    GameManager::Instance().BattleStarted = true;
    field.Hold({2, 0, -8}, 2);
    EXPECT_EQ(field.Units("UnitsA"), 0);
    // The singleton outlives this test, so the flag must not stay set for the next.
    GameManager::Instance().BattleStarted = false;
}

}  // namespace
}  // namespace skirmish

namespace skirmish {
namespace {

// The same set-up by taps and by one held drag per character: the same units
// on the same cells, the drag in about half the frames.
TEST(SetupByTouch, ADragOverTheCellsPlacesWhatTheTapsPlaceInHalfTheFrames) {
    BattleOptions options;
    // The sum of 20 + 10 + 30 gives the 60 units expected below. The fixed seed and the one plan
    // shared by both runs leave the way of touching as the difference between them.
    options.teamA = "Knights:Footman*20,Paladin*10";
    options.teamB = "Orcs*30";
    options.seed = 3;
    std::string error;
    std::optional<BattlePlan> plan = PlanBattle(options, error);
    ASSERT_TRUE(plan.has_value()) << error;
    struct Outcome {
        int64_t frames = 0;
        std::vector<std::pair<std::string, Vector3>> units;
    };
    // Changes the shared plan and points storage at the same folder for both runs. EXPECT is used
    // inside, followed by a plain return, because the fatal ASSERT macros only work in functions
    // that return void.
    auto setUp = [&](bool drag) {
        Storage::SetPersistentDataPath(std::filesystem::path(::testing::TempDir()) /
                                       ("skirmish-drag-" + std::to_string(::getpid())));
        plan->dragPlacement = drag;
        std::unique_ptr<World> world = SetUpBattle(*plan, error);
        EXPECT_NE(world, nullptr) << error;
        Outcome outcome;
        if (!world) return outcome;
        outcome.frames = world->time.frameCount;
        for (NPCBehaviour* unit : world->FindObjectsOfType<NPCBehaviour>())
            outcome.units.emplace_back(unit->gameObject().name, unit->transform().position());
        // Taps and drags may create the units in a different order, so both lists are sorted by x,
        // then z, then name before they are compared whole.
        std::sort(outcome.units.begin(), outcome.units.end(), [](auto& a, auto& b) {
            return std::tie(a.second.x, a.second.z, a.first) < std::tie(b.second.x, b.second.z, b.first);
        });
        return outcome;
    };
    const Outcome taps = setUp(false), drags = setUp(true);
    ASSERT_EQ(taps.units.size(), 60u);
    EXPECT_EQ(taps.units, drags.units);
    // Beyond the placements: the camera's fly-in and the armies' stand before play (1.6 s).
    const int64_t fixedFrames = 200 + 96;
    // The product is formed before the division, since 6 / 10 is 0 in whole numbers.
    EXPECT_LT(drags.frames - fixedFrames, (taps.frames - fixedFrames) * 6 / 10);
}

}  // namespace
}  // namespace skirmish
