// What sandbox placement leaves on a unit and on the set-up labels.

#include <gtest/gtest.h>

#include "BattleTestWorld.h"
#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "battle/CellInfo.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "setup/NPCSpawner.h"
#include "units/NPCMovement.h"

namespace skirmish {
namespace {

using testing::BattleWorld;

// Puts a selection straight into the shared GameManager, where OnCellPlacing finds it, without
// going through any menu. The null check is fatal because the lines after it read the prefab and
// the price through the same pointer.
void Select(int32_t characterId, int32_t upgradeId, NPCTeams team) {
    GameManager& game = GameManager::Instance();
    game.MetaOfPlayer = GameMeta::GetCharacterMeta(characterId, upgradeId);
    ASSERT_NE(game.MetaOfPlayer, nullptr);
    game.Prefab_to_Instantiate = game.MetaOfPlayer->Prefab;
    game.characterId = characterId;
    game.PlacingTeam = team;
    game.PriceOfObjectToInstantiate = game.MetaOfPlayer->CharacterAttributes->CoinsPrice;
}

// Builds by hand the hit that a ray on the middle of this cell would report, so placement can be
// tested without a camera or a ray. Only the collider, point and transform are filled in.
RaycastHit HitOn(CellInfo& cell) {
    RaycastHit hit;
    hit.collider = cell.GetComponent<Collider>();
    hit.point = cell.transform().position();
    hit.transform = &cell.transform();
    return hit;
}

TEST(Placement, CopiesTheCataloguesStatisticsAndTheSavedUpgrade) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    auto save = std::make_shared<SaveData>();
    // The last matching entry of the upgrade list wins.
    save->CharacterIDs = {{0, 1}, {5, 3}, {0, 2}};
    // Character 0 appears with upgrade 1 and then with upgrade 2, so the unit must end with
    // UpgradeId 2, and the entry for character 5 must not count. The save is installed before the
    // placement that uses it.
    SaveData::SetInstance(save);
    Select(0, 2, NPCTeams::TeamA);
    const CharacterAttribute& row = *GameManager::Instance().MetaOfPlayer->CharacterAttributes;

    NPCSpawner& spawner = *scene.manager->GetSpawner();
    // With 18 cells to a row, child 17 is the last cell of the first row, which lies away from the
    // grid's own origin. A unit left at the origin would therefore fail the position check.
    CellInfo& cell = *scene.manager->GridA->transform().GetChild(17)->gameObject().GetComponent<CellInfo>();
    spawner.OnCellPlacing(HitOn(cell));
    // Fatal because the next lines dereference the object stored on the cell.
    ASSERT_TRUE(cell.GetBoolOccupied());
    GameObject& unit = *cell.GetObjectOccupied();
    NPCBehaviour& behaviour = *unit.GetComponent<NPCBehaviour>();
    EXPECT_EQ(unit.name, GameManager::Instance().MetaOfPlayer->CharacterName);
    EXPECT_EQ(behaviour.Team, NPCTeams::TeamA);
    // The statistics are compared exactly, without a tolerance: they must be copied from the row,
    // not scaled or recomputed.
    EXPECT_EQ(behaviour.Health, row.Health);
    EXPECT_EQ(behaviour.Damage, row.Damage);
    EXPECT_EQ(behaviour.AttackRange, row.AttackRange);
    EXPECT_EQ(behaviour.AttackDelay, row.AttackDelay);
    EXPECT_EQ(behaviour.CharacterId, 0);
    EXPECT_EQ(behaviour.UpgradeId, 2);
    EXPECT_EQ(unit.GetComponent<NPCMovement>()->MoveSpeed, row.Speed);
    EXPECT_EQ(unit.transform().parent(), scene.manager->GetSpawner()->TeamAObjects.get());
    EXPECT_EQ(unit.transform().position(), cell.transform().position());
    // Placing a unit does not end placing mode, so further cells can be filled with the same
    // selection.
    EXPECT_TRUE(GameManager::Instance().isPlacing);

    // The same cell refuses a second unit.
    spawner.OnCellPlacing(HitOn(cell));
    // The count stays at 1 after two calls, so the refused attempt was not registered either.
    EXPECT_EQ(spawner.placedCount(NPCTeams::TeamA), 1);
}

TEST(Placement, TheTouchedGridDecidesTheTeamAndTheLabelsAddUp) {
    BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    // An empty save replaces whatever an earlier test in the same process installed.
    SaveData::SetInstance(std::make_shared<SaveData>());
    NPCSpawner& spawner = *scene.manager->GetSpawner();
    Select(0, 0, NPCTeams::TeamA);  // the selection says team A ...
    // Taken from the catalogue, so that a change of price there does not break the label check.
    const int32_t price = GameManager::Instance().MetaOfPlayer->CharacterAttributes->CoinsPrice;
    for (int i = 0; i < 2; ++i) {
        CellInfo& cell = *scene.manager->GridB->transform().GetChild(i)->gameObject().GetComponent<CellInfo>();
        spawner.OnCellPlacing(HitOn(cell));  // ... but team B's grid was touched
        ASSERT_TRUE(cell.GetBoolOccupied());
        EXPECT_EQ(cell.GetObjectOccupied()->GetComponent<NPCBehaviour>()->Team, NPCTeams::TeamB);
        // One frame lets the unit register before the next one is placed, and the members label
        // depends on that registration.
        scene.Frames(1);
    }
    EXPECT_EQ(spawner.TeamB_Price->text, std::to_string(2 * price));
    // Registration rewrites team B's members label from the roster.
    EXPECT_EQ(spawner.TeamB_Members->text, "2/120");
    // Team A was selected but its labels stay at zero, so neither the price nor the count leaked
    // to the selected team.
    EXPECT_EQ(spawner.TeamA_Price->text, "0");
    EXPECT_EQ(spawner.TeamA_Members->text, "0/120");
    EXPECT_EQ(scene.manager->TeamBCount, 2);
}

TEST(PlacementLabels, PriceAndMembersByModeAndDirection) {
    // The price label follows the direction in both modes: Increment adds the price, Decrement
    // takes it away. The members label follows it only in the sandbox and moves the opposite way
    // elsewhere. Outside the sandbox a Decrement gives 500 - 120 = 380 coins and 3 + 1 = 4
    // members.
    struct Case {
        bool sandbox;
        NPCSpawner::UpdateGUIType type;
        const char* price;
        const char* members;
    };
    // Starting from 500 coins and 3 of 6 members, with a price of 120.
    const Case cases[] = {
        {true, NPCSpawner::UpdateGUIType::Increment, "620", "4/6"},
        {true, NPCSpawner::UpdateGUIType::Decrement, "380", "2/6"},
        {false, NPCSpawner::UpdateGUIType::Decrement, "380", "4/6"},
        {false, NPCSpawner::UpdateGUIType::Increment, "620", "2/6"},
    };
    World world;
    GameObject& object = world.CreateGameObject("Labels");
    Text& price = object.AddComponent<Text>();
    Text& members = world.CreateGameObject("Members").AddComponent<Text>();
    NPCSpawner& spawner = world.CreateGameObject("Spawner").AddComponent<NPCSpawner>();
    auto row = std::make_shared<CharacterAttribute>();
    row->CoinsPrice = 120;
    CharacterMeta meta("Unit", CharacterTypes::Melee, PurchaseTypes::Coins, PlayerRanks::None, {}, {}, row, {}, {}, {});
    for (const Case& c : cases) {
        // UpdateGUI edits the labels in place, so both are reset for every case.
        price.text = "500";
        // The space after the slash is part of the test: the label must still be read as 3 of 6,
        // and it is written back without the space.
        members.text = "3/ 6";
        spawner.UpdateGUI(&price, &members, meta, c.type, c.sandbox);
        EXPECT_EQ(price.text, c.price);
        EXPECT_EQ(members.text, c.members);
    }
}

}  // namespace
}  // namespace skirmish
