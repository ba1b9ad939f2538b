// Cost of one battle frame with N against N melee units that chase, strafe
// and strike each other (nobody dies, so every frame is a fighting frame):
// state-machine ticks, target refreshes, movers, physics and melee triggers.

#include <benchmark/benchmark.h>

#include <string>

#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "units/DestroyObject.h"
#include "units/NPCStateManager.h"

using namespace skirmish;

namespace {

// Health of 1e9 against Damage of 1 is what keeps everyone alive: a thousand hits take only a
// millionth of it. The Sword's trigger starts disabled, so it strikes nothing until something
// enables it.
Json MeleeUnit(const std::string& name, NPCTeams team, Vector3 position) {
    return Json{
        {"name", name},
        {"position", {position.x, position.y, position.z}},
        {"components",
         Json::array({
             {{"type", "NPCBehaviour"}, {"Team", EnumName(team)}, {"Health", 1e9}, {"Damage", 1}, {"AttackRange", 4},
              {"StrafeRange", 25}, {"SearchDelay", 1.0}},
             {{"type", "NPCStateManager"}, {"UpdateDelay", 0.1}},
             {{"type", "NPCMovement"}, {"MoveSpeed", 4}},
             {{"type", "NPCAnimator"}},
             {{"type", "NPCWeapon"}, {"Weapon", "MELEE"}},
             {{"type", "NPCEvents"}},
             {{"type", "NPCBehaviourType"}, {"Type", "Melee"}},
             {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
             {{"type", "CapsuleCollider"}},
             {{"type", "BoxCollider"}},
         })},
        {"children",
         Json::array({{{"name", "Sword"},
                       {"position", {0, 1, 1}},
                       {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"enabled", false}},
                                                    {{"type", "NPCMeleeWeaponAttack"}}})}}})},
    };
}

}  // namespace

static void MeleeBattleFrame(benchmark::State& state) {
    // The reset comes before the log level and the Sandbox flag, so that both are set on the fresh
    // context.
    ProcessContext::Reset();
    Log::SetLevel(LogLevel::Off);
    GameManager::Instance().Sandbox = true;
    World world;
    // The manager and its marker are in place before any unit is added, so units find them when
    // they start.
    NPCManager& manager = world.CreateGameObject("NPCManager").AddComponent<NPCManager>();
    GameObject& marker = world.CreateGameObject("offsetPoint");
    marker.AddComponent<DestroyObject>();
    manager.offsetPoint = &marker;

    const auto perTeam = static_cast<int>(state.range(0));
    Json units = Json::array();
    for (int i = 0; i < perTeam; ++i) {
        // Eight files stand 3 apart. Unit 10 has x = 6 and row = 3, so A10 stands at z = -13 and
        // B10 at z = 13. The front ranks are 20 apart, beyond AttackRange 4 but within StrafeRange
        // 25.
        const float x = static_cast<float>(i % 8) * 3.0f;
        const float row = static_cast<float>(i / 8) * 3.0f;
        units.push_back(MeleeUnit("A" + std::to_string(i), NPCTeams::TeamA, {x, 0, -10 - row}));
        units.push_back(MeleeUnit("B" + std::to_string(i), NPCTeams::TeamB, {x, 0, 10 + row}));
    }
    SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(units, "bench units"));
    // The rosters looped over next are not filled here, so the units need this step to start up
    // and join them.
    world.Step(1.0f / 60.0f);
    for (auto& machine : manager.TeamA_NPCManager) machine->StartBattle();
    for (auto& machine : manager.TeamB_NPCManager) machine->StartBattle();
    // At MoveSpeed 4 a unit can cover 20 m in this time, the whole gap between the front ranks.
    world.RunFor(5.0f);  // past the approach: the armies are in contact

    for (auto _ : state) world.Step(1.0f / 60.0f);
    // One item is one unit for one frame, so 16 per team count as 32 items.
    state.SetItemsProcessed(state.iterations() * perTeam * 2);
    // Counted once, from the states after the last frame. A figure far below twice the team size
    // means the timed frames were not really fighting frames.
    int fighting = 0;
    for (auto* roster : {&manager.TeamA_NPCManager, &manager.TeamB_NPCManager})
        for (auto& machine : *roster)
            if (machine && machine->State != NPCStates::Idle && machine->State != NPCStates::Search) ++fighting;
    state.counters["fighting"] = fighting;
}
BENCHMARK(MeleeBattleFrame)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
