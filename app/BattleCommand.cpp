// skirmish battle [--a ARMY...] [--b ARMY...] [--units N] [--fps F] [--max-time S] [--json] [--watch]:
// a headless sandbox battle through the real battle scene and its play button.

#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <random>

#include "app/Command.h"
#include "battle/BattleSetup.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

struct BattleCommandOptions {
    BattleOptions battle;
    bool json = false;
    bool watch = false;
};

OrderedJson ResultJson(const BattlePlan& plan, const BattleResult& result) {
    OrderedJson out;
    out["seed"] = plan.seed;
    out["fps"] = plan.fps;
    out["winner"] = result.winner;
    out["duration"] = result.durationSeconds;
    out["frames"] = result.frames;
    auto team = [](const TeamTally& tally) {
        OrderedJson t;
        t["army"] = EnumName(tally.army);
        t["start"] = tally.start;
        t["alive"] = tally.alive;
        return t;
    };
    out["teams"]["TeamA"] = team(result.teamA);
    out["teams"]["TeamB"] = team(result.teamB);
    out["characters"] = OrderedJson::array();
    for (const CharacterTally& tally : result.characters) {
        OrderedJson c;
        c["team"] = EnumName(tally.team);
        c["name"] = tally.name;
        c["kind"] = EnumName(tally.kind);
        c["start"] = tally.start;
        c["alive"] = tally.alive;
        out["characters"].push_back(c);
    }
    return out;
}

std::string ResultTable(const BattlePlan& plan, const BattleResult& result) {
    std::string out = fmt::format("Battle: {} (TeamA) vs {} (TeamB), seed {}, {} fps\n", EnumName(plan.teamA.army),
                                  EnumName(plan.teamB.army), plan.seed, plan.fps);
    out += result.decided ? fmt::format("Winner: {} after {:.2f} s of game time ({} frames)\n", result.winner,
                                        result.durationSeconds, result.frames)
                          : fmt::format("Winner: none: still fighting after {:.2f} s of game time ({} frames)\n",
                                        result.durationSeconds, result.frames);
    out += fmt::format("\n{:<7}{:<12}{:>6}{:>7}\n", "Team", "Army", "Start", "Alive");
    out += fmt::format("{:<7}{:<12}{:>6}{:>7}\n", "TeamA", EnumName(result.teamA.army), result.teamA.start, result.teamA.alive);
    out += fmt::format("{:<7}{:<12}{:>6}{:>7}\n", "TeamB", EnumName(result.teamB.army), result.teamB.start, result.teamB.alive);
    out += fmt::format("\n{:<7}{:<22}{:<21}{:>6}{:>7}\n", "Team", "Character", "Kind", "Start", "Alive");
    for (const CharacterTally& tally : result.characters)
        out += fmt::format("{:<7}{:<22}{:<21}{:>6}{:>7}\n", EnumName(tally.team), tally.name, EnumName(tally.kind),
                           tally.start, tally.alive);
    return out;
}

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
    if (!global.seedGiven) options.battle.seed = std::random_device{}();

    std::string error;
    std::optional<BattlePlan> plan = PlanBattle(options.battle, error);
    if (!plan) {
        std::cerr << "skirmish battle: " << error << "\n";
        return kExitUsage;
    }
    bool badInput = false;
    std::unique_ptr<World> world = SetUpBattle(*plan, error, &badInput);
    if (!world) {
        std::cerr << "skirmish battle: " << error << "\n";
        return badInput ? kExitUsage : kExitFailed;
    }
    // Said only once the request is sound: an error message is the one line of a refused battle.
    if (!global.seedGiven) std::cerr << "seed " << plan->seed << "\n";
    if (!PressPlay(*world, plan->fps)) {
        std::cerr << "skirmish battle: the play button did not start the battle\n";
        return kExitFailed;
    }

    BattleResult result;
#ifdef SKIRMISH_HAS_VIEWER
    if (options.watch) {
        result = MusterBattle(*world, *plan);
        const int code = viewer::Watch(*world);
        if (code != kExitOk) return code;
        CountSurvivors(*world, result);
    } else
#endif
    {
        result = RunBattle(*world, *plan, [](const BattleProgress& progress) {
            std::cerr << fmt::format("{:>5} s  TeamA {:>4}  TeamB {:>4}\n", progress.gameSecond, progress.teamAAlive,
                                     progress.teamBAlive);
        });
    }
    if (options.json) std::cout << ResultJson(*plan, result).dump(2) << "\n";
    else std::cout << ResultTable(*plan, result);
    return kExitOk;
}

const CommandRegistration registration{20, [](CLI::App& app, GlobalOptions& global) {
    auto options = std::make_shared<BattleCommandOptions>();
    auto* command = app.add_subcommand("battle", "Run a headless sandbox battle through the battle scene and print the result");
    AddBattleOptions(*command, options->battle, false);
    command->add_flag("--json", options->json, "Print one JSON object instead of the table");
    command->add_flag("--watch", options->watch, "Watch the battle in a window (builds with the viewer)");
    return [options, &global] { return RunBattleCommand(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
