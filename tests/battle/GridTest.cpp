// Placement grids: cell order, positions, checkerboard, and which grids the
// battle manager builds at scene start.

#include <gtest/gtest.h>

#include "BattleTestWorld.h"
#include "battle/CellInfo.h"
#include "battle/GridGeneration.h"
#include "platform/SceneLoader.h"
#include "platform/rendering/MeshRenderer.h"
#include "setup/NPCSpawner.h"

namespace skirmish {
namespace {

// Each test starts with a template cell outside the grid and an empty parent, and Build then hangs
// the clones under that parent. The parent is deliberately tagged, moved off the origin and turned
// by 90 degrees, so that a clone's local position differs from its world position and the tag and
// angle checks cannot pass on defaults.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        world.MakeCurrent();
        cell = &world.CreateGameObject("CellTemplate");
        // The template already wears the same material as m1, so a cell checked against m2 shows
        // that BuildGrid set the material and did not merely keep the template's.
        cell->AddComponent<MeshRenderer>().materials = {AssetRef<Material>::Load("materials/grid/CellLight")};
        cell->AddComponent<CellInfo>();
        parent = &world.CreateGameObject("Grid");
        parent->tag = "TeamB";
        parent->transform().SetPosition({10, 0, 20});
        parent->transform().SetEulerAngles({0, 90, 0});
        m1 = AssetRef<Material>::Load("materials/grid/CellLight");
        m2 = AssetRef<Material>::Load("materials/grid/CellDark");
    }
    // Rows run along x and columns along z. The counts are floats so that fractional and negative
    // values reach BuildGrid unchanged.
    void Build(float rows, float columns, float offset) {
        BuildGrid(world, parent->transform(), GridSettings{rows, columns, offset, cell, m1, m2});
    }
    World world;
    GameObject* cell = nullptr;
    GameObject* parent = nullptr;
    AssetRef<Material> m1, m2;
};

TEST_F(Grid, TwoRowsOfThreeInChildOrderWithCheckerboard) {
    Build(2, 3, 1);
    // Fatal on purpose: the loop below indexes six children.
    ASSERT_EQ(parent->transform().childCount(), 6);
    // Child index is row * 3 + column, so child 4 is row 1, column 1, at (1, 0, 1).
    const Vector3 positions[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
    // A cell takes m2 when row + column is even. With three columns the index has the same parity,
    // so the list simply alternates: child 3 is row 1, column 0, sum 1, hence m1.
    const AssetRef<Material>* materials[] = {&m2, &m1, &m2, &m1, &m2, &m1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        GameObject& child = parent->transform().GetChild(i)->gameObject();
        const Vector3 local = child.transform().localPosition();
        EXPECT_NEAR(local.x, positions[i].x, 1e-4f);
        EXPECT_NEAR(local.z, positions[i].z, 1e-4f);
        EXPECT_EQ(child.GetComponent<MeshRenderer>()->material(), *materials[i]);
        EXPECT_EQ(child.tag, "TeamB");
        EXPECT_FALSE(child.GetComponent<CellInfo>()->GetBoolOccupied());
        EXPECT_EQ(child.GetComponent<CellInfo>()->GetObjectOccupied(), nullptr);
        // Clones take the parent's orientation.
        EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3f);
    }
}

TEST_F(Grid, SettingsThatMakeNoCells) {
    struct Case {
        float rows, columns, offset;
    };
    // The last one has a positive product of negative numbers: it must not loop for ever.
    for (const Case& c : {Case{0, 3, 1}, Case{-2, 3, 1}, Case{2, 3, 0}, Case{2, 3, -1}, Case{2, 0, 1}, Case{-2, 3, -1}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns << " @ " << c.offset);
        // The cases share one parent and nothing clears it between them, so a case that made cells
        // would also fail the ones after it.
        Build(c.rows, c.columns, c.offset);
        EXPECT_EQ(parent->transform().childCount(), 0);
    }
}

// At offset 1, cells at z = 0, 1 and 2 lie below 2.5 while 3 does not, which gives three columns.
TEST_F(Grid, FractionalColumnsRoundUp) {
    Build(1, 2.5f, 1);
    ASSERT_EQ(parent->transform().childCount(), 3);
    EXPECT_NEAR(parent->transform().GetChild(2)->localPosition().z, 2, 1e-4f);
}

TEST(SceneGrids, EachTeamHas24RowsOf18CellsInRowMajorOrder) {
    testing::BattleWorld scene;
    ASSERT_TRUE(scene.loaded);
    // The spacing is read from the manager, so the scene may change it without breaking this test.
    const float offset = scene.manager->CellOffset;
    for (GameObject* grid : {scene.manager->GridA.get(), scene.manager->GridB.get()}) {
        ASSERT_NE(grid, nullptr);
        // The exact count of 432 also covers the indexing below, whose largest index is 23 * 18 +
        // 17 = 431.
        ASSERT_EQ(grid->transform().childCount(), 24 * 18);
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 18; ++j) {
                // Row 2, column 5 is child 2 * 18 + 5 = 41.
                Transform& child = *grid->transform().GetChild(i * 18 + j);
                ASSERT_NEAR(child.localPosition().x, i * offset, 1e-3f) << i << "," << j;
                ASSERT_NEAR(child.localPosition().z, j * offset, 1e-3f) << i << "," << j;
                ASSERT_EQ(child.gameObject().tag, grid->tag);
                // An odd row + column takes TeamAM1. GridB is compared with the same two team A
                // materials, so both grids must look alike.
                ASSERT_EQ(child.gameObject().GetComponent<MeshRenderer>()->material(),
                          (i + j) % 2 ? scene.manager->TeamAM1 : scene.manager->TeamAM2);
            }
    }
    EXPECT_EQ(scene.manager->GridA->tag, "TeamA");
    EXPECT_EQ(scene.manager->GridB->tag, "TeamB");
}

// A battle manager with its placement controller in a small scene of its own.
ObjectForest ManagerScene(const char* placing, bool withGridB) {
    Json objects = Json::array();
    objects.push_back({{"name", "GridA"}, {"tag", "TeamA"}});
    if (withGridB) objects.push_back({{"name", "GridB"}, {"tag", "TeamB"}});
    // Two rows of two columns make the 4 cells that the test below expects on a grid that is
    // built.
    Json manager = {{"type", "NPCManager"}, {"GridA", {{"ref", "GridA"}}}, {"Rows", 2}, {"Columns", 2}, {"CellOffset", 1},
                    {"Cell", {{"asset", "prefabs/grid/Cell"}}}};
    // The reference is added only together with the object itself, so it never names an object
    // that is not in the scene.
    if (withGridB) manager["GridB"] = {{"ref", "GridB"}};
    // The spawner sits on the manager's own object, and its Placing value selects between the two
    // placement modes under test.
    objects.push_back({{"name", "Manager"}, {"components", {manager, {{"type", "NPCSpawner"}, {"Placing", placing}}}}});
    return SceneLoader::ParseObjects(objects, "grid test scene");
}

TEST(ManagerGrids, WhichGridsTheManagerBuildsOrRemoves) {
    struct Case {
        const char* name;
        const char* placing;
        bool withGridB;
        bool sandbox;
        int cellsA;
        int cellsB;  // -1: GridB removed
    };
    // Per cell placement fills both grids, but without a GridB not even GridA gets cells. One
    // plane placement builds no cells at all: the campaign removes GridB, while the sandbox keeps
    // it, empty.
    const Case cases[] = {
        {"per cell, both grids", "PerCell", true, false, 4, 4},
        {"per cell, no GridB", "PerCell", false, true, 0, -1},
        {"one plane, campaign", "OnePlane", true, false, 0, -1},
        {"one plane, sandbox", "OnePlane", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag lives on the shared GameManager, so each case writes it explicitly, and does so
        // before the scene is loaded because the choice of grids depends on it.
        GameManager::Instance().Sandbox = c.sandbox;
        World world;
        world.MakeCurrent();
        SceneLoader::AddToWorld(world, ManagerScene(c.placing, c.withGridB));
        // One step is enough for the start-up work, including the removal of GridB, to show in the
        // checks below.
        world.Step(1.0f / 60);
        EXPECT_EQ(world.Find("GridA")->transform().childCount(), c.cellsA);
        GameObject* gridB = world.Find("GridB");
        // A removed grid and a grid without cells are different results: -1 expects no object, 0
        // expects an object with no children.
        if (c.cellsB < 0) EXPECT_EQ(gridB, nullptr);
        else {
            ASSERT_NE(gridB, nullptr);
            EXPECT_EQ(gridB->transform().childCount(), c.cellsB);
        }
    }
}

TEST(CellOccupancy, RecordsTheUnitOnTheCell) {
    World world;
    GameObject& cellObject = world.CreateGameObject("Cell");
    GameObject& unit = world.CreateGameObject("Unit");
    CellInfo& cell = cellObject.AddComponent<CellInfo>();
    cell.SetBoolOccupied(true);
    cell.SetObjectOccupied(&unit);
    EXPECT_TRUE(cell.GetBoolOccupied());
    EXPECT_EQ(cell.GetObjectOccupied(), &unit);
    // Nobody tells the cell that its unit is gone. Its reference has to read as null by itself, so
    // that later readers do not get a pointer to a destroyed object.
    world.DestroyImmediate(unit);
    EXPECT_EQ(cell.GetObjectOccupied(), nullptr);
}

}  // namespace
}  // namespace skirmish
