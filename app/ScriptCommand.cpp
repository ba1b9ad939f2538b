// skirmish script: runs a scene headless under an input script (taps, holds,
// moves, pinches, keys, waits) and says whether the script ran to its end.

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include "app/Command.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/input/ScriptedInput.h"
#include "platform/rendering/Screen.h"

namespace skirmish::app {

namespace {

struct ScriptOptions {
    std::string scriptFile;
    std::string scene;  // empty: the script's own scene, else "GamePlay"
    float maxSeconds = 120;
    float afterSeconds = 0;
    float fps = 60;
    int screenWidth = 1280;
    int screenHeight = 720;
};

// CLI::Range lets NaN through (every comparison with it is false).
CLI::Validator FiniteRange(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < low || value > high)
                return fmt::format("must be a number from {} to {}, not {}", low, high, text);
            return {};
        },
        fmt::format("NUMBER in [{} - {}]", low, high));
}

// A script file is a list of steps, or {"scene": NAME, "steps": [...]} for a
// script that says where it starts.
struct ScriptFile {
    std::string scene;
    std::string steps;
};
std::optional<ScriptFile> ReadScriptFile(const std::string& path) {
    auto text = Storage::ReadTextFile(path);
    if (!text) return std::nullopt;
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_object() && parsed.contains("steps")) {
        ScriptFile file;
        if (parsed.contains("scene") && parsed["scene"].is_string()) file.scene = parsed["scene"].get<std::string>();
        file.steps = parsed["steps"].dump();
        return file;
    }
    return ScriptFile{"", *text};
}

int RunScript(const ScriptOptions& givenOptions) {
    ScriptOptions options = givenOptions;
    auto file = ReadScriptFile(options.scriptFile);
    if (!file) {
        std::cerr << "skirmish script: cannot read the input script \"" << options.scriptFile << "\"\n";
        return kExitUsage;
    }
    if (options.scene.empty()) options.scene = file->scene.empty() ? "GamePlay" : file->scene;
    World world;
    Screen& screen = Screen::Of(world);
    screen.width = options.screenWidth;
    screen.height = options.screenHeight;
    if (!world.LoadSceneNow(options.scene)) {
        std::cerr << "skirmish script: cannot load the scene \"" << options.scene << "\" (see the log above)\n";
        return kExitUsage;
    }
    ScriptedInput& script = ScriptedInput::Of(world);
    if (!script.LoadFromString(file->steps, options.scriptFile)) {
        std::cerr << "skirmish script: cannot use the input script \"" << options.scriptFile
                  << "\" (see the log above)\n";
        return kExitUsage;
    }

    const float frameSeconds = 1.0f / options.fps;
    int frames = 0;
    while (!script.done() && world.time.unscaledTime < options.maxSeconds) {
        world.Step(frameSeconds);
        ++frames;
    }
    if (script.failed()) {
        std::cout << fmt::format("script failed after {:.2f} s at step {} of {}, scene \"{}\"\n", world.time.unscaledTime,
                                 script.stepIndex(), script.stepCount(), world.activeSceneName());
        return kExitFailed;
    }
    if (!script.done()) {
        std::cout << fmt::format("script not finished after {:.2f} s: at step {} of {}, scene \"{}\"\n",
                                 world.time.unscaledTime, script.stepIndex(), script.stepCount(),
                                 world.activeSceneName());
        return kExitFailed;
    }
    double finishedAt = world.time.unscaledTime;
    world.RunFor(options.afterSeconds, options.fps);
    std::cout << fmt::format("script done after {} frames ({:.2f} s), scene \"{}\"\n", frames, finishedAt,
                             world.activeSceneName());
    return kExitOk;
}

const CommandRegistration registration{70, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<ScriptOptions>();
    auto* command = app.add_subcommand("script", "Run a scene headless under an input script");
    command->add_option("file", options->scriptFile, "The input script (JSON list of steps)")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--scene", options->scene,
                        "The scene to start in (assets/scenes/NAME.json; default the script's \"scene\", else GamePlay)");
    command->add_option("--max-seconds", options->maxSeconds, "Give up after this much real time (up to a day)")
        ->default_val(120)
        ->check(FiniteRange(0.01, 86400.0));
    command->add_option("--after", options->afterSeconds, "Keep running this long after the script ends (up to a day)")
        ->default_val(0)
        ->check(FiniteRange(0.0, 86400.0));
    command->add_option("--fps", options->fps, "Frames per second of the headless clock")
        ->default_val(60)
        ->check(FiniteRange(1.0, 1000.0));
    command->add_option("--width", options->screenWidth, "Screen width in pixels")
        ->default_val(1280)
        ->check(CLI::Range(16, 16384));
    command->add_option("--height", options->screenHeight, "Screen height in pixels")
        ->default_val(720)
        ->check(CLI::Range(16, 16384));
    return [options] { return RunScript(*options); };
}};

}  // namespace

}  // namespace skirmish::app
