// A battle nobody draws (the headless `battle` and `campaign`) is the battle a
// window or a picture shows, frame for frame: the animators skip posing parts
// that only carry meshes and the markers work out their points only when asked
// for, and that must change nothing game code sees nor where a marker shows. The
// armies are ones whose units throw a posed part off at death (a Paladin's or
// a Raider's rider, a Trebuchet's arm).

#include <gtest/gtest.h>

#include <filesystem>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/hud/HUDMarker.h"
#include "units/NPCBehaviour.h"

namespace skirmish {
namespace {

struct MixCase {
    const char* name;
    const char* teams;
    uint64_t seed;
};
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

// What game code decides by: the rosters, and every unit's health and place
// (the dead among them, sinking, and the parts they threw off).
std::vector<float> BattleState(World& world) {
    std::vector<float> state{static_cast<float>(NPCManager::Instance()->TeamACount),
                             static_cast<float>(NPCManager::Instance()->TeamBCount)};
    for (NPCBehaviour* unit : world.FindObjectsOfType<NPCBehaviour>()) {
        state.push_back(unit->Health);
        Vector3 p = unit->transform().position();
        state.insert(state.end(), {p.x, p.y, p.z});
    }
    return state;
}

// Where the viewer would draw every unit's marker.
std::vector<Vector3> MarkerPoints(World& world) {
    std::vector<Vector3> points;
    for (HUDMarker* marker : world.FindObjectsOfType<HUDMarker>()) points.push_back(marker->worldPosition());
    return points;
}

struct BattleRun {
    std::vector<float> midway;
    std::vector<Vector3> markersMidway;
    BattleResult result;
};

BattleRun RunMix(const MixCase& mix, bool drawn) {
    std::filesystem::path data =
        std::filesystem::path(::testing::TempDir()) / (std::string("drawn-or-not-") + mix.name + (drawn ? "-drawn" : ""));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Storage::SetPersistentDataPath(data);
    BattleRun run;
    BattleOptions options;
    std::string error;
    EXPECT_TRUE(ParseBattleOptions(mix.teams, options, error)) << error;
    options.seed = mix.seed;
    options.maxTimeSeconds = 120;
    std::optional<BattlePlan> plan = PlanBattle(options, error);
    EXPECT_TRUE(plan) << error;
    if (!plan) return run;
    std::unique_ptr<World> world = SetUpBattle(*plan, error);
    EXPECT_NE(world, nullptr) << error;
    if (!world) return run;
    // As the window and the snapshot do once they take the world.
    if (drawn) world->Module<AnimationModule>().SetDrawn(true);
    EXPECT_TRUE(PressPlay(*world, plan->fps));
    world->RunFor(30);
    run.midway = BattleState(*world);
    run.markersMidway = MarkerPoints(*world);
    run.result = RunBattle(*world, *plan);
    return run;
}

class DrawnOrNot : public ::testing::TestWithParam<MixCase> {};

TEST_P(DrawnOrNot, FightsTheSameBattle) {
    BattleRun headless = RunMix(GetParam(), false), drawn = RunMix(GetParam(), true);
    ASSERT_GT(headless.midway.size(), 10u);
    EXPECT_EQ(headless.midway, drawn.midway);
    ASSERT_FALSE(headless.markersMidway.empty());
    EXPECT_EQ(headless.markersMidway, drawn.markersMidway) << "the markers a picture would show";
    EXPECT_EQ(headless.result.winner, drawn.result.winner);
    EXPECT_EQ(headless.result.frames, drawn.result.frames);
    EXPECT_EQ(headless.result.teamA.alive, drawn.result.teamA.alive);
    EXPECT_EQ(headless.result.teamB.alive, drawn.result.teamB.alive);
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, DrawnOrNot,
    ::testing::Values(
        MixCase{"KnightsMirror",
                "--a Knights:Footman*4,Longbowman*4,Paladin*3,Trebuchet*3 "
                "--b Knights:Footman*4,Longbowman*4,Paladin*3,Trebuchet*3",
                1},
        MixCase{"BarbarianMirror", "--a Barbarian*20 --b Barbarian*20", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skirmish
