#pragma once
// The viewer's entry points for the command line: a live window on a running
// world (`skirmish battle --watch`, `skirmish play`) and one rendered frame
// written to a PNG (`skirmish snapshot`).
//
// The caller builds the world (loads a scene, sets up a battle) and keeps
// owning it; the viewer only steps it, draws it and feeds it input and sound.
// Both calls return an exit code of the `skirmish` command: 0 done, 1 the
// window or drawing failed, 2 no display (after printing
// kNoDisplayMessage to stderr), so a caller can `return viewer::Watch(...)`.

#include <functional>
#include <string>

namespace skirmish {
class World;
}

namespace skirmish::viewer {

inline constexpr const char* kNoDisplayMessage = "no display: set DISPLAY or run under xvfb-run";

struct WatchOptions {
    int windowWidth = 1280;
    int windowHeight = 720;
    std::string title = "Skirmish";
    bool startPaused = false;
    // Called after every world frame (for instance to notice the end of a
    // battle); returning false closes the window.
    std::function<bool(World&)> keepRunning;
    // Where F12 writes screenshots ("skirmish-<frame>.png").
    std::string screenshotFolder = ".";
};

// Runs `world` in real time in a window until the window is closed (or
// keepRunning says stop). Keys: Space pause, 1/2/4 speed, F1 inspector,
// right-drag / WASD+QE / wheel free camera, C back to the scene's camera,
// T the battle camera's follow mode, F12 a screenshot, Escape the back key.
int Watch(World& world, const WatchOptions& options = {});

struct SnapshotOptions {
    std::string outputPath;  // the PNG to write
    int width = 1280;
    int height = 720;
    float atSeconds = 0;  // game time run (at 60 frames a second) before the picture
    // Run at least one frame first, so every object has started before it is
    // drawn. A caller that has just stepped the world itself (a script's
    // screenshot) turns this off to get exactly the frame it reached.
    bool stepFirst = true;
    // Frames drawn to measure drawing time; the last one is written.
    int frames = 1;
    // Print the drawing time per frame (mean and worst) to stdout.
    bool report = false;
    // Platform quality level to draw at (0 "Very Low" .. 5 "Ultra"), set after
    // the game applied the player's choice; below 0 keeps that choice.
    int qualityLevel = -1;
};

// Advances `world` by options.atSeconds of game time (at least a frame unless
// options.stepFirst is off), draws it offscreen and
// writes the PNG. Nothing is written unless drawing succeeded.
int Snapshot(World& world, const SnapshotOptions& options);

// True when a window system is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool HasDisplay();

}  // namespace skirmish::viewer
