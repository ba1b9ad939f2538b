#pragma once
// Input from a script, for headless runs and end-to-end tests. A script is a
// JSON list of steps, run one after the other:
//
//   {"tap": [x, y]}                         a finger down and up at a screen point
//   {"tapWorld": [x, y, z]}                 the same at a world point seen by the main camera
//   {"tapUI": "Canvas/Panel/PlayButton"}    the same at the centre of an interface element
//   {"hold": [x, y], "seconds": 1}          a finger held still (also "holdWorld", "holdUI")
//   {"move": [[x0, y0], [x1, y1]], "seconds": 0.5}
//                                           a finger dragged along the points
//   {"dragWorld": [[x0, y0, z0], [x1, y1, z1], ...]}
//                                           a finger held on the world points seen by the
//                                           main camera, one point a frame, lifted after the last
//   {"pinch": {"center": [x, y], "from": 200, "to": 100, "seconds": 0.5}}
//                                           two fingers, their distance going from..to
//   {"key": "Escape"}                       a key pressed for one frame
//   {"axis": "Vertical", "value": 1}        a device axis value (held until changed)
//   {"wait": 1.5}                           game time (stretched by the time scale)
//   {"waitReal": 1.5}                       real time (also runs while the game is frozen)
//   {"expect": "Canvas/Panel/Label", "text": "3/120"}
//   {"expect": "Canvas/BattleCompleted", "active": true, "within": 300}
//   {"expect": "BattleManager", "component": "NPCManager", "field": "TeamACount", "equals": 10}
//                                           a label's text, an object's active state or a
//                                           reflected field equals the value (numbers within
//                                           1e-4); "within" keeps looking for that many
//                                           seconds of game time
//   {"screenshot": "setup.png"}             a picture of the frame (where a display exists)
//
// Gestures ("hold", "move", "pinch") last real seconds, so they also work
// while the game's time is stopped. A tap waits until the script's previous
// fingers have lifted, so taps follow each other every second frame. A step
// whose target cannot be found (no main camera, a world point behind it or
// off the screen, no such element or object) and an expectation that does
// not hold fail the script: one error is written and no later step runs. A
// tap on an element that something else covers warns and lands all the same.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace skirmish {

class InputModule;

struct ScriptStep {
    enum class Kind { Tap, Hold, Move, Drag, Pinch, Key, Axis, Wait, WaitReal, Expect, Screenshot };
    enum class Target { Screen, World, Interface };
    Kind kind = Kind::Wait;
    Target target = Target::Screen;
    std::vector<Vector2> points;  // screen points (tap, hold, move; the pinch centre)
    Vector3 worldPoint;
    std::vector<Vector3> worldPoints;  // dragWorld
    std::string elementPath;
    std::string name;             // key or axis name
    float value = 0;              // axis value
    float seconds = 0;
    float fromDistance = 0, toDistance = 0;
    // Expect: what is compared ("text", "active" or "field") and the value it must have.
    std::string expectWhat;
    std::string component;
    Json expected;
    std::string where;  // "script.json: step 3", for messages
};

// Parses a script; throws DataError naming `source` and the step for bad input.
std::vector<ScriptStep> ParseInputScript(const Json& script, const std::string& source);

class ScriptedInput : public WorldModule {
public:
    explicit ScriptedInput(World& world);
    static ScriptedInput& Of(World& world) { return world.Module<ScriptedInput>(); }

    // Replaces the script; false (one error logged, nothing changed) for bad input.
    bool LoadFromString(const std::string& text, const std::string& source = "script");
    bool LoadFromFile(const std::string& path);
    void Load(std::vector<ScriptStep> steps);

    bool done() const { return next_ >= steps_.size() && !active_; }
    // A step failed (its target was missing or an expectation did not hold);
    // the script stopped there and `failure()` says why.
    bool failed() const { return failure_.has_value(); }
    const std::string& failure() const { return *failure_; }
    // The 1-based number of the step that failed.
    size_t failedStep() const { return failedStep_; }

    // Takes the pictures of "screenshot" steps: true when written, else false with `error` set.
    using ScreenshotTaker = std::function<bool(World& world, const std::string& path, std::string& error)>;
    void SetScreenshotTaker(ScreenshotTaker taker) { screenshotTaker_ = std::move(taker); }
    size_t stepIndex() const { return next_; }
    size_t stepCount() const { return steps_.size(); }

    // Screen point of an interface element by object path ("Canvas/Panel/Button"), if it is shown.
    std::optional<Vector2> ElementCentre(const std::string& path) const;
    // The shown element at an object path, or null.
    Transform* ElementTransform(const std::string& path) const;

private:
    // Pushes this frame's events; called by the input module before each input phase.
    void Feed(InputModule& input);
    bool StartStep(const ScriptStep& step, InputModule& input);
    // Advances the running step by one frame; true when it has finished.
    bool Advance(InputModule& input);
    std::optional<Vector2> ScreenPointOf(const ScriptStep& step);
    // Stops the script with one error.
    void Fail(const ScriptStep& step, const std::string& why);
    // Whether an expectation holds now; `found` describes what was there.
    bool ExpectationHolds(const ScriptStep& step, std::string& found, bool& objectMissing) const;
    GameObject* ObjectAtPath(const std::string& path) const;

    World& world_;
    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
    struct ActiveStep {
        ScriptStep step;
        std::vector<Vector2> resolved;  // resolved screen points
        double startTime = 0;           // game or real, by step kind
        size_t reached = 0;             // dragWorld: the point the finger is on
    };
    std::optional<ActiveStep> active_;
    std::optional<std::string> failure_;
    size_t failedStep_ = 0;
    ScreenshotTaker screenshotTaker_;
};

}  // namespace skirmish
