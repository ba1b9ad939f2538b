// skirmish campaign --level N [--script FILE] [--json] [--unlocked]: one
// campaign level headless, from scene start to its result dialog, writing the
// save file as the window does.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>

#include "app/BattleReport.h"
#include "app/Command.h"
#include "battle/BattleStatistics.h"
#include "flow/CampaignSetup.h"
#include "flow/GameManager.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/Storage.h"

namespace skirmish::app {

namespace {

// The option parser writes into these fields. The defaults for fps and maxTimeSeconds are given
// again at registration, so change both places together.
struct CampaignOptions {
    int32_t level = 1;
    std::string scriptFile;
    bool json = false;
    bool unlocked = false;
    float fps = 60;
    float maxTimeSeconds = 900;
};

// Minutes and seconds, with the fraction cut off, not rounded: 125.9 becomes 125 and prints as
// 02:05. There is no hour field, so 3725 prints as 62:05.
std::string Clock(float seconds) {
    const int32_t whole = static_cast<int32_t>(seconds);
    return fmt::format("{:02d}:{:02d}", whole / 60, whole % 60);
}

// Values that do not apply are written as null and their keys stay, so a reader can rely on the
// same top-level members after every run.
OrderedJson ResultJson(const CampaignResult& result, uint64_t seed, float fps) {
    OrderedJson out;
    out["level"] = result.level;
    out["playableLevels"] = result.playableLevels;
    out["seed"] = seed;
    out["fps"] = fps;
    out["outcome"] = result.outcome;
    out["reason"] = result.reason.empty() ? OrderedJson(nullptr) : OrderedJson(result.reason);
    out["duration"] = result.battle.durationSeconds;
    out["frames"] = result.battle.frames;
    out["budget"] = result.budget;
    out["spent"] = result.spent;
    out["enemyPrice"] = result.enemyPrice;
    out["gemsPaid"] = result.gemsPaid;
    out["gems"] = result.gemsBalance;
    out["timeLeft"] = result.timed ? OrderedJson(result.timeLeftSeconds) : OrderedJson(nullptr);
    out["timeLimit"] = result.timed ? OrderedJson(result.timeLimitSeconds) : OrderedJson(nullptr);
    // Winning the last level raises the saved level past the campaign: nothing new opens.
    const bool opensALevel = result.unlockedNow && result.unlockedLevel <= result.playableLevels;
    // With 20 playable levels, winning level 20 may give unlockedLevel 21. Since 21 <= 20 is
    // false, this is null, while "campaignComplete" below is true.
    out["levelUnlocked"] = opensALevel ? OrderedJson(result.unlockedLevel) : OrderedJson(nullptr);
    out["campaignComplete"] = result.outcome == "won" && result.level == result.playableLevels;
    // Not clamped to the playable levels, unlike openLevels in the table.
    out["highestLevel"] = result.unlockedLevel;
    out["saveFile"] = result.savePath;
    AddStatisticsJson(out, result.battle, "generated");
    return out;
}

// The same facts as ResultJson in sentences, followed by the shared statistics table. An undecided
// run has its own result line, without a reason.
std::string ResultTable(const CampaignResult& result, uint64_t seed, float fps) {
    std::string out = fmt::format("Campaign level {} of {}: {} (TeamA) vs a generated army (TeamB), seed {}, {} fps\n",
                                  result.level, result.playableLevels, EnumName(result.battle.teamA.army), seed, fps);
    if (result.outcome == "undecided")
        out += fmt::format("Result: undecided after {:.2f} s of game time ({} frames)\n", result.battle.durationSeconds,
                           result.battle.frames);
    else
        out += fmt::format("Result: {}{} after {:.2f} s of game time ({} frames)\n", result.outcome,
                           result.reason.empty() ? "" : " (" + result.reason + ")", result.battle.durationSeconds,
                           result.battle.frames);
    out += fmt::format("Budget: {} coins, {} spent; enemy army worth {} coins\n", result.budget, result.spent,
                       result.enemyPrice);
    out += fmt::format("Gems paid: {} (balance {})\n", result.gemsPaid, result.gemsBalance);
    out += result.timed ? fmt::format("Time left: {} of {}\n", Clock(result.timeLeftSeconds), Clock(result.timeLimitSeconds))
                        : std::string("Time left: no time limit\n");
    // Keeps the "levels 1 to N open" line within the campaign: a saved level of 21 with 20
    // playable ones gives 20.
    const int32_t openLevels = std::min(result.unlockedLevel, result.playableLevels);
    // Must be tested before unlockedNow, which can also be set by the last win and would then
    // announce a level that does not exist.
    if (result.outcome == "won" && result.level == result.playableLevels)
        out += "Level unlocked: none (campaign complete)\n";
    else if (result.unlockedNow)
        out += fmt::format("Level unlocked: {}\n", result.unlockedLevel);
    else
        out += fmt::format("Level unlocked: none (levels 1 to {} open)\n", openLevels);
    out += fmt::format("Save file: {}\n", result.savePath);

    out += StatisticsTable(result.battle, "generated");
    return out;
}

// Runs the input script to its end; false when it cannot be read, a step fails or it does not finish.
bool RunScriptFile(World& world, const std::string& file, float fps, std::string& error) {
    const std::optional<std::string> text = Storage::ReadTextFile(file);
    // Zero means the nesting is fine or there is no text at all; the latter is reported further
    // down. The depth is checked before the parser sees the text.
    if (int line = text ? Storage::LineNestedTooDeep(*text) : 0) {
        error = fmt::format("{}: line {}: arrays and objects nested more than {} levels deep", file, line,
                            Storage::kMaxJsonNesting);
        return false;
    }
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception, so an unreadable file and invalid JSON share one message.
    Json script = text ? Json::parse(*text, nullptr, false) : Json();
    if (!text || script.is_discarded()) {
        error = fmt::format("cannot read the input script \"{}\" as JSON", file);
        return false;
    }
    // A script may also be an object naming its scene beside its steps.
    if (script.is_object() && script.contains("steps")) script = Json(std::move(script["steps"]));
    // A bare list arrives here unchanged, and so does an object without "steps"; RunInputScript is
    // what judges the content.
    return RunInputScript(world, script, fps, error);
}

// Opens the level, places team A by script or by the built-in placement, makes sure the battle has
// started, plays it and prints the report. Each stage needs the one before it, so the first
// failure ends the command with a message on stderr.
int RunCampaign(const CampaignOptions& options, const GlobalOptions& global) {
    // The seed is fixed once here and used for both the level and the report, so a run with a
    // drawn seed can be repeated with the printed number.
    const uint64_t seed = global.seedGiven ? global.seed : std::random_device{}();
    std::string error;
    bool badInput = false;
    std::unique_ptr<World> world = OpenCampaignLevel(options.level, seed, options.unlocked, error, &badInput);
    if (!world) {
        std::cerr << "skirmish campaign: " << error << "\n";
        // badInput separates a request that was refused (exit code 2) from a level that failed to
        // open (exit code 1).
        return badInput ? kExitUsage : kExitFailed;
    }
    // Said once the request is accepted, so a refused one prints its one message only.
    if (!global.seedGiven) std::cerr << "seed " << seed << "\n";
    // A script replaces the built-in placement completely. It may press play itself, which is why
    // BattleStarted is looked at before PressPlay is called.
    if (!options.scriptFile.empty()) {
        if (!RunScriptFile(*world, options.scriptFile, options.fps, error)) {
            std::cerr << "skirmish campaign: " << error << "\n";
            return kExitFailed;
        }
    } else if (!PlaceTeamAWithinBudget(*world, options.fps, error)) {
        std::cerr << "skirmish campaign: " << error << "\n";
        return kExitFailed;
    }
    // A script may leave the play button to the command.
    if (!GameManager::Instance().BattleStarted && !PressPlay(*world, options.fps)) {
        std::cerr << "skirmish campaign: the play button did not start the battle\n";
        return kExitFailed;
    }

    const CampaignResult result =
        RunCampaignLevel(*world, options.fps, options.maxTimeSeconds, [](const BattleProgress& progress) {
            // Progress goes to stderr so that stdout carries nothing but the report and --json
            // output can be piped straight into a parser.
            std::cerr << fmt::format("{:>5} s  TeamA {:>4}  TeamB {:>4}\n", progress.gameSecond, progress.teamAAlive,
                                     progress.teamBAlive);
        });
    if (options.json) std::cout << ResultJson(result, seed, options.fps).dump(2) << "\n";
    else std::cout << ResultTable(result, seed, options.fps);
    // Won, lost and undecided runs all exit with 0, because the command did its work. A caller
    // that cares about the result must read the outcome from the report.
    return kExitOk;
}

// Constructing this constant adds the command to the list before main runs. The options are held
// by a shared pointer because the parser fills them after this function has returned, and the
// returned function reads them later still. The global options are captured by reference and must
// outlive that call.
const CommandRegistration registration{25, [](CLI::App& app, GlobalOptions& global) {
    auto options = std::make_shared<CampaignOptions>();
    auto* command = app.add_subcommand("campaign", "Play one campaign level headless and save its reward and progress");
    // No range is checked here: the number reaches OpenCampaignLevel as typed.
    command->add_option("--level", options->level, "The level to play (1 is the tutorial)")->required();
    command->add_option("--script", options->scriptFile, "Place team A by this input script instead of the built-in placement")
        ->check(CLI::ExistingFile);
    command->add_flag("--json", options->json, "Print one JSON object instead of the table");
    command->add_flag("--unlocked", options->unlocked, "Play the level even if the saved progress has not reached it");
    command->add_option("--fps", options->fps, "Fixed frame rate of the run, 1 to 1000")
        ->default_val(60)
        ->check(CLI::Range(1.0, 1000.0));
    command->add_option("--max-time", options->maxTimeSeconds, "Game seconds after which the level ends undecided (up to a day)")
        ->default_val(900)
        ->check(CLI::Range(0.01, 86400.0));
    return [options, &global] { return RunCampaign(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
