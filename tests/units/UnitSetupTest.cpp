// A unit's one-time set-up: speeds, retreat delay, upgrade models, facing,
// physics layer, team materials, catalogue statistics, roster membership.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameMetaSystem/CharacterMeta.h"
#include "flow/GameManager.h"
#include "platform/Storage.h"
#include "platform/hud/HUDMarker.h"
#include "platform/rendering/MeshRenderer.h"
#include "platform/rendering/SkinnedMeshRenderer.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCMaterial.h"
#include "units/NPCMovement.h"
#include "units/NPCWeapon.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Checks what a unit looks like once its set-up has run in a headless world. Most tests edit a
// JSON unit template, place it through the UnitField fixture, run one frame so that the set-up
// happens, and read the result from public members or, for private fields, through FieldOf. Tests
// that need materials or statistics first create an AssetFolder, because the unit looks them up
// while it is loaded and set up. Part and MaterialOf are the two ends of the material checks: one
// describes a child with a renderer, the other names the material that child ended up with.
Json Part(const std::string& name, const char* rendererType = nullptr, const std::string& material = "") {
    Json part{{"name", name}, {"components", Json::array()}};
    // Without a renderer type the part is a bare named object, which is enough for tests that look
    // only at names and activity. The material is a bare file name; the folder prefix is added
    // here.
    if (rendererType)
        part["components"].push_back({{"type", rendererType}, {"materials", Json::array({"materials/" + material})}});
    return part;
}

// Writes material files and (optionally) a one-character catalogue into a
// fresh asset folder that this test alone reads.
class AssetFolder {
public:
    // The folder name contains the test's name, so tests do not share files. current_test_info()
    // is null outside a running test, so an AssetFolder can be created only while a test runs.
    AssetFolder() {
        root_ = std::filesystem::temp_directory_path() /
                ("skirmish-units-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left under the same name, since the
        // destructor did not get to do it.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "materials");
        std::filesystem::create_directories(root_ / "Resources");
        // All the materials have the same colour because the tests compare names only. The "_Edit"
        // ending matters: the team material rule looks at it.
        for (const char* name : {"plain", "armour_Edit", "body_Edit", "placingA", "placingB", "catalogueA",
                                 "catalogueB"})
            Write("materials/" + std::string(name) + ".json", R"({"color": [0.5, 0.5, 0.5]})");
        // Storage is redirected only after the files are written, and any unit that refers to
        // these materials must be placed after this point.
        Storage::SetAssetPath(root_);
    }
    // A folder declared in a test body is destroyed before the fixture's World, so the files are
    // already gone while the units are being torn down.
    ~AssetFolder() { std::filesystem::remove_all(root_); }

    // Character 0 with two statistics rows.
    void WriteCatalogue() {
        // The row is picked by the unit's upgrade level: UpgradeId 1 gives Health 400 and Speed 8.
        // The two rows share no value, so reading the wrong one shows in every statistic.
        Json rows = Json::array({
            {{"Health", 250}, {"Damage", 30}, {"Speed", 6}, {"AttackRange", 12}, {"AttackDelay", 3}},
            {{"Health", 400}, {"Damage", 45}, {"Speed", 8}, {"AttackRange", 20}, {"AttackDelay", 2.5}},
        });
        // The position in MetaData is the character's id, so CharacterId 0 finds this entry. Its
        // materials have other names than the placing ones, which lets a test tell where a
        // material came from.
        Json catalogue{{"MetaData", Json::array({{{"CharacterName", "Knight"},
                                                   {"TeamA", "materials/catalogueA"},
                                                   {"TeamB", "materials/catalogueB"},
                                                   {"CharacterAttributes", rows}}})}};
        Write("Resources/GameMeta.json", catalogue.dump());
    }

private:
    // The stream is a temporary, so the file is flushed and closed before the next statement. It
    // creates no folders; the constructor must have made them.
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root_ / relative) << text; }
    std::filesystem::path root_;
};

std::string MaterialOf(const GameObject& unit, const std::string& part) {
    const Transform* found = unit.transform().Find(part);
    if (!found) return "<missing part>";
    const auto* renderer = found->gameObject().GetComponent<Renderer>();
    return renderer && renderer->material() ? renderer->material()->name : "<none>";
}

using UnitSetup = UnitField;

}  // namespace

// One unit kind with its template MoveSpeed and the two speeds that set-up must derive from it.
struct SpeedCase {
    NPCTypes kind;
    float moveSpeed;
    float speed;
    float strafespeed;
};

class UnitSetupSpeeds : public UnitField, public ::testing::WithParamInterface<SpeedCase> {};

// A melee unit with MoveSpeed 10 chases at 10 + 3 = 13 but strafes at 10 / 2 = 5. Half of the
// chase speed would be 6.5, so the case also proves that strafing is derived from MoveSpeed.
TEST_P(UnitSetupSpeeds, ChaseSpeedAddsThreeForMeleeOnlyAndStrafeIsHalf) {
    const SpeedCase c = GetParam();
    Json unit = UnitTemplate("Unit", NPCTeams::TeamA, c.kind);
    // Has to be changed in the template, before placing, because the derived speeds are computed
    // during set-up.
    ComponentOf(unit, "NPCMovement")["MoveSpeed"] = c.moveSpeed;
    NPCBehaviour& npc = SetUpUnit(unit);

    EXPECT_FLOAT_EQ(FieldOf<float>(npc, "speed"), c.speed);
    EXPECT_FLOAT_EQ(FieldOf<float>(npc, "strafespeed"), c.strafespeed);
}

// The three other kinds get no bonus: for them speed equals MoveSpeed, as with cavalry at 8 and 8.
INSTANTIATE_TEST_SUITE_P(Kinds, UnitSetupSpeeds,
                         ::testing::Values(SpeedCase{NPCTypes::Melee, 10, 13, 5}, SpeedCase{NPCTypes::Ranged, 10, 10, 5},
                                           SpeedCase{NPCTypes::Cavalry, 8, 8, 4}, SpeedCase{NPCTypes::Cars, 6, 6, 3}));

TEST_F(UnitSetup, RetreatDelayIsAttackDelayPlusTwo) {
    // Two different delays rule out a fixed result: 2 gives 4 and 3.5 gives 5.5.
    for (float attackDelay : {2.0f, 3.5f}) {
        Json unit = UnitTemplate();
        ComponentOf(unit, "NPCBehaviour")["AttackDelay"] = attackDelay;
        NPCBehaviour& npc = SetUpUnit(unit);
        EXPECT_FLOAT_EQ(FieldOf<float>(npc, "retreatdelay"), attackDelay + 2) << "AttackDelay " << attackDelay;
    }
}

// The unit has four level models and two shared parts. With UpgradeId 1, models "0", "2" and "3"
// must go, while "1", Body and Shield stay.
TEST_F(UnitSetup, KeepsOnlyTheModelOfItsUpgradeLevel) {
    AssetFolder assets;
    Json unit = UnitTemplate();
    Json& behaviour = ComponentOf(unit, "NPCBehaviour");
    behaviour["UpgradeId"] = 1;
    behaviour["Levels"] = Json::array();
    for (const char* level : {"0", "1", "2", "3"}) {
        unit["children"].push_back(Part(level, "MeshRenderer", "plain"));
        // References inside a template start at the root object's name, so the path is "Unit/0"
        // and not just "0".
        behaviour["Levels"].push_back({{"ref", std::string("Unit/") + level}});
    }
    unit["children"].push_back(Part("Body", "SkinnedMeshRenderer", "body_Edit"));
    unit["children"].push_back(Part("Shield", "MeshRenderer", "plain"));

    GameObject& placed = Place(unit);
    Frame();  // set-up, then the removal of the other levels' models at the frame's end
    NPCBehaviour& npc = *placed.GetComponent<NPCBehaviour>();

    // The list keeps its four slots after the removal; the entries of destroyed models merely read
    // as null, so the indices still match the levels.
    ASSERT_EQ(npc.Levels.size(), 4u);
    EXPECT_FALSE(npc.Levels[0]);
    ASSERT_TRUE(npc.Levels[1]);
    EXPECT_TRUE(npc.Levels[1]->activeSelf());
    EXPECT_FALSE(npc.Levels[2]);
    EXPECT_FALSE(npc.Levels[3]);
    // Meshes are collected from level "1" and the parts every level shares.
    EXPECT_EQ(FieldOf<Json>(npc, "mesh_renderer").size(), 2u);
    // The one skinned mesh is Body. The two rigid ones counted above are level "1" and Shield.
    EXPECT_EQ(FieldOf<Json>(npc, "skin_mesh").size(), 1u);
}

// Calls the swap step directly, without running a frame, to separate the immediate hiding from the
// later removal.
TEST_F(UnitSetup, ModelPartsAreHiddenBeforeTheyAreRemoved) {
    Json unit = UnitTemplate();
    Json& behaviour = ComponentOf(unit, "NPCBehaviour");
    behaviour["UpgradeId"] = 2;
    unit["children"] = Json::array({Part("0"), Part("2"), Part("Not a level")});
    // The positions in this list deliberately differ from the level names: level "2" sits at index
    // 1. A choice by index would keep "Not a level" instead.
    behaviour["Levels"] = Json::array({{{"ref", "Unit/0"}}, {{"ref", "Unit/2"}}, {{"ref", "Unit/Not a level"}}});
    GameObject& placed = Place(unit);
    NPCBehaviour& npc = *placed.GetComponent<NPCBehaviour>();

    npc.SwapingMeshForUpgrade();
    EXPECT_FALSE(npc.Levels[0]->activeSelf());
    EXPECT_TRUE(npc.Levels[1]->activeSelf());
    // A part whose name is no decimal number belongs to no upgrade level.
    EXPECT_FALSE(npc.Levels[2]->activeSelf());
    // No frame has run yet, so all three children are still attached even though two are hidden.
    EXPECT_EQ(placed.transform().childCount(), 3);
}

// The heading and physics layer expected for a team. The teams face opposite ways, TeamA at yaw 0
// and TeamB at 180.
struct TeamCase {
    NPCTeams team;
    float yawDegrees;
    int layer;
};

class UnitSetupTeams : public UnitField, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(UnitSetupTeams, FacesTheEnemyAndSitsOnItsTeamLayer) {
    const TeamCase c = GetParam();
    Json unit = UnitTemplate("Unit", c.team);
    // Tilted on all three axes, so the test shows that set-up replaces the whole rotation and does
    // not just turn the unit about the vertical.
    unit["rotation"] = {10, 90, 5};
    NPCBehaviour& npc = SetUpUnit(unit);

    const Vector3 euler = npc.transform().eulerAngles();
    EXPECT_NEAR(euler.y, c.yawDegrees, 1e-3f);
    EXPECT_NEAR(euler.x, 0, 1e-3f);
    EXPECT_NEAR(euler.z, 0, 1e-3f);
    EXPECT_EQ(npc.gameObject().layer, c.layer);
}

INSTANTIATE_TEST_SUITE_P(BothTeams, UnitSetupTeams,
                         ::testing::Values(TeamCase{NPCTeams::TeamA, 0, 10}, TeamCase{NPCTeams::TeamB, 180, 11}));

TEST_F(UnitSetup, JoinsItsRosterWithAUniqueIdAndLabelsItsUpgrade) {
    Json unit = UnitTemplate("Unit", NPCTeams::TeamB);
    ComponentOf(unit, "NPCBehaviour")["UpgradeId"] = 3;
    unit["components"].push_back({{"type", "HUDMarker"}});
    // Outside the sandbox a TeamB unit takes its statistics from the catalogue, and this test
    // writes none.
    GameManager::Instance().Sandbox = true;
    // Both units come from the same template, so their different IDs must stem from the placed
    // objects.
    NPCBehaviour& first = SetUpUnit(unit);
    NPCBehaviour& second = SetUpUnit(unit);

    EXPECT_EQ(manager->TeamBCount, 2);
    ASSERT_EQ(manager->TeamB_NPC.size(), 2u);
    // The roster keeps the order of joining, so the unit set up first is at index 0.
    EXPECT_EQ(manager->TeamB_NPC[0].AI.get(), &first);
    EXPECT_EQ(manager->TeamB_NPC[0].AITransform.get(), &first.transform());
    EXPECT_NE(first.ID, second.ID);
    EXPECT_EQ(first.ID, first.gameObject().GetInstanceID());

    const HUDMarker& hud = *first.GetComponent<HUDMarker>();
    // Set-up connects the marker by itself: the target is the unit's own transform and the number
    // is its UpgradeId. The common template has no HUDMarker, hence the extra component above.
    EXPECT_EQ(hud.target.get(), &first.transform());
    EXPECT_EQ(hud.upgradeNumber, 3);
}

// The target search asks each searcher for its weapon at every search and keeps the
// answer; it must be what GetComponent finds now, whatever came or went since.
TEST_F(UnitSetup, FirstWeaponIsTheWeaponTheObjectHoldsNow) {
    NPCBehaviour& unit = SetUpUnit(UnitTemplate());
    NPCWeapon* original = unit.GetComponent<NPCWeapon>();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(unit.FirstWeapon(), original);

    // Destruction takes effect at the end of a frame, so the frame must run before the unit is
    // expected to have no weapon.
    world.Destroy(*original);
    Frame();
    EXPECT_EQ(unit.FirstWeapon(), nullptr);

    NPCWeapon& added = unit.gameObject().AddComponent<NPCWeapon>();
    // The previous call answered null. That answer must not stick: a weapon added later is found
    // at once, without another frame.
    EXPECT_EQ(unit.FirstWeapon(), &added);
    unit.gameObject().AddComponent<NPCWeapon>();
    EXPECT_EQ(unit.FirstWeapon(), &added) << "the first one found stays the answer";

    // Copying the unit must not carry over the remembered weapon, or the copy would fight with the
    // original's.
    GameObject& copy = world.Instantiate(unit.gameObject(), Vector3(30, 0, 0), Quaternion::identity());
    const NPCBehaviour& copied = *copy.GetComponent<NPCBehaviour>();
    EXPECT_EQ(copied.FirstWeapon(), copy.GetComponent<NPCWeapon>());
    EXPECT_NE(copied.FirstWeapon(), &added);
}

// The rule is opposite for the two kinds of mesh: a rigid part takes the team material unless its
// own ends in "_Edit", a skinned part takes it only if its own does.
TEST_F(UnitSetup, PlacedUnitTakesTheTeamMaterialByTheEditRule) {
    AssetFolder assets;
    GameManager& game = GameManager::Instance();
    game.Sandbox = true;
    game.isPlacing = true;
    // While a unit is being placed, the team materials come from this entry. They are loaded by
    // name, so the AssetFolder has to exist already.
    game.MetaOfPlayer = std::make_shared<CharacterMeta>(
        "Knight", CharacterTypes::Melee, PurchaseTypes::None, PlayerRanks::None, AssetRef<Material>::Load("placingA"),
        AssetRef<Material>::Load("placingB"), nullptr, AssetRef<Sprite>(), AssetRef<Sprite>(), TemplateRef());

    for (NPCTeams team : {NPCTeams::TeamA, NPCTeams::TeamB}) {
        Json unit = UnitTemplate("Unit", team);
        unit["children"] = Json::array({Part("RigidEdit", "MeshRenderer", "armour_Edit"),
                                        Part("RigidPlain", "MeshRenderer", "plain"),
                                        Part("SkinEdit", "SkinnedMeshRenderer", "body_Edit"),
                                        Part("SkinPlain", "SkinnedMeshRenderer", "plain")});
        GameObject& placed = SetUpUnit(unit).gameObject();
        const std::string teamMaterial = team == NPCTeams::TeamA ? "placingA" : "placingB";
        SCOPED_TRACE(EnumName(team));
        EXPECT_EQ(MaterialOf(placed, "RigidEdit"), "armour_Edit");
        EXPECT_EQ(MaterialOf(placed, "RigidPlain"), teamMaterial);
        EXPECT_EQ(MaterialOf(placed, "SkinEdit"), teamMaterial);
        EXPECT_EQ(MaterialOf(placed, "SkinPlain"), "plain");
    }
}

TEST_F(UnitSetup, CampaignEnemyTakesItsCatalogueRowAndMaterial) {
    AssetFolder assets;
    assets.WriteCatalogue();
    // Together with TeamB and no main menu flag, this makes the unit a campaign enemy.
    GameManager::Instance().Sandbox = false;

    Json unit = UnitTemplate("Unit", NPCTeams::TeamB, NPCTypes::Melee);
    Json& behaviour = ComponentOf(unit, "NPCBehaviour");
    behaviour["CharacterId"] = 0;
    behaviour["UpgradeId"] = 1;
    // The catalogue rows have no strafe range, so the template's 77 must survive.
    behaviour["StrafeRange"] = 77;
    unit["children"] = Json::array({Part("Body", "SkinnedMeshRenderer", "body_Edit")});
    NPCBehaviour& npc = SetUpUnit(unit);

    EXPECT_FLOAT_EQ(npc.Health, 400);
    EXPECT_FLOAT_EQ(npc.Damage, 45);
    EXPECT_FLOAT_EQ(npc.GetNPCMovement()->MoveSpeed, 8);
    EXPECT_FLOAT_EQ(npc.AttackRange, 20);
    EXPECT_FLOAT_EQ(npc.AttackDelay, 2.5f);
    EXPECT_FLOAT_EQ(npc.StrafeRange, 77);
    // Speeds and the car delay are derived from the catalogue values.
    EXPECT_FLOAT_EQ(FieldOf<float>(npc, "speed"), 11);
    // The template's MoveSpeed is 10, which would give 13 and 5. The catalogue's 8 gives 8 + 3 =
    // 11 and 8 / 2 = 4, so the row must be applied before the speeds are derived.
    EXPECT_FLOAT_EQ(FieldOf<float>(npc, "strafespeed"), 4);
    EXPECT_FLOAT_EQ(FieldOf<float>(npc, "retreatdelay"), 4.5f);
    // The skinned body carries an "_Edit" material, so it is replaced, here by the catalogue's
    // TeamB material.
    EXPECT_EQ(MaterialOf(npc.gameObject(), "Body"), "catalogueB");
    // The weapon was initialised before the catalogue row arrived.
    EXPECT_FLOAT_EQ(npc.GetComponent<NPCWeapon>()->DamageAmount, 100);
}

TEST_F(UnitSetup, StatisticsComeFromTheCatalogueOnlyForCampaignEnemies) {
    AssetFolder assets;
    assets.WriteCatalogue();
    struct Case {
        bool sandbox;
        NPCTeams team;
        bool mainMenu;
        float health;
    };
    // Each of the first three cases breaks exactly one condition and keeps the template's 100; the
    // last meets all three and takes 250 from the first row.
    for (const Case& c : {Case{true, NPCTeams::TeamB, false, 100}, Case{false, NPCTeams::TeamA, false, 100},
                          Case{false, NPCTeams::TeamB, true, 100}, Case{false, NPCTeams::TeamB, false, 250}}) {
        GameManager::Instance().Sandbox = c.sandbox;
        Json unit = UnitTemplate("Unit", c.team);
        ComponentOf(unit, "NPCBehaviour")["IsForMainMenu"] = c.mainMenu;
        ComponentOf(unit, "NPCBehaviour")["Health"] = 100;
        NPCBehaviour& npc = SetUpUnit(unit);
        EXPECT_FLOAT_EQ(npc.Health, c.health) << "sandbox " << c.sandbox << ", team " << EnumName(c.team)
                                              << ", main menu " << c.mainMenu;
    }
}

TEST_F(UnitSetup, RemoveNPCTakesOnlyThatUnitOffTheField) {
    NPCBehaviour& first = SetUpUnit(UnitTemplate("First"));
    NPCBehaviour& second = SetUpUnit(UnitTemplate("Second"));
    NPCBehaviour& third = SetUpUnit(UnitTemplate("Third"));
    ASSERT_EQ(manager->TeamACount, 3);

    // The middle unit is removed, so dropping the first or last entry by mistake would be noticed.
    second.RemoveNPC();
    EXPECT_EQ(manager->TeamACount, 2);
    ASSERT_EQ(manager->TeamA_NPC.size(), 2u);
    EXPECT_EQ(manager->TeamA_NPC[0].AI.get(), &first);
    EXPECT_EQ(manager->TeamA_NPC[1].AI.get(), &third);
    ASSERT_EQ(manager->TeamA_NPCManager.size(), 2u);
    // The list of state machines runs parallel to the roster. Both must lose the same index, so
    // the third unit moves to index 1 in each.
    EXPECT_EQ(manager->TeamA_NPCManager[1].get(), third.GetStateMachine());

    // The counts and lists above must change within RemoveNPC itself; the object's absence from
    // the world is checked only after a frame.
    Frame();
    EXPECT_EQ(world.Find("Second"), nullptr);
    EXPECT_NE(world.Find("First"), nullptr);
    EXPECT_NE(world.Find("Third"), nullptr);
}

TEST_F(UnitSetup, PartMarkerRemembersItsUnit) {
    Json unit = UnitTemplate();
    unit["children"] = Json::array({{{"name", "Arm"}, {"components", Json::array({{{"type", "NPCMaterial"}}})}}});
    NPCBehaviour& npc = SetUpUnit(unit);
    const NPCMaterial& marker = *npc.transform().Find("Arm")->gameObject().GetComponent<NPCMaterial>();
    // FieldOf goes through the JSON form of a field, in which an object reference is text, so it
    // is compared with the unit's description and not with its pointer.
    EXPECT_EQ(FieldOf<std::string>(marker, "NPC_Main"), DescribeObject(&npc));
}
