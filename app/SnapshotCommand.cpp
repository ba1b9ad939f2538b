// skirmish snapshot -o FILE.png [--size WxH] [--at SECONDS] [--battle "OPTIONS" | --scene NAME]:
// one frame of a scene, or of a sandbox battle started at once, drawn
// offscreen after SECONDS of game time.

#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>

#include "app/Command.h"
#include "battle/BattleSetup.h"
#include "flow/CampaignSetup.h"
#include "platform/World.h"
#include "platform/rendering/Screen.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

// Turns the options of the snapshot command into a World and hands it to the viewer to be drawn.
// The registration at the end binds the flags to one shared SnapshotCommandOptions; once main runs
// the command, RunSnapshot checks size, folder and display before MakeWorld builds anything.
// MakeWorld opens a campaign level if one is given, else a plain scene if no battle is given, else
// a battle, and reports failure as a null world plus an exit code. Without SKIRMISH_HAS_VIEWER the
// options are still parsed, but the run ends with kExitFailed.
struct SnapshotCommandOptions {
    std::string output;
    std::string size = "1280x720";
    float atSeconds = 0;
    std::string scene = "GamePlay";
    std::string battle;  // options of `skirmish battle`, in one string
    // Kept apart from the string so that --battle "" still takes the battle path instead of
    // loading the default scene.
    bool battleGiven = false;
    int frames = 1;
    bool report = false;
    // Stays -1 when --quality is absent; the range check lets a user pass 0 to 5 only.
    int quality = -1;
    int32_t level = 0;      // a campaign level to open instead; 0 for none
    bool playLevel = false;  // place team A by the built-in placement and press play
};

#ifdef SKIRMISH_HAS_VIEWER
// "WxH" with both sides from 16 to 8192 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
    // At most five digits a side, so std::stoi cannot overflow; the range is checked separately
    // below.
    static const std::regex pattern(R"((\d{1,5})x(\d{1,5}))");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return false;
    width = std::stoi(match[1]);
    height = std::stoi(match[2]);
    // 1280x720 passes; 99999x720 matches the pattern but fails here, with width and height already
    // overwritten.
    return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

void SetScreenSize(World& world, int width, int height) {
    Screen::Of(world).width = width;
    Screen::Of(world).height = height;
}

// The world to draw: the scene as it loads, or a battle set up and started
// exactly as `skirmish battle` does. Null after a message on bad input.
// The screen has the picture's size from the start, so whatever the scene
// lays out or frames when it starts (the battle camera's start pose) fits it.
std::unique_ptr<World> MakeWorld(const SnapshotCommandOptions& options, const GlobalOptions& global, int width,
                                 int height, int& exitCode) {
    // Set up front so that the paths for bad input can return null at once; failures of another
    // kind overwrite it. On success the caller ignores it.
    exitCode = kExitUsage;
    if (options.level > 0) {
        std::string error;
        bool badInput = false;
        std::unique_ptr<World> world = OpenCampaignLevel(options.level, global.seed, true, error, &badInput);
        if (world) SetScreenSize(*world, width, height);
        // Placement must come before the press, and || skips the press when placement fails.
        // Either failure drops the world, so the block below reports it like a level that did not
        // open.
        if (world && options.playLevel && (!PlaceTeamAWithinBudget(*world, 60, error) || !PressPlay(*world, 60))) {
            // PressPlay takes no error string, so its failure needs a text of its own.
            if (error.empty()) error = "the play button did not start the battle";
            world.reset();
        }
        if (!world) {
            std::cerr << "skirmish snapshot: --level: " << error << "\n";
            exitCode = badInput ? kExitUsage : kExitFailed;
        }
        return world;
    }
    if (!options.battleGiven) {
        auto world = std::make_unique<World>();
        SetScreenSize(*world, width, height);
        if (world->LoadSceneNow(options.scene)) return world;
        std::cerr << "skirmish snapshot: cannot load the scene \"" << options.scene << "\" (see the log above)\n";
        return nullptr;
    }
    BattleOptions battle;
    // The global seed goes in before the battle string is parsed into the same struct.
    battle.seed = global.seed;
    battle.seedGiven = global.seedGiven;
    std::string error;
    if (!ParseBattleOptions(options.battle, battle, error)) {
        std::cerr << "skirmish snapshot: --battle: " << error << "\n";
        return nullptr;
    }
    std::optional<BattlePlan> plan = PlanBattle(battle, error);
    if (!plan) {
        std::cerr << "skirmish snapshot: --battle: " << error << "\n";
        return nullptr;
    }
    bool badInput = false;
    std::unique_ptr<World> world = SetUpBattle(*plan, error, &badInput);
    if (!world) {
        std::cerr << "skirmish snapshot: --battle: " << error << "\n";
        exitCode = badInput ? kExitUsage : kExitFailed;
        return nullptr;
    }
    // Before PressPlay, so that what the start of the battle lays out already sees the picture's
    // size.
    SetScreenSize(*world, width, height);
    if (!PressPlay(*world, plan->fps)) {
        std::cerr << "skirmish snapshot: the play button did not start the battle\n";
        exitCode = kExitFailed;
        return nullptr;
    }
    return world;
}
#endif

int RunSnapshot(const SnapshotCommandOptions& options, const GlobalOptions& global) {
#ifdef SKIRMISH_HAS_VIEWER
    viewer::SnapshotOptions snapshot;
    snapshot.outputPath = options.output;
    snapshot.atSeconds = options.atSeconds;
    snapshot.frames = options.frames;
    snapshot.report = options.report;
    snapshot.qualityLevel = options.quality;
    if (!ParseSize(options.size, snapshot.width, snapshot.height)) {
        std::cerr << "skirmish snapshot: --size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got \"" << options.size
                  << "\")\n";
        return kExitUsage;
    }
    std::filesystem::path folder = std::filesystem::path(options.output).parent_path();
    std::error_code ignored;
    // A bare name such as shot.png has an empty parent path and means the current folder, so it
    // passes. The error_code overload makes a path that cannot be examined count as no folder
    // instead of throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        std::cerr << "skirmish snapshot: the folder of " << options.output << " does not exist\n";
        return kExitUsage;
    }
    // Looks only at DISPLAY and WAYLAND_DISPLAY, so a missing display is reported before the world
    // is built or the viewer library loaded.
    if (!viewer::HasDisplay()) {
        std::cerr << "skirmish: " << viewer::kNoDisplayMessage << "\n";
        return kExitUsage;
    }
    int exitCode = kExitOk;
    std::unique_ptr<World> world = MakeWorld(options, global, snapshot.width, snapshot.height, exitCode);
    if (!world) return exitCode;
    return viewer::Snapshot(*world, snapshot);
#else
    (void)options;
    (void)global;
    std::cerr << "skirmish snapshot: this build has no viewer (SDL2 or libepoxy were missing)\n";
    return kExitFailed;
#endif
}

const CommandRegistration registration{80, [](CLI::App& app, GlobalOptions& global) {
    // The flags below write through plain references into this struct, during a parse that happens
    // after this lambda has returned. The shared pointer held by the --battle callback and the
    // returned runner keeps it alive until then.
    auto options = std::make_shared<SnapshotCommandOptions>();
    auto* command = app.add_subcommand("snapshot", "Draw one frame of a scene into a PNG file (needs a display or xvfb-run)");
    command->add_option("-o,--output", options->output, "The PNG file to write")->required();
    command->add_option("--size", options->size, "Picture size WIDTHxHEIGHT")->default_val("1280x720");
    command->add_option("--at", options->atSeconds, "Seconds of game time to run before the picture")
        ->default_val(0)
        ->check(CLI::Range(0.0f, 3600.0f));
    auto* scene = command->add_option("--scene", options->scene, "The scene to load (assets/scenes/NAME.json)")
                      ->default_val("GamePlay");
    command
        ->add_option_function<std::string>(
            "--battle",
            [options](const std::string& value) {
                options->battle = value;
                options->battleGiven = true;
            },
            "Start a sandbox battle with these `skirmish battle` options, e.g. \"--a Knights*30 --b Orcs*30\"")
        ->excludes(scene);
    command->add_option("--frames", options->frames, "Frames to draw (for measuring); the last one is written")
        ->default_val(1)
        ->check(CLI::Range(1, 100000));
    command->add_flag("--report", options->report, "Print the drawing time per frame");
    command->add_option("--quality", options->quality, "Quality level to draw at, 0 (Very Low) to 5 (Ultra); the game's steps are 0, 2 and 4")
        ->check(CLI::Range(0, 5));
    // Positive numbers only, which keeps 0 free to mean no level. Excluding --battle by name
    // requires that option to be added already, so this must stay after it.
    command->add_option("--level", options->level, "Open this campaign level (its set-up, with the enemy army) instead")
        ->check(CLI::PositiveNumber)
        ->excludes(scene)
        ->excludes("--battle");
    command->add_flag("--play", options->playLevel, "With --level: place team A by the built-in placement and press play");
    // The global options are captured by reference because the parse fills them in after this
    // setup.
    return [options, &global] { return RunSnapshot(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
