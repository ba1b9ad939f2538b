// skirmish script: runs a scene headless under an input script (taps, holds,
// moves, pinches, keys, waits, expectations, screenshots) and says whether
// the script ran to its end.

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/Command.h"
#include "flow/GameManager.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/input/ScriptedInput.h"
#include "platform/rendering/Screen.h"

#ifdef SKIRMISH_HAS_VIEWER
#include "viewer/Viewer.h"
#endif

namespace skirmish::app {

namespace {

// Used when neither --scene nor the script file names a scene.
constexpr const char* kDefaultScene = "GamePlay";

// Printed as the footer of the command's help. It is a raw string, so line breaks and column
// alignment appear exactly as typed. Keep it in step with the keys ReadScriptFile accepts and the
// steps ScriptedInput understands.
constexpr const char* kStepsHelp = R"(A script is a JSON list of steps, or {"scene": "NAME", "sandbox": true, "steps": [...]}
to name the scene it starts in (--scene wins) and the mode (--sandbox). Steps run one after the other; screen points are
pixels from the bottom-left corner, times are seconds.

  {"tap": [640, 360]}                          a finger down one frame and up the next
  {"tapWorld": [0, 0, -30]}                    a tap where the main camera sees a world point
  {"tapUI": "Canvas/SetupPanel/PlayButton"}    a tap on the centre of an interface element
  {"hold": [640, 360], "seconds": 1}           a finger held still (also holdWorld, holdUI)
  {"move": [[100, 100], [400, 100]], "seconds": 0.5}
                                               a finger dragged along the points
  {"dragWorld": [[1.5, 0, -60], [4.5, 0, -60]]} a finger held on world points, one a frame
                                               (placing on every free cell it is held over)
  {"pinch": {"center": [640, 360], "from": 200, "to": 100, "seconds": 0.5}}
                                               two fingers, their distance going from..to
  {"key": "Escape"}                            a key pressed for one frame
  {"axis": "Vertical", "value": 1}             an input axis held at a value until changed
  {"wait": 1.5}                                game time (as fast as the machine runs)
  {"waitReal": 1.5}                            the clock's time (also while the game is frozen)
  {"expect": "Canvas/SetupPanel/TeamAMembers", "text": "10/120"}
                                               a label's text equals the value
  {"expect": "Canvas/BattleCompleted", "active": true, "within": 300}
                                               an object is (not) active; "within" keeps
                                               looking for that many seconds of game time
  {"expect": "BattleManager", "component": "NPCManager", "field": "TeamACount", "equals": 10}
                                               a component's field equals the value
  {"screenshot": "setup.png"}                  a picture of this frame, before the next
                                               step's input (needs a display, e.g.
                                               xvfb-run; skipped without one)

A step whose element or object does not exist, or an expectation that does not
hold, stops the script: one message, exit code 1. Examples: assets/scripts/; and
`skirmish --seed S battle ... --print-script` prints the touches of a battle's set-up.)";

// An empty scene means that --scene was not given. The other defaults are repeated at
// registration, so the two must be changed together.
struct ScriptOptions {
    std::string scriptFile;
    std::string scene;
    float maxSeconds = 120;
    float afterSeconds = 0;
    float fps = 60;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool sandbox = false;
};

// CLI::Range lets NaN through (every comparison with it is false).
CLI::Validator FiniteRange(double low, double high) {
    // The validator returns an empty string to accept a value; other text is the error message
    // shown to the user.
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double value = 0;
            // The conversion has to come first because it fills value. The limits themselves are
            // allowed: with 1 to 1000, both 1 and 1000 pass and 0.5 is refused.
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < low || value > high)
                return fmt::format("must be a number from {} to {}, not {}", low, high, text);
            return {};
        },
        fmt::format("NUMBER in [{} - {}]", low, high));
}

// What ReadScriptFile hands to RunScript. The steps are still unchecked JSON here; ScriptedInput
// judges them when it loads them.
struct ScriptFile {
    std::string scene;  // empty: the file names none
    bool sandbox = false;
    Json steps;
};

// A list of steps, or an object naming its scene and its steps.
std::optional<ScriptFile> ReadScriptFile(const std::string& path, std::string& error) {
    // Steps are a few hundred bytes each: a script far larger is no script.
    constexpr size_t kMaxScriptBytes = size_t(16) << 20;
    // The limit works out to 16 * 1,048,576 = 16,777,216 bytes. Any status other than Read ends
    // here, with the reason taken from the storage layer.
    Storage::FileRead file = Storage::ReadFile(path, kMaxScriptBytes);
    if (file.status != Storage::ReadStatus::Read) {
        error = path + ": cannot read the input script: " + file.error;
        return std::nullopt;
    }
    // A result of 0 means the nesting is within bounds; otherwise it is the line to name in the
    // message. This has to run on the raw text, before parsing.
    if (int line = Storage::LineNestedTooDeep(file.text)) {
        error = fmt::format("{}: line {}: arrays and objects nested more than {} levels deep", path, line,
                            Storage::kMaxJsonNesting);
        return std::nullopt;
    }
    // Exceptions are switched off by the last argument, so a syntax error shows up as a discarded
    // value.
    Json json = Json::parse(file.text, nullptr, false);
    if (json.is_discarded()) {
        error = path + ": not valid JSON";
        return std::nullopt;
    }
    ScriptFile script;
    // The object form is strict: an unknown key is an error, so a typing slip such as "step" is
    // reported instead of giving a script without steps.
    if (json.is_object()) {
        for (auto& [key, value] : json.items())
            if (key != "scene" && key != "steps" && key != "sandbox") {
                error = path + ": unknown key \"" + key + "\" (a script object has \"scene\", \"sandbox\" and \"steps\")";
                return std::nullopt;
            }
        if (json.contains("scene")) {
            // An empty name is refused too, since an empty scene in ScriptFile already means that
            // the file names none.
            if (!json["scene"].is_string() || json["scene"].get<std::string>().empty()) {
                error = path + ": \"scene\" must name a scene";
                return std::nullopt;
            }
            script.scene = json["scene"].get<std::string>();
        }
        // A missing key leaves the mode off. The file can only switch sandbox on; a false here
        // does not cancel --sandbox.
        if (json.contains("sandbox")) {
            if (!json["sandbox"].is_boolean()) {
                error = path + ": \"sandbox\" must be true or false";
                return std::nullopt;
            }
            script.sandbox = json["sandbox"].get<bool>();
        }
        // Without "steps" the field stays null and travels on as such. Moving empties the member
        // inside json, which is not read again afterwards.
        if (json.contains("steps")) script.steps = std::move(json["steps"]);
    } else {
        // Whatever is not an object lands here, even a lone number or string, so this branch does
        // not prove that the steps are a list.
        script.steps = std::move(json);
    }
    return script;
}

// Reads the file, prepares the world, steps it until the script is done or time runs out, then
// reports. Problems found before the first frame go to stderr with exit code 2; failures while
// running go to stdout with exit code 1.
int RunScript(const ScriptOptions& options) {
    std::string error;
    std::optional<ScriptFile> file = ReadScriptFile(options.scriptFile, error);
    if (!file) {
        std::cerr << "skirmish script: cannot use the input script \"" << options.scriptFile << "\": " << error << "\n";
        return kExitUsage;
    }
    // The command line wins over the file, and the file over the default: --scene A with a file
    // naming B starts in A.
    const std::string scene = !options.scene.empty() ? options.scene : !file->scene.empty() ? file->scene : kDefaultScene;

    // Set before the scene is loaded, so that whatever reads the mode during loading finds it. The
    // flag lives in the GameManager instance, not in this world.
    if (options.sandbox || file->sandbox) GameManager::Instance().Sandbox = true;
    World world;
    Screen& screen = Screen::Of(world);
    // The size must be in place before the scene loads and the script's pixel positions are used.
    // The screenshots below use the same numbers, so a tap at a given point matches the picture.
    screen.width = options.screenWidth;
    screen.height = options.screenHeight;
    if (!world.LoadSceneNow(scene)) {
        std::cerr << "skirmish script: cannot load the scene \"" << scene << "\" (see the log above)\n";
        return kExitUsage;
    }
    ScriptedInput& script = ScriptedInput::Of(world);
    // The steps are turned back into text because ScriptedInput loads from a string.
    if (!script.LoadFromString(file->steps.dump(), options.scriptFile)) {
        std::cerr << "skirmish script: cannot use the input script \"" << options.scriptFile
                  << "\" (see the log above)\n";
        return kExitUsage;
    }

    // Pictures are taken between frames: drawing steps the world, which must
    // not happen inside the input phase that runs the step.
    std::vector<std::string> pendingShots;
#ifdef SKIRMISH_HAS_VIEWER
    // Without a display no taker is installed. With one, the taker merely queues the path and
    // reports success, so a picture that cannot be written is discovered later, in
    // takePendingShots.
    if (viewer::HasDisplay())
        script.SetScreenshotTaker([&pendingShots](World&, const std::string& path, std::string&) {
            pendingShots.push_back(path);
            return true;
        });
#endif
    // Returns false when a picture could not be written, which ends the run. In a build without
    // the viewer nothing is ever queued and it returns true.
    auto takePendingShots = [&]() -> bool {
#ifdef SKIRMISH_HAS_VIEWER
        for (const std::string& path : pendingShots) {
            viewer::SnapshotOptions shot;
            shot.outputPath = path;
            shot.width = options.screenWidth;
            shot.height = options.screenHeight;
            // The frame the screenshot step ran in, not a later one: another
            // frame would run the script's next steps into the picture.
            shot.stepFirst = false;
            // A busy X server can refuse a new connection for a moment; one more try after a pause.
            if (viewer::Snapshot(world, shot) != kExitOk) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // The second refusal is final: the remaining pictures are dropped and the command
                // exits with 1.
                if (viewer::Snapshot(world, shot) != kExitOk) {
                    std::cout << fmt::format("script failed: screenshot \"{}\" not written\n", path);
                    return false;
                }
            }
        }
#endif
        // Emptied after each frame, or the next call would take the same pictures again and
        // overwrite them with a later frame.
        pendingShots.clear();
        return true;
    };

    // The fixed length of a frame: 60 frames per second give 1/60, about 0.0167 s. The option's
    // lower limit of 1 rules out a division by zero.
    const float frameSeconds = 1.0f / options.fps;
    int frames = 0;
    // Time is compared before each frame, so the last one may carry the clock slightly past the
    // limit. A script without remaining steps does not enter the loop.
    while (!script.done() && world.time.unscaledTime < options.maxSeconds) {
        world.Step(frameSeconds);
        ++frames;
        // Called after every single step, so a queued picture shows the frame that asked for it.
        if (!takePendingShots()) return kExitFailed;
    }
    // Asked before done(), so a failed step gets its own message however the loop ended.
    if (script.failed()) {
        std::cout << fmt::format("script failed at step {} of {}: {}\n", script.failedStep(), script.stepCount(),
                                 script.failure());
        return kExitFailed;
    }
    // Not failed and not done leaves one explanation: the time limit was reached.
    if (!script.done()) {
        std::cout << fmt::format("script not finished after {:.2f} s: at step {} of {}, scene \"{}\"\n",
                                 world.time.unscaledTime, script.stepIndex(), script.stepCount(),
                                 world.activeSceneName());
        return kExitFailed;
    }
    // Taken before the extra running time, so the final message tells when the script ended. The
    // frame count leaves out the extra frames for the same reason.
    double finishedAt = world.time.unscaledTime;
    world.RunFor(options.afterSeconds, options.fps);
    std::cout << fmt::format("script done after {} frames ({:.2f} s), scene \"{}\"\n", frames, finishedAt,
                             world.activeSceneName());
    return kExitOk;
}

// The parser fills the shared options after this setup function has returned, so the returned
// function keeps them alive by holding its own copy of the pointer.
const CommandRegistration registration{70, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<ScriptOptions>();
    auto* command = app.add_subcommand("script", "Run a scene headless under an input script");
    command->footer(kStepsHelp);
    command->add_option("file", options->scriptFile, "The input script (JSON list of steps, or {\"scene\", \"steps\"})")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--scene", options->scene,
                        "The scene to start in (assets/scenes/NAME.json); default: the script's, else GamePlay");
    command->add_flag("--sandbox", options->sandbox, "Sandbox mode: both teams placed by hand, no budget");
    command->add_option("--max-seconds", options->maxSeconds, "Give up after this much real time (up to a day)")
        ->default_val(120)
        ->check(FiniteRange(0.01, 86400.0));
    // Zero is allowed here, unlike for --max-seconds, and is the default: no extra time.
    command->add_option("--after", options->afterSeconds, "Keep running this long after the script ends (up to a day)")
        ->default_val(0)
        ->check(FiniteRange(0.0, 86400.0));
    command->add_option("--fps", options->fps, "Frames per second of the headless clock")
        ->default_val(60)
        ->check(FiniteRange(1.0, 1000.0));
    // Whole numbers cannot be NaN, so the library's own range check is enough for the width and
    // the height.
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
