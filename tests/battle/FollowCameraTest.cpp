// The battle camera's framing: the start pose fits both armies on a wide and
// on an upright screen, the follow mode keeps the living units in view as
// they move (never below its height), and following changes nothing of the
// battle itself.

#include <gtest/gtest.h>

#include <filesystem>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "cameras/FollowCamera.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

// Sets up seeded sandbox battles for a given screen size, plays them for some seconds and checks
// where the living units land in the picture. BattleOnScreen builds the world and returns null
// after a recorded failure, so its callers check the pointer before pressing play. UnitsOnScreen
// projects the units through the rendering camera for the framing checks. The follow tests switch
// FollowCamera on only once the battle is running, and the last one compares two runs of one seed
// that differ in that switch.
struct ScreenCase {
    const char* name;
    int width, height;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// A sandbox battle set up for a screen of the given size, not yet started.
std::unique_ptr<World> BattleOnScreen(int width, int height, const std::string& folderName, uint64_t seed = 4,
                                      const std::string& teams = "--a Knights*40 --b Orcs*40") {
    std::filesystem::path data = std::filesystem::path(::testing::TempDir()) / folderName;
    // Each caller names its own folder, and clearing it keeps the save of an earlier run from
    // shaping this battle.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Storage::SetPersistentDataPath(data);
    BattleOptions options;
    std::string error;
    EXPECT_TRUE(ParseBattleOptions(teams, options, error)) << error;
    options.seed = seed;
    std::optional<BattlePlan> plan = PlanBattle(options, error);
    EXPECT_TRUE(plan) << error;
    // EXPECT records a failure but carries on, so this return is what keeps the empty plan from
    // being dereferenced below.
    if (!plan) return nullptr;
    std::unique_ptr<World> world = SetUpBattle(*plan, error);
    EXPECT_NE(world, nullptr) << error;
    if (!world) return nullptr;
    // The size goes in before the caller presses play, so the camera's fly-in already runs with
    // the screen under test.
    Screen::Of(*world).width = width;
    Screen::Of(*world).height = height;
    return world;
}

// Screen points of the living units (pixels, origin bottom-left) through the camera drawn.
std::vector<Vector3> UnitsOnScreen(World& world) {
    std::vector<Vector3> points;
    Camera* camera = Camera::Rendering(world);
    EXPECT_NE(camera, nullptr);
    if (!camera) return points;
    for (const Vector3& position : FollowCamera::LivingUnitPositions())
        points.push_back(camera->WorldToScreenPoint(position));
    return points;
}

class StartPose : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(StartPose, FramesBothArmiesAndFillsTheMiddleOfTheScreen) {
    const ScreenCase& screen = GetParam();
    std::unique_ptr<World> world = BattleOnScreen(screen.width, screen.height, std::string("framing-") + screen.name);
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(PressPlay(*world, 60));
    world->RunFor(3);  // the fly-in to the start pose takes 2.5 s
    std::vector<Vector3> points = UnitsOnScreen(*world);
    // The teams ask for 80 units; requiring more than 60 keeps the shares below from being
    // measured on a handful.
    ASSERT_GT(points.size(), 60u);
    int inside = 0, middleThird = 0;
    for (const Vector3& p : points) {
        // A point behind the camera can still have x and y within the screen, so z must be
        // positive too. With 80 points the check below wants 72 inside.
        if (p.z > 0 && p.x >= 0 && p.x < screen.width && p.y >= 0 && p.y < screen.height) ++inside;
        if (p.y > screen.height / 3.0f && p.y < screen.height * 2 / 3.0f) ++middleThird;
    }
    // Fliers bank in and out at the sides in three seconds; nearly all stay in view.
    EXPECT_GE(inside, static_cast<int>(points.size()) * 9 / 10);
    // On a screen 720 high the middle third runs from y 240 to 480, and 80 points need at least 26
    // there. Only the height counts, not x.
    EXPECT_GE(middleThird, static_cast<int>(points.size()) / 3) << "the armies sit in a band at the top or bottom";
}

INSTANTIATE_TEST_SUITE_P(Screens, StartPose,
                         ::testing::Values(ScreenCase{"Wide", 1280, 720}, ScreenCase{"Upright", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowMode, KeepsTheSurvivorsInViewWhereverTheyGoAndStaysAboveTheGround) {
    std::unique_ptr<World> world = BattleOnScreen(1280, 720, "follow-survivors", 4, "--a Knights:Footman*12 --b Orcs:Grunt*12");
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(PressPlay(*world, 60));
    world->RunFor(3);
    auto* follow = world->FindObjectOfType<FollowCamera>();
    ASSERT_NE(follow, nullptr);
    EXPECT_FALSE(follow->Following) << "the free camera is the default";
    follow->ToggleFollow();
    ASSERT_TRUE(follow->Following);
    // The battle drifts to a far corner of the field.
    for (const auto* roster : {&NPCManager::Instance()->TeamA_NPC, &NPCManager::Instance()->TeamB_NPC})
        for (const NPCs& unit : *roster)
            if (unit.AITransform) unit.AITransform->SetPosition(unit.AITransform->position() + Vector3{70, 0, 90});
    // Every unit was moved by the same offset, so the armies keep their formation and only the
    // camera has to catch up. After these four seconds all living units must be in view, a
    // stricter demand than the nine tenths of the start pose.
    world->RunFor(4);
    std::vector<Vector3> points = UnitsOnScreen(*world);
    ASSERT_FALSE(points.empty());
    for (const Vector3& p : points) {
        EXPECT_GT(p.z, 0);
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 1280);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 720);
    }
    // The small tolerance allows for float rounding when the camera sits right at its minimum
    // height.
    EXPECT_GE(follow->transform().position().y, follow->MinHeight - 1e-3f);
    follow->ToggleFollow();
    EXPECT_FALSE(follow->Following);
}

TEST(FollowMode, TheBattleInterfacesFollowButtonTurnsItOnAndOff) {
    std::unique_ptr<World> world = BattleOnScreen(720, 1280, "follow-button", 4, "--a Knights:Footman*6 --b Orcs:Grunt*6");
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(PressPlay(*world, 60));
    world->RunFor(3);
    auto* follow = world->FindObjectOfType<FollowCamera>();
    ASSERT_NE(follow, nullptr);
    const Json tap = Json::parse(R"([{"tapUI": "Canvas/BattlePanel/FollowButton"}])");
    std::string error;
    // The same tap is played twice: the first must switch following on from its default of off,
    // the second off again.
    for (bool expected : {true, false}) {
        ASSERT_TRUE(RunInputScript(*world, tap, 60, error)) << error;
        EXPECT_EQ(follow->Following, expected);
    }
}

TEST(FollowMode, ChangesNothingOfTheBattle) {
    auto run = [](bool following) {
        std::unique_ptr<World> world = BattleOnScreen(720, 1280, following ? "follow-on" : "follow-off", 9,
                                                      "--a Knights:Footman*10,Longbowman*6 --b Orcs:Grunt*14");
        // The && stops at a null world, so PressPlay never dereferences one; the return below then
        // leaves with an empty state.
        EXPECT_TRUE(world && PressPlay(*world, 60));
        if (!world) return std::vector<float>{};
        if (following) world->FindObjectOfType<FollowCamera>()->ToggleFollow();
        world->RunFor(20);
        // Two counts come first, then health and x, y, z for each unit found: 30 units would give
        // 2 + 30 * 4 = 122 values.
        std::vector<float> state{static_cast<float>(NPCManager::Instance()->TeamACount),
                                 static_cast<float>(NPCManager::Instance()->TeamBCount)};
        for (NPCBehaviour* unit : world->FindObjectsOfType<NPCBehaviour>()) {
            state.push_back(unit->Health);
            Vector3 p = unit->transform().position();
            state.insert(state.end(), {p.x, p.y, p.z});
        }
        return state;
    };
    std::vector<float> without = run(false), with = run(true);
    // Two units would give exactly 10 values, so this asks for at least three and keeps two empty
    // states from passing as equal.
    ASSERT_GT(without.size(), 10u);
    // Floats are compared exactly on purpose: with one seed, the slightest influence of the camera
    // on a unit's health or place must show.
    EXPECT_EQ(without, with);
}

}  // namespace
}  // namespace skirmish
