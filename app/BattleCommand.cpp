// skirmish battle [--a ARMY...] [--b ARMY...] [--units N] [--fps F] [--max-time S] [--json] [--watch]:
// a headless sandbox battle through the real battle scene and its play button.

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>

#include "app/Command.h"
#include "battle/BattleSetup.h"
#include "battle/SetupFile.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

// Plans a battle from the command line, sets up a world for it, presses play and prints the result
// as a table or JSON. RunBattleCommand fixes the order: seed, plan, set-up, optional saving, play,
// then either the viewer or the headless run. Plan and result are the two values passed on to
// ResultJson and ResultTable, which only format them. Results go to standard output, while the
// seed, progress and errors go to standard error, so a program can read the JSON directly.
struct BattleCommandOptions {
    BattleOptions battle;
    std::string saveSetup;  // where to write the set-up once both armies stand
    bool json = false;
    bool watch = false;
    bool printScript = false;
};

// Health points to one decimal: the sums of single-precision hits carry no more.
double RoundedDamage(double damage) { return std::round(damage * 10.0) / 10.0; }

// The balance command parses this output: it needs winner, duration and the alive count under
// teams, with TeamA and TeamB as keys. Renaming one of these breaks it or changes how it counts
// draws.
OrderedJson ResultJson(const BattlePlan& plan, const BattleResult& result) {
    OrderedJson out;
    out["seed"] = plan.seed;
    out["fps"] = plan.fps;
    out["winner"] = result.winner;
    out["duration"] = result.durationSeconds;
    out["frames"] = result.frames;
    const BattleStatisticsSummary& statistics = result.statistics;
    // Joins two sources for one team: head counts from the battle result, kills and damage from
    // the statistics.
    auto team = [](const TeamTally& tally, const TeamStatistics& totals) {
        OrderedJson t;
        t["army"] = EnumName(tally.army);
        t["start"] = tally.start;
        t["alive"] = tally.alive;
        t["kills"] = totals.kills;
        t["damageDealt"] = RoundedDamage(totals.damageDealt);
        t["damageTaken"] = RoundedDamage(totals.damageTaken);
        return t;
    };
    out["teams"]["TeamA"] = team(result.teamA, statistics.teamA);
    out["teams"]["TeamB"] = team(result.teamB, statistics.teamB);
    // The key is always there, null when no deciding death is known. Assigning a member below
    // turns the null into an object.
    out["decidingUnit"] = nullptr;
    if (statistics.decided) {
        out["decidingUnit"]["team"] = EnumName(statistics.decidingTeam);
        out["decidingUnit"]["character"] = statistics.decidingUnit;
        out["decidingUnit"]["lastDeath"] = statistics.decidingVictim;
    }
    out["characters"] = OrderedJson::array();
    for (const CharacterStatistics& row : statistics.characters) {
        OrderedJson c;
        c["team"] = EnumName(row.team);
        c["name"] = row.name;
        // Written only for a character that came with another one, so readers must expect the key
        // to be missing.
        if (!row.carrier.empty()) c["cameWith"] = row.carrier;
        c["kind"] = EnumName(row.kind);
        c["start"] = row.placed;
        c["alive"] = row.alive;
        c["kills"] = row.kills;
        c["damageDealt"] = RoundedDamage(row.damageDealt);
        c["damageTaken"] = RoundedDamage(row.damageTaken);
        out["characters"].push_back(c);
    }
    return out;
}

// Three blocks: the outcome, one line per team, one line per character. The column widths in each
// heading must match those in the row format below it.
std::string ResultTable(const BattlePlan& plan, const BattleResult& result) {
    std::string out = fmt::format("Battle: {} (TeamA) vs {} (TeamB), seed {}, {} fps\n", EnumName(plan.teamA.army),
                                  EnumName(plan.teamB.army), plan.seed, plan.fps);
    out += result.decided ? fmt::format("Winner: {} after {:.2f} s of game time ({} frames)\n", result.winner,
                                        result.durationSeconds, result.frames)
                          : fmt::format("Winner: none: still fighting after {:.2f} s of game time ({} frames)\n",
                                        result.durationSeconds, result.frames);
    const BattleStatisticsSummary& statistics = result.statistics;
    if (statistics.decided)
        out += statistics.decidingUnit.empty()
                   ? fmt::format("Deciding death: the last {} fell by its own hand\n", statistics.decidingVictim)
                   : fmt::format("Deciding unit: {} of {}, who killed the last {}\n", statistics.decidingUnit,
                                 EnumName(statistics.decidingTeam), statistics.decidingVictim);
    out += fmt::format("\n{:<7}{:<12}{:>6}{:>7}{:>7}{:>10}{:>10}\n", "Team", "Army", "Start", "Alive", "Kills", "Dealt",
                       "Taken");
    // Pairs pointers to the tally and the statistics of the same team, so one format serves both
    // rows and neither structure is copied.
    for (const auto& [tally, totals] : {std::pair{&result.teamA, &statistics.teamA}, std::pair{&result.teamB, &statistics.teamB}})
        out += fmt::format("{:<7}{:<12}{:>6}{:>7}{:>7}{:>10.1f}{:>10.1f}\n", EnumName(totals->team), EnumName(tally->army),
                           tally->start, tally->alive, totals->kills, totals->damageDealt, totals->damageTaken);
    out += fmt::format("\n{:<7}{:<14}{:<21}{:>6}{:>7}{:>7}{:>10}{:>10}  {}\n", "Team", "Character", "Kind", "Start",
                       "Alive", "Kills", "Dealt", "Taken", "Note");
    for (const CharacterStatistics& row : statistics.characters)
        out += fmt::format("{:<7}{:<14}{:<21}{:>6}{:>7}{:>7}{:>10.1f}{:>10.1f}{}\n", EnumName(row.team), row.name,
                           EnumName(row.kind), row.placed, row.alive, row.kills, row.damageDealt, row.damageTaken,
                           row.carrier.empty() ? "" : "  came with its " + row.carrier);
    return out;
}

// Every failure prints one message and returns early. Bad requests give the usage exit code and
// failures while carrying them out give the other; the balance command treats any code but kExitOk
// as a failed battle.
int RunBattleCommand(BattleCommandOptions options, const GlobalOptions& global) {
#ifndef SKIRMISH_HAS_VIEWER
    if (options.watch) {
        std::cerr << "skirmish battle: this build has no viewer\n";
        return kExitUsage;
    }
#else
    // Fail at once, before any set-up, when there is nothing to show the battle on.
    if (options.watch && !viewer::HasDisplay()) {
        std::cerr << viewer::kNoDisplayMessage << "\n";
        return kExitUsage;
    }
#endif
    options.battle.seedGiven = global.seedGiven;
    options.battle.seed = global.seed;
    // A set-up file brings its own seed.
    const bool drawSeed = !global.seedGiven && options.battle.setupFile.empty();
    // Drawn before planning, so the seed is part of the plan and appears in the result, from which
    // the battle can be repeated.
    if (drawSeed) options.battle.seed = std::random_device{}();

    std::string error;
    // An empty plan means the options do not describe a possible battle, so it is answered as a
    // usage error.
    std::optional<BattlePlan> plan = PlanBattle(options.battle, error);
    if (!plan) {
        std::cerr << "skirmish battle: " << error << "\n";
        return kExitUsage;
    }
    if (options.printScript) {
        // Works from the plan alone and returns before a world is set up, so no battle is fought
        // and --json and --save-setup have no effect here.
        std::optional<Json> script = PlanSetupScript(*plan, error);
        if (!script) {
            std::cerr << "skirmish battle: " << error << "\n";
            return kExitFailed;
        }
        // One step a line, so a reader (or an editor) sees the touches in order.
        std::cout << "{\"sandbox\": true, \"steps\": [\n";
        // The comma follows every step but the last, so the lines together form one valid JSON
        // object: 3 steps give commas after the first and the second.
        for (size_t i = 0; i < script->size(); ++i)
            std::cout << "  " << (*script)[i].dump() << (i + 1 < script->size() ? ",\n" : "\n");
        std::cout << "]}\n";
        return kExitOk;
    }
    bool badInput = false;
    // The flag tells apart the two reasons for a missing world: a request that cannot be met, and
    // a failure during set-up.
    std::unique_ptr<World> world = SetUpBattle(*plan, error, &badInput);
    if (!world) {
        std::cerr << "skirmish battle: " << error << "\n";
        return badInput ? kExitUsage : kExitFailed;
    }
    // Said only once the request is sound: an error message is the one line of a refused battle.
    if (drawSeed) std::cerr << "seed " << plan->seed << "\n";
    // Has to come before the play button, while the armies still stand as they were placed.
    if (!options.saveSetup.empty() && !WriteSetupFile(options.saveSetup, *world, *plan, error)) {
        std::cerr << "skirmish battle: --save-setup: " << error << "\n";
        return kExitFailed;
    }
    // Both the viewer and the headless run below start from a battle already under way, so a play
    // button without effect ends the command here.
    if (!PressPlay(*world, plan->fps)) {
        std::cerr << "skirmish battle: the play button did not start the battle\n";
        return kExitFailed;
    }

    BattleResult result;
#ifdef SKIRMISH_HAS_VIEWER
    if (options.watch) {
        // The starting numbers are taken before the viewer opens and the survivors counted after
        // it closes, so the two calls must stay on either side of it.
        result = MusterBattle(*world, *plan);
        const int code = viewer::Watch(*world);
        // If the viewer ends with an error, its code is passed on and no result is printed.
        if (code != kExitOk) return code;
        CountSurvivors(*world, result);
    } else
#endif
    {
        // The callback prints how many of each side still stand. On standard error these lines do
        // not mix with the JSON, and none begins with a log tag that the balance command would
        // count.
        result = RunBattle(*world, *plan, [](const BattleProgress& progress) {
            std::cerr << fmt::format("{:>5} s  TeamA {:>4}  TeamB {:>4}\n", progress.gameSecond, progress.teamAAlive,
                                     progress.teamBAlive);
        });
    }
    if (options.json) std::cout << ResultJson(*plan, result).dump(2) << "\n";
    else std::cout << ResultTable(*plan, result);
    return kExitOk;
}

// The options live in a shared object because parsing fills them after this lambda has returned,
// and the returned function reads them later still. The global options are held by reference and
// must outlive that function.
const CommandRegistration registration{20, [](CLI::App& app, GlobalOptions& global) {
    auto options = std::make_shared<BattleCommandOptions>();
    auto* command = app.add_subcommand("battle", "Run a headless sandbox battle through the battle scene and print the result");
    AddBattleOptions(*command, options->battle, false);
    command->add_flag("--json", options->json, "Print one JSON object instead of the table");
    command->add_option("--save-setup", options->saveSetup,
                        "Write the set-up (armies, units, upgrade levels, cells, seed) to FILE before the battle starts");
    command->add_flag("--watch", options->watch, "Watch the battle in a window (builds with the viewer)");
    command->add_flag("--print-script", options->printScript,
                      "Print the touches that set this battle up (for `skirmish --seed S script FILE`) and stop");
    return [options, &global] { return RunBattleCommand(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
