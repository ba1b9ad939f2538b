// The enemy army generator on a bare spawn grid with the real catalogue.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "setup/AutoLevelGeneration.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

// Builds a bare scene of spawn cells, an army parent and a generator, then checks which units the
// generator creates, where they stand and what they cost. The constructor seeds the random numbers
// and sets the current level before any drawing, so a test has only to call GenerateArmy or step
// the world, and each scene starts from the same sequence. Results are read back from the created
// units, the generator's record of cells and characters, and the shared GameManager, which holds
// the total price.
struct SpawnWorld {
    World world;
    GameObject* grid = nullptr;
    GameObject* army = nullptr;
    AutoLevelGeneration* generator = nullptr;

    explicit SpawnWorld(Levels level, int32_t currentLevel = 1, int cells = 24 * 18) {
        world.MakeCurrent();
        Random::InitState(11);
        GameManager::Instance().CurrentLevel = currentLevel;
        grid = &world.CreateGameObject("Grid");
        // Cell k stands in row k / 18 and column k % 18, three units apart. For example, k = 41 is
        // row 2, column 5, at x 6 and z 15. The generator's cell numbers are child positions, so
        // the order of creation matters.
        for (int k = 0; k < cells; ++k)
            world.CreateGameObject("Cell", &grid->transform()).transform().SetLocalPosition({3.0f * (k / 18), 0, 3.0f * (k % 18)});
        army = &world.CreateGameObject("TeamBUnits");
        generator = &world.CreateGameObject("EnemyArmy").AddComponent<AutoLevelGeneration>();
        generator->Grid = grid;
        generator->OponentTeamNPCGameObject = &army->transform();
        // Rows 0 to 3 and columns 5 to 12, both ends included: 4 * 8 = 32 cells for the early
        // levels.
        generator->MinX = {0, 3};
        generator->MinY = {5, 12};
        // Every level up to the asked one uses the same settings.
        generator->Level.assign(static_cast<size_t>(currentLevel), level);
    }

    // The created units (not the aircraft a carrier brings along inside it).
    std::vector<NPCBehaviour*> Units() const {
        std::vector<NPCBehaviour*> units;
        // Looks at direct children only, which is what keeps units nested inside another unit out
        // of the count.
        for (Transform* child : army->transform().children())
            if (auto* unit = child->gameObject().GetComponent<NPCBehaviour>()) units.push_back(unit);
        return units;
    }
};

// One statistics row per upgrade level, so valid upgrade ids run from 0 to this number minus 1.
// The character id must be a valid position in the list.
int32_t RowsOf(int32_t characterId) {
    return static_cast<int32_t>(GameMeta::GetMetaList()[characterId]->CharacterAttributes.size());
}

TEST(EnemyArmy, SandboxCreatesNothing) {
    GameManager::Instance().Sandbox = true;
    // A leftover amount, so the 0 expected below shows that the generator clears it even when it
    // creates no army.
    GameManager::Instance().placedAmount = 500;
    SpawnWorld scene({10, 0, 1, 4});
    scene.generator->GenerateArmy();
    EXPECT_TRUE(scene.Units().empty());
    EXPECT_EQ(GameManager::Instance().placedAmount, 0);
}

TEST(EnemyArmy, EarlyLevelsStayInTheRectangleOnCellsThatNeverRepeatAndAddUpTheirPrice) {
    SpawnWorld scene({30, 0, 1, 9}, 3);
    scene.generator->GenerateArmy();

    const auto& cells = scene.generator->usedCells();
    ASSERT_EQ(cells.size(), 30u);
    // A set drops duplicates, so equal sizes mean that no cell was used twice.
    EXPECT_EQ(std::set<int32_t>(cells.begin(), cells.end()).size(), 30u);
    EXPECT_EQ(scene.generator->allowedCells().size(), 4u * 8u);
    int32_t price = 0;
    const auto units = scene.Units();
    ASSERT_EQ(units.size(), 30u);
    for (size_t i = 0; i < units.size(); ++i) {
        // Turns the cell number back into row and column. Cell 41 gives 2 and 5 and lies inside;
        // cell 40 gives column 4 and would fail.
        const int32_t row = cells[i] / 18, column = cells[i] % 18;
        EXPECT_TRUE(row >= 0 && row <= 3 && column >= 5 && column <= 12) << cells[i];
        EXPECT_EQ(units[i]->transform().position(), scene.grid->transform().GetChild(cells[i])->position());
        EXPECT_EQ(units[i]->Team, NPCTeams::TeamB);
        // Units, used cells and drawn characters share one order, so index i means the same unit
        // in all three.
        EXPECT_EQ(units[i]->CharacterId, scene.generator->drawnCharacters()[i]);
        EXPECT_LE(units[i]->CharacterId, 9);
        price += GameMeta::GetUpgradeMeta(units[i]->CharacterId, units[i]->UpgradeId)->CoinsPrice;
    }
    EXPECT_EQ(GameManager::Instance().placedAmount, price);
}

TEST(EnemyArmy, FromLevelSixTheWholeGridIsOpen) {
    SpawnWorld scene({40, 0, 1, 9}, 6);
    scene.generator->GenerateArmy();
    const auto& cells = scene.generator->usedCells();
    ASSERT_EQ(cells.size(), 40u);  // more than the 32 cells of the rectangle
    EXPECT_EQ(std::set<int32_t>(cells.begin(), cells.end()).size(), 40u);
}

struct DrawCase {
    const char* name;
    // The four numbers are the unit count, the lowest upgrade, the upper upgrade bound and the
    // highest character id, which may itself be drawn.
    Levels level;
    std::set<int32_t> upgrades;    // the upgrade levels that may appear (non-epics)
    int32_t highestCharacter;
};

class EnemyDraws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(EnemyDraws, StayWithinTheLevelsBounds) {
    const DrawCase& c = GetParam();
    SpawnWorld scene(c.level);
    scene.generator->GenerateArmy();
    const auto units = scene.Units();
    // Fixes the count first, since an empty army would pass the loop below without checking
    // anything.
    ASSERT_EQ(static_cast<int32_t>(units.size()), c.level.numberOfNPC);
    for (NPCBehaviour* unit : units) {
        EXPECT_LE(unit->CharacterId, c.highestCharacter);
        EXPECT_TRUE(c.upgrades.count(unit->UpgradeId)) << unit->UpgradeId;
    }
}

// Bounds 2 and 2 would be an empty range if the upper one were simply excluded, yet they give
// level 2. Bounds 1 and 3 give 1 or 2. A highest character of 0 leaves only character 0. The names
// become part of the test names, so they must be made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Level, EnemyDraws,
    ::testing::Values(DrawCase{"EqualBoundsGiveThatLevel", {20, 2, 2, 9}, {2}, 9},
                      DrawCase{"UpperBoundIsExcluded", {30, 1, 3, 9}, {1, 2}, 9},
                      DrawCase{"RangeZeroIsCharacterZero", {10, 0, 1, 0}, {0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The epics have one statistics row: a draw above it gives them that row, so
// they still get catalogue statistics and a price.
TEST(EnemyArmy, EpicsAreNeverDrawnAboveTheirOneLevel) {
    const int32_t last = static_cast<int32_t>(GameMeta::GetMetaList().size()) - 1;
    // Upgrades are drawn as 2 or 3, while an epic has only row 0. Level 6 is needed because 60
    // units do not fit in the 32 cells of the early rectangle.
    SpawnWorld scene({60, 2, 4, last}, 6);
    scene.generator->GenerateArmy();
    int epics = 0;
    for (NPCBehaviour* unit : scene.Units()) {
        EXPECT_LT(unit->UpgradeId, RowsOf(unit->CharacterId)) << unit->CharacterId;
        if (RowsOf(unit->CharacterId) == 1) ++epics;
        else EXPECT_GE(unit->UpgradeId, 2);
    }
    // Without at least one epic in the army the loop would prove nothing about them. The fixed
    // seed keeps this result steady, but a changed catalogue or order of draws can affect it.
    EXPECT_GT(epics, 0);
}

TEST(EnemyArmy, SettingsWithoutASolutionAreRefusedNotDrawnForEver) {
    LogCapture log;
    {
        // Level 2 still uses the rectangle, so the army is cut from 40 to 32 units and the error
        // is logged; the cases below create nobody.
        SpawnWorld tooMany({40, 0, 1, 4}, 2);  // 32 cells in the rectangle
        tooMany.generator->GenerateArmy();
        EXPECT_EQ(tooMany.Units().size(), 32u);
    }
    {
        // A highest character of -1 leaves no id to draw.
        SpawnWorld noCharacter({5, 0, 1, -1});
        noCharacter.generator->GenerateArmy();
        EXPECT_TRUE(noCharacter.Units().empty());
    }
    {
        // Five units would fit on 100 cells, but a grid that is not the full 24 * 18 is refused as
        // a whole.
        SpawnWorld smallGrid({5, 0, 1, 4}, 1, 100);
        smallGrid.generator->GenerateArmy();
        EXPECT_TRUE(smallGrid.Units().empty());
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Level->2 asks for 40 enemy units but only 32 cells may hold them in the inspector !"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Level->1 leaves no cell or no character for the enemy army in the inspector !"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The enemy spawn grid needs 432 cells (24 rows of 18) but has 100 in the inspector !"));
}

// A single-plane campaign battle has its battle manager remove team B's grid
// in its Awake; the removal lands at the end of the first frame, after the
// generator's Start has read the cells, and the units live on without it.
TEST(EnemyArmy, ArmyOutlivesAGridRemovedInTheFirstFrame) {
    SpawnWorld scene({6, 0, 1, 4});
    scene.world.Destroy(*scene.grid);
    // The army comes from the generator's Start in this step, not from a direct call, so the order
    // of Start and the delayed removal is what is tested.
    scene.world.Step(1.0f / 60);
    EXPECT_EQ(scene.world.Find("Grid"), nullptr);
    EXPECT_EQ(scene.Units().size(), 6u);
    EXPECT_EQ(scene.generator->usedCells().size(), 6u);
}

TEST(EnemyArmy, SameSeedSameArmy) {
    auto draw = [] {
        SpawnWorld scene({12, 0, 3, 19}, 4);
        scene.generator->GenerateArmy();
        // The pair holds copies of both lists, which is necessary because the scene and its
        // generator are gone when the lambda returns.
        return std::pair{scene.generator->usedCells(), scene.generator->drawnCharacters()};
    };
    // Each call builds a new scene and so seeds again. A draw that took numbers from anywhere but
    // the seeded generator would make the two differ.
    EXPECT_EQ(draw(), draw());
}

}  // namespace
}  // namespace skirmish
