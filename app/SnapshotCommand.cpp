// skirmish snapshot -o FILE.png [--size WxH] [--at SECONDS] [--scene NAME]:
// one frame of a scene, drawn offscreen after SECONDS of game time.

#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>

#include "app/Command.h"
#include "platform/World.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

struct SnapshotCommandOptions {
    std::string output;
    std::string size = "1280x720";
    float atSeconds = 0;
    std::string scene = "GamePlay";
    int frames = 1;
    bool report = false;
};

// "WxH" with both sides from 16 to 8192 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
    static const std::regex pattern(R"((\d{1,5})x(\d{1,5}))");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return false;
    width = std::stoi(match[1]);
    height = std::stoi(match[2]);
    return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

int RunSnapshot(const SnapshotCommandOptions& options) {
#ifdef SKIRMISH_HAS_VIEWER
    viewer::SnapshotOptions snapshot;
    snapshot.outputPath = options.output;
    snapshot.atSeconds = options.atSeconds;
    snapshot.frames = options.frames;
    snapshot.report = options.report;
    if (!ParseSize(options.size, snapshot.width, snapshot.height)) {
        std::cerr << "skirmish snapshot: --size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got \"" << options.size
                  << "\")\n";
        return kExitUsage;
    }
    std::filesystem::path folder = std::filesystem::path(options.output).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        std::cerr << "skirmish snapshot: the folder of " << options.output << " does not exist\n";
        return kExitUsage;
    }
    if (!viewer::HasDisplay()) {
        std::cerr << "skirmish: " << viewer::kNoDisplayMessage << "\n";
        return kExitUsage;
    }
    World world;
    if (!world.LoadSceneNow(options.scene)) {
        std::cerr << "skirmish snapshot: cannot load the scene \"" << options.scene << "\" (see the log above)\n";
        return kExitUsage;
    }
    return viewer::Snapshot(world, snapshot);
#else
    (void)options;
    std::cerr << "skirmish snapshot: this build has no viewer (SDL2 or libepoxy were missing)\n";
    return kExitFailed;
#endif
}

const CommandRegistration registration{80, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<SnapshotCommandOptions>();
    auto* command = app.add_subcommand("snapshot", "Draw one frame of a scene into a PNG file (needs a display or xvfb-run)");
    command->add_option("-o,--output", options->output, "The PNG file to write")->required();
    command->add_option("--size", options->size, "Picture size WIDTHxHEIGHT")->default_val("1280x720");
    command->add_option("--at", options->atSeconds, "Seconds of game time to run before the picture")
        ->default_val(0)
        ->check(CLI::Range(0.0f, 3600.0f));
    command->add_option("--scene", options->scene, "The scene to load (assets/scenes/NAME.json)")->default_val("GamePlay");
    command->add_option("--frames", options->frames, "Frames to draw (for measuring); the last one is written")
        ->default_val(1)
        ->check(CLI::Range(1, 100000));
    command->add_flag("--report", options->report, "Print the drawing time per frame");
    return [options] { return RunSnapshot(*options); };
}};

}  // namespace

}  // namespace skirmish::app
