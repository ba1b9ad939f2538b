// skirmish play: the game in a window, from its first scene (the consent
// question, which passes straight on once the player has accepted) or from
// the scene asked for.

#include <iostream>
#include <memory>
#include <random>

#include "app/Command.h"
#include "flow/CampaignSetup.h"
#include "flow/GameManager.h"
#include "platform/Application.h"
#include "platform/SystemBrowser.h"
#include "platform/World.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

struct PlayOptions {
    std::string scene = "Consent";
    int32_t level = 0;  // a campaign level to open directly; 0 for none
    bool unlocked = false;
    bool sandbox = false;
};

int RunPlay(const PlayOptions& options, const GlobalOptions& global) {
#ifdef SKIRMISH_HAS_VIEWER
    if (!viewer::HasDisplay()) {
        std::cerr << "skirmish: " << viewer::kNoDisplayMessage << "\n";
        return kExitUsage;
    }
    std::unique_ptr<World> opened;
    if (options.level > 0) {
        std::string error;
        bool badInput = false;
        opened = OpenCampaignLevel(options.level, global.seedGiven ? global.seed : std::random_device{}(),
                                   options.unlocked, error, &badInput);
        if (!opened) {
            std::cerr << "skirmish play: " << error << "\n";
            return badInput ? kExitUsage : kExitFailed;
        }
    } else {
        // Sandbox: both armies chosen and placed by hand, no budget, as many battles as wanted.
        if (options.sandbox) GameManager::Instance().Sandbox = true;
        opened = std::make_unique<World>();
        if (!opened->LoadSceneNow(options.scene)) {
            std::cerr << "skirmish play: cannot load the scene \"" << options.scene << "\" (see the log above)\n";
            return kExitUsage;
        }
    }
    World& world = *opened;
    // With a window up, links open in the system browser; the game's Exit closes the window.
    SystemBrowser::SetLaunchesBrowser(true);
    viewer::WatchOptions watch;
    watch.keepRunning = [](World&) { return !Application::IsQuitRequested(); };
    return viewer::Watch(world, watch);
#else
    (void)options;
    (void)global;
    std::cerr << "skirmish play: this build has no viewer (SDL2 or libepoxy were missing)\n";
    return kExitFailed;
#endif
}

const CommandRegistration registration{10, [](CLI::App& app, GlobalOptions& global) {
    auto options = std::make_shared<PlayOptions>();
    auto* command = app.add_subcommand("play", "Play in a window (needs a display)");
    command->add_option("--scene", options->scene, "The scene to open (assets/scenes/NAME.json)")->default_val("Consent");
    command->add_flag("--sandbox", options->sandbox, "Sandbox mode: place both teams by hand, no coin budget");
    command->add_option("--level", options->level, "Open this campaign level directly (1 is the tutorial)")
        ->check(CLI::PositiveNumber)
        ->excludes("--scene")
        ->excludes("--sandbox");
    command->add_flag("--unlocked", options->unlocked, "With --level: open it even if the saved progress has not reached it");
    return [options, &global] { return RunPlay(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
