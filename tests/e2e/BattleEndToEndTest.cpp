// Whole battles through the real scene, its play button and the unit
// templates, and the `skirmish battle` command as a user runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "cameras/ActionCamera.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"
#include "units/NPCStateManager.h"
#include "support/SandboxBattle.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

fs::path FreshDataFolder(const std::string& name) {
    // One folder a process: CTest runs cases side by side, and other checkouts run their suites too.
    fs::path folder = fs::path(::testing::TempDir()) / ("skirmish-e2e-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Gives the shared sandbox set-up a folder name of its own. The seed is fixed by default, so a
// battle does not change from run to run unless a test asks for another one.
struct Battle : SandboxBattle {
    explicit Battle(const std::string& a, const std::string& b, uint64_t seed = 1)
        : SandboxBattle(a, b, seed, "skirmish-e2e-battle") {}
};

TEST(EndToEnd, ThirtyBeatThreeOfTheSameArmy) {
    Battle battle("Knights:Footman*30", "Knights:Footman*3");
    ASSERT_TRUE(battle.started);
    BattleResult result = RunBattle(*battle.world, battle.plan);
    EXPECT_TRUE(result.decided);
    EXPECT_EQ(result.winner, "TeamA");
    EXPECT_EQ(result.teamB.alive, 0);
    // Thirty against three may cost the larger side at most three units. This checks that numbers
    // really count in a fight, not only that the larger side wins.
    EXPECT_GE(result.teamA.alive, 27);
    EXPECT_TRUE(result.resultsPanelShown);
}

TEST(EndToEnd, EveryGroundKindFightsAndDies) {
    struct Case {
        const char* a;
        const char* b;
        std::set<std::string> characters;
    };
    const Case cases[] = {
        // The smaller side loses every kind it fields.
        {"Barbarian:Giant*1,Raider*2,Berserker*2", "Barbarian:Giant*2,Raider*4,Berserker*4", {"Giant", "Raider", "Berserker"}},
        {"Orcs:Juggernaut*3,Wolfrider*3,Grunt*3", "Orcs:Juggernaut*1,Wolfrider*2,Grunt*2", {"Juggernaut", "Wolfrider", "Grunt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        Battle battle(c.a, c.b, 5);
        ASSERT_TRUE(battle.started);
        // Holds the names of the kinds seen attacking on either side. Names are enough because
        // both armies field the same kinds.
        std::set<std::string> attacked;
        std::map<std::string, int> registered;
        NPCManager* manager = NPCManager::Instance();
        // Counted before the first step, while every unit is still on its roster. The same count
        // after the battle then shows the losses of each kind.
        for (auto* roster : {&manager->TeamA_NPC, &manager->TeamB_NPC})
            for (const NPCs& entry : *roster) ++registered[entry.AI->gameObject().name];
        // Stops as soon as one side is empty, or after 400 simulated seconds, so a battle that
        // never ends fails the checks below instead of hanging the run.
        for (int frame = 0; frame < 60 * 400 && manager->TeamACount > 0 && manager->TeamBCount > 0; ++frame) {
            battle.world->Step(1.0f / 60);
            // The state is sampled after every step because an attack may last only a short while.
            // Entries whose unit no longer exists are skipped.
            for (auto* roster : {&manager->TeamA_NPC, &manager->TeamB_NPC})
                for (const NPCs& entry : *roster)
                    if (NPCBehaviour* unit = entry.AI.get())
                        if (unit->GetStateMachine()->State == NPCStates::Attack) attacked.insert(unit->gameObject().name);
        }
        std::map<std::string, int> alive;
        for (auto* roster : {&manager->TeamA_NPC, &manager->TeamB_NPC})
            for (const NPCs& entry : *roster) ++alive[entry.AI->gameObject().name];
        // A kind with no survivors is missing from alive, and the map then gives 0, which counts
        // as losses. A kind that was never fielded compares 0 with 0 and fails, so a wrong name in
        // the case cannot pass unnoticed.
        for (const std::string& name : c.characters) {
            EXPECT_TRUE(attacked.count(name)) << name << " never attacked";
            EXPECT_LT(alive[name], registered[name]) << name << " never died";
        }
    }
}

// Full armies whose last survivors used to be aircraft, ships or ranged units
// that could not reach each other: planes climbing out of reach, a plane stuck
// over its own pad, archers unable to aim up at a dragon overhead, a pushed
// unit sliding away for good.
TEST(EndToEnd, FullArmiesWithAircraftFightToADecision) {
    struct Case {
        const char* a;
        const char* b;
        uint64_t seed;
    };
    // An army name without a character list leaves the choice of units to the plan. Each pairing
    // keeps its own seed, because the situations named here arise only in particular battles.
    const Case cases[] = {
        {"Orcs", "Knights", 5},
        {"Skeletons", "Knights", 7},
        {"Barbarian", "Orcs", 6},  // a javelineer pushed into a glide that never ended
        {"Knights", "HighElves", 5},
        {"Barbarian", "Skeletons", 6},  // an archer beneath the last dragons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + ", seed " + std::to_string(c.seed));
        Battle battle(c.a, c.b, c.seed);
        ASSERT_TRUE(battle.started);
        BattleResult result = RunBattle(*battle.world, battle.plan);
        EXPECT_TRUE(result.decided);
        EXPECT_NE(result.winner, "none");
        EXPECT_LT(result.durationSeconds, 600);
        // The battle must end because one side was wiped out; being reported as decided is not
        // enough.
        EXPECT_TRUE(result.teamA.alive == 0 || result.teamB.alive == 0);
    }
}

// The carrier's cannon stands high on its deck. A ballistic shot from there
// (re-aimed at 45 degrees every frame) climbs until it is as high above its
// target as it is far from it and then only creeps on, so the cannon never hit
// a ship or a ground unit that stood off at range, and the last ships of two
// armies could fight on undecided for ever.
TEST(EndToEnd, TheAirshipsCannonHitsUnitsStandingOffAtRange) {
    for (const char* enemy : {"Orcs:Javelineer*3", "Knights:Trebuchet*2"}) {
        SCOPED_TRACE(enemy);
        Battle battle("Knights:Airship*1", enemy);
        ASSERT_TRUE(battle.started);
        const BattleResult result = RunBattle(*battle.world, battle.plan);
        EXPECT_TRUE(result.decided);
        double cannon = 0;
        for (const CharacterStatistics& row : result.statistics.characters)
            if (row.team == NPCTeams::TeamA && row.name == "Airship") cannon += row.damageDealt;
        EXPECT_GT(cannon, 0) << "only the planes did damage";
    }
}

// Which of two equal armies is created first still gives it an edge or a
// handicap, so the armies go down character by character and the team that
// places first takes turns: A's first character, then B's, B's second, A's...
TEST(EndToEnd, TheArmiesGoDownCharacterByCharacterTakingTurns) {
    Battle battle("Orcs*12", "Orcs*12");
    ASSERT_TRUE(battle.started);
    std::vector<NPCBehaviour*> units = battle.Units(NPCTeams::TeamA);
    for (NPCBehaviour* unit : battle.Units(NPCTeams::TeamB)) units.push_back(unit);
    std::sort(units.begin(), units.end(), [](NPCBehaviour* a, NPCBehaviour* b) { return a->ID < b->ID; });
    std::vector<std::pair<NPCTeams, int32_t>> runs;  // (team, character) of each run of units created in a row
    for (NPCBehaviour* unit : units)
        if (runs.empty() || runs.back() != std::make_pair(unit->Team, unit->CharacterId))
            runs.emplace_back(unit->Team, unit->CharacterId);
    ASSERT_GE(runs.size(), 4u);
    ASSERT_EQ(runs.size() % 2, 0u);
    for (size_t round = 0; round < runs.size() / 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto& first = runs[2 * round];
        const auto& second = runs[2 * round + 1];
        EXPECT_EQ(first.first, round % 2 == 0 ? NPCTeams::TeamA : NPCTeams::TeamB);
        EXPECT_NE(second.first, first.first);
        EXPECT_EQ(second.second, first.second) << "the same character on both sides";
    }
}

TEST(EndToEnd, DecisiveDeathIsShownSlowlyThenTheResultsPanel) {
    Battle battle("Knights:Footman*2", "Knights:Footman*1", 3);
    ASSERT_TRUE(battle.started);
    World& world = *battle.world;
    NPCManager& manager = *NPCManager::Instance();
    const float frame = 1.0f / 60;
    // Runs up to two simulated minutes and leaves the loop right after the step in which the last
    // team B unit is gone, so the clocks read next mark that moment to within one frame.
    for (int i = 0; i < 60 * 120 && manager.TeamBCount > 0; ++i) world.Step(frame);
    ASSERT_EQ(manager.TeamBCount, 0);

    // Two clocks are kept because slow motion affects only the scaled one. The delays are measured
    // in scaled time, while the waiting time a player feels is the unscaled one.
    const double decidedAt = world.time.time;
    const double decidedAtReal = world.time.unscaledTime;
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.2f);
    ASSERT_TRUE(manager.camm->activeSelf());
    ActionCamera* action = manager.camm->GetComponentInChildren<ActionCamera>();
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->Target.get(), nullptr);
    EXPECT_EQ(action->Target->gameObject().layer, 11);  // the team B unit whose death decided it
    // The main camera cannot be found while the action camera is showing. It has to be back once
    // the results panel is up, which the last check covers.
    EXPECT_FALSE(world.FindWithTag("MainCamera"));

    bool sawNormalSpeed = false;
    // The limit is on unscaled time, so a panel that never appears ends the loop after ten seconds
    // and fails the check that follows.
    while (!manager.BattleCompleted->activeSelf() && world.time.unscaledTime - decidedAtReal < 10) {
        world.Step(frame);
        // At one fifth speed a step advances the scaled clock by only 0.2 / 60, about 0.0033 s.
        // The 0.01 margin therefore leaves out the last three or so steps before the switch, where
        // the exact frame may vary.
        if (world.time.time - decidedAt < 0.8 - 0.01) {
            EXPECT_FLOAT_EQ(world.time.timeScale, 0.2f);
        }
        if (world.time.timeScale == 1.0f) sawNormalSpeed = true;
        // While the panel is hidden, less than one scaled second may have passed since the
        // decision, so a late panel fails here and not only at the end.
        if (!manager.BattleCompleted->activeSelf()) {
            EXPECT_LT(world.time.time - decidedAt, 1.0 + 1e-3);
        }
    }
    ASSERT_TRUE(manager.BattleCompleted->activeSelf());
    EXPECT_TRUE(sawNormalSpeed);
    EXPECT_NEAR(world.time.time - decidedAt, 1.0, frame + 1e-3);
    // 0.8 s at one fifth speed, then 0.2 s at full speed.
    EXPECT_NEAR(world.time.unscaledTime - decidedAtReal, 4.2, 2 * frame);
    EXPECT_FALSE(manager.BattleLoose->activeSelf());
    EXPECT_TRUE(world.FindWithTag("MainCamera"));
}

// ---- the command -----------------------------------------------------------------

struct CommandRun {
    // Stays at -1 when the command did not exit normally, for example when a signal ended it, so
    // it cannot be mistaken for a real exit code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the real program through the shell and collects its exit code and both output streams. The
// two output files lie beside the data folder, not in it, so a test can still check that the
// command left the folder empty.
CommandRun RunSkirmish(const std::string& arguments, const fs::path& dataFolder) {
    const fs::path out = dataFolder.parent_path() / (dataFolder.filename().string() + ".out");
    const fs::path err = dataFolder.parent_path() / (dataFolder.filename().string() + ".err");
    // The variable is set for this one command only, so the test process keeps its own data
    // folder. The paths are quoted because they may contain spaces, while the arguments are left
    // for the shell to split into words.
    const std::string command = "SKIRMISH_DATA_DIR='" + dataFolder.string() + "' '" + SKIRMISH_BINARY + "' " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    // std::system waits for the command to end, so both files are complete when they are read
    // below.
    const int status = std::system(command.c_str());
    CommandRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

TEST(BattleCommand, SameSeedSameJsonByteForByte) {
    // Each run gets its own data folder, so nothing saved by the first can affect the second and
    // only the seed and the arguments are shared.
    const std::string arguments = "--log-level off battle --seed 11 --a Knights:Footman*4,Paladin*2 --b Orcs*5 --json";
    CommandRun first = RunSkirmish(arguments, FreshDataFolder("json-1"));
    CommandRun second = RunSkirmish(arguments, FreshDataFolder("json-2"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(first.out, second.out);

    const Json result = Json::parse(first.out);
    EXPECT_EQ(result["seed"], 11);
    EXPECT_EQ(result["fps"], 60);
    // The winner is not predicted; the test only requires one of the three known values.
    EXPECT_TRUE(result["winner"] == "TeamA" || result["winner"] == "TeamB" || result["winner"] == "none");
    EXPECT_GT(result["frames"].get<int>(), 0);
    EXPECT_EQ(result["teams"]["TeamA"]["army"], "Knights");
    // Four Footman and two Paladin units make 6.
    EXPECT_EQ(result["teams"]["TeamA"]["start"], 6);
    EXPECT_EQ(result["teams"]["TeamB"]["army"], "Orcs");
    EXPECT_EQ(result["teams"]["TeamB"]["start"], 5);
    // The starting numbers per character must add up to the team's total, so no unit is missing
    // from the list or counted twice.
    int teamAStart = 0;
    for (const Json& character : result["characters"]) {
        if (character["team"] == "TeamA") teamAStart += character["start"].get<int>();
        EXPECT_LE(character["alive"].get<int>(), character["start"].get<int>());
    }
    EXPECT_EQ(teamAStart, 6);
    // Characters are listed in the order of the --a argument, with Footman before Paladin.
    EXPECT_EQ(result["characters"][0]["name"], "Footman");
    EXPECT_EQ(result["characters"][0]["kind"], "Melee");
    EXPECT_EQ(result["characters"][1]["kind"], "Cavalry");
}

// The physics step shares its work among the worker threads; which thread does
// which piece varies, the battle must not: a crowd pressing on the large field
// and a mixed battle with ranged, air and naval units, each on one, three and
// four threads.
TEST(BattleCommand, AnyNumberOfThreadsFightsTheSameBattle) {
    const char* battles[] = {
        "--seed 5 battle --field large --a Knights:Footman*200 --b Orcs:Grunt*200 --max-time 25 --json",
        "--seed 6 battle --a HighElves*60 --b Skeletons*60 --max-time 60 --json",
    };
    for (const char* battle : battles) {
        const std::string arguments = std::string("--log-level off ") + battle;
        CommandRun one = RunSkirmish("--threads 1 " + arguments, FreshDataFolder("threads-1"));
        ASSERT_EQ(one.exitCode, 0) << one.err;
        for (int threads : {3, 4}) {
            CommandRun many = RunSkirmish("--threads " + std::to_string(threads) + " " + arguments,
                                          FreshDataFolder("threads-" + std::to_string(threads)));
            ASSERT_EQ(many.exitCode, 0) << many.err;
            EXPECT_EQ(one.out, many.out) << battle << " on " << threads << " threads";
        }
    }
}

TEST(BattleCommand, TheLargeFieldHoldsArmiesTheStandardOneRefuses) {
    const fs::path data = FreshDataFolder("large");
    const std::string armies = "--a Knights:Footman*150 --b Orcs:Grunt*150 --max-time 1 --json";
    EXPECT_EQ(RunSkirmish("battle --seed 3 " + armies, data).exitCode, 2) << "the standard field takes 120 a team";
    CommandRun run = RunSkirmish("battle --seed 3 --field large " + armies, data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["teams"]["TeamA"]["start"], 150);
    EXPECT_EQ(result["teams"]["TeamB"]["start"], 150);
}

TEST(BattleCommand, BadInputExitsTwoAndChangesNothing) {
    const char* cases[] = {
        "--a Elves",                       // no such army
        "--b Orcs:Footman*3",              // a character of another army
        "--units 0",                       // fewer than one unit
        "--a Knights*0",                   // a count below one
        "--a Knights:Footman*x",           // a count that is not a number
        "--a Knights*500",                 // more units than free cells
        "--fps 0",                         // no frame rate
        "--fps nan",                       // no number at all
        "--a Knights*999999999",           // a count no battlefield holds: refused before it is built
        "--units 999999999",
        "--a Knights:Footman*60000,Paladin*60000",  // counts that only together are too many
        "--field huge",                    // no such battlefield
        "--field ../GamePlay",             // a battlefield is a name, never a path
        "--field large --a Knights*3000",  // more units than the large field's cells
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const fs::path data = FreshDataFolder("bad");
        CommandRun run = RunSkirmish(std::string("battle --seed 1 ") + arguments, data);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(fs::is_empty(data)) << "something was written";
        // Without a seed the refusal is still the one line it prints.
        CommandRun unseeded = RunSkirmish(std::string("battle ") + arguments, data);
        EXPECT_EQ(unseeded.exitCode, 2);
        EXPECT_EQ(unseeded.err.find("seed "), std::string::npos) << unseeded.err;
    }
}

}  // namespace
}  // namespace skirmish
