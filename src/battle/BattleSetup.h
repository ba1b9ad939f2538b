#pragma once
// Headless sandbox battles: from command-line options to a World with both
// armies placed on their grids by touch, as a player places them, then the
// real play button, then frames until the battle is decided. Shared by
// `skirmish battle`, the viewer's `snapshot --battle` and `battle --watch`,
// the end-to-end tests and the benchmarks.
//
//   BattleOptions options;                       // or ParseBattleOptions("--a Knights*30 --b Orcs*3", ...)
//   std::string error;
//   auto plan = PlanBattle(options, error);      // bad input: nullopt and one message
//   auto world = SetUpBattle(*plan, error);      // the scene with every unit placed
//   PressPlay(*world, plan->fps);                // the play button's own click action
//   BattleResult result = RunBattle(*world, *plan);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleStatistics.h"
#include "platform/Reflection.h"
#include "units/NPCEnums.h"

namespace CLI {
class App;
}

namespace skirmish {

class World;

struct BattleOptions {
    std::string teamA = "Knights";  // ARMY, ARMY*N or ARMY:NAME*N[,NAME*N...]
    std::string teamB = "Orcs";
    int32_t units = 20;  // N where a team names no count
    uint64_t seed = 0;
    bool seedGiven = false;
    float fps = 60;                   // fixed frame rate of the run
    float maxTimeSeconds = 600;       // game seconds before a running battle counts as undecided
    std::string field = "standard";   // the battlefield: "standard" or "large" (BattlefieldScene)
    bool dragPlacement = false;       // --drag: one held drag per character instead of a tap per unit (the large field always)
    std::string look;                 // battlefield look by name; empty keeps the scene's
    std::string setupFile;            // a set-up file to replay in place of --a, --b, --units and --fps
};

// The battle scene of a battlefield named by `--field`: "standard" is GamePlay,
// "large" GamePlayLarge (grids for 2,816 units a team); "" for any other name.
std::string BattlefieldScene(const std::string& field);

// Adds --a, --b, --units, --fps, --max-time, --field, --look, --setup, --drag (and --seed when asked) to a command.
void AddBattleOptions(CLI::App& command, BattleOptions& options, bool withSeed);
// Reads options from one string ("--a Knights*30 --b Orcs*3 --seed 7"); false with a message on bad input.
bool ParseBattleOptions(const std::string& commandLine, BattleOptions& options, std::string& error);

// One team's army and the character of every unit in placing order.
struct TeamPlan {
    NPCTeams team = NPCTeams::TeamA;
    ArmyType army = ArmyType::Knights;
    std::vector<int32_t> characterIds;
    std::vector<int32_t> cells;  // the grid cell of each unit, from a set-up file; empty: chosen at set-up
};

struct BattlePlan {
    TeamPlan teamA;
    TeamPlan teamB;
    // Place each character's units with one finger held over their cells
    // (a frame a unit) instead of one tap each (two frames a unit).
    bool dragPlacement = false;
    uint64_t seed = 0;
    float fps = 60;
    float maxTimeSeconds = 600;
    std::string field = "standard";  // a name BattlefieldScene knows
    std::string look;
    // Character id -> upgrade level, from a set-up file: placement reads them
    // from the save, which holds them while the units are placed. Empty: the save's own.
    std::map<int32_t, int32_t> upgradeLevels;
    std::string setupFile;  // the set-up file the plan was read from, if any
};

// Checks the options against the catalogue; nothing on bad input (unknown
// army or character, a count below 1, a character without a unit template),
// with `error` saying what and where. Touches nothing on disk.
std::optional<BattlePlan> PlanBattle(const BattleOptions& options, std::string& error);

// The input script that sets `plan` up by touch in the battle scene loaded in
// `world`: a wait (game time) until the placement camera has settled, the
// army of each team on the army rows, then per team with units its tab, per
// character (in order of first appearance) a press and release of its button
// and one tap per unit on its cell (the team plan's cells, else free cells
// chosen with the seeded generator, front rows first, a few left empty), every
// tap two frames (or, with plan.dragPlacement, one held drag over the cells, a
// frame a unit); when both teams are placed, a wait of 1.6 s in which every
// unit's target refresh sees the whole enemy army; with `pressPlay` it ends
// by tapping PLAY once PLAY can be pressed. A team with no
// units gets no touches (a campaign places team A only). Uses the random
// generator, so the same seed gives the same script.
Json SetupScript(World& world, const BattlePlan& plan, bool pressPlay);

// SetupScript with PLAY for `plan`, made in a scratch world of the battle
// scene: what `skirmish battle` would touch, for `skirmish script` to replay
// (started with the same --seed). Nothing when the scene cannot be loaded.
std::optional<Json> PlanSetupScript(const BattlePlan& plan, std::string& error);

// Runs an input script in `world` at `fps` frames per second of game time
// until it ends, and the frame in which its last finger lifts (so a last tap
// has clicked and the last unit placed has set itself up); false with
// `error` when a step failed or the script did not finish.
bool RunInputScript(World& world, const Json& script, float fps, std::string& error);

// Seeds the random generator, loads the battle scene in sandbox mode, runs the
// game's start-up (save data, upgrade list) and sets both armies up the way a
// player does, through SetupScript and the scripted input. Null with `error`
// set when the scene cannot be loaded, the units do not fit (checked before
// anything is written; `badInput` then says that it was the request, not the
// game's data, that failed) or the touches did not place every unit.
std::unique_ptr<World> SetUpBattle(const BattlePlan& plan, std::string& error, bool* badInput = nullptr);

// Taps the play button once it has become usable (its routine looks every
// 0.5 s); false when it stays unusable.
bool PressPlay(World& world, float fps);

// PlanBattle, SetUpBattle and PressPlay in one go, for tests, benchmarks and
// pictures: the started battle, or null with `error` saying which step failed.
std::unique_ptr<World> StartSandboxBattle(const BattleOptions& options, BattlePlan& plan, std::string& error);

struct TeamTally {
    ArmyType army = ArmyType::Knights;
    int32_t start = 0;
    int32_t alive = 0;
};

struct BattleResult {
    std::string winner = "none";  // "TeamA", "TeamB" or "none"
    double durationSeconds = 0;   // game time from the play button to the decisive death (or the time limit)
    int64_t frames = 0;           // frames run after the play button
    double simulatedSeconds = 0;  // game time those frames covered (the results panel's wait included)
    bool decided = false;
    bool resultsPanelShown = false;
    TeamTally teamA;
    TeamTally teamB;
    // Per character and per team: placed, alive, kills, damage dealt and taken; the deciding unit.
    BattleStatisticsSummary statistics;
};

struct BattleProgress {
    int32_t gameSecond = 0;
    int32_t teamAAlive = 0;
    int32_t teamBAlive = 0;
};

// Runs frames of 1/fps until the results panel is shown one second of game
// time after the decisive death, or until the time limit. `onGameSecond` is
// called once per whole game second.
BattleResult RunBattle(World& world, const BattlePlan& plan,
                       const std::function<void(const BattleProgress&)>& onGameSecond = {});

// Both teams as the battle starts (alive = start), with the battle statistics
// the play button mustered (a carrier's planes under a row of their own).
BattleResult MusterBattle(World& world, const BattlePlan& plan);
// Fills in who is still alive now (for a battle stopped early, e.g. by the viewer).
void CountSurvivors(World& world, BattleResult& result);

}  // namespace skirmish
