// Scripted input: taps on screen points, world points and named interface
// elements, gestures over time, keys, waits, and bad scripts.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/SceneLoader.h"
#include "platform/input/InputModule.h"
#include "platform/input/ScriptedInput.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Button.h"

using namespace skirmish;

namespace {

// A level controller whose operations buttons are bound to in data.
class ClickRecorder : public Behaviour {
public:
    SKIRMISH_COMPONENT(ClickRecorder, Behaviour)
    std::vector<int> levelsPlayed;
    // Keeps the argument of each call in call order, so one comparison with {3} shows which button
    // fired and that it fired once.
    void PlayLevel(int level) { levelsPlayed.push_back(level); }
};
SKIRMISH_FIELDS(ClickRecorder)
SKIRMISH_REGISTER_COMPONENT(ClickRecorder, SKIRMISH_METHOD(ClickRecorder, PlayLevel));

// Fixed time step of the tests. Script durations turn into frame counts through it: 0.5 s is 30
// frames and 1 s is 60, and the frame bounds in the tests rest on that.
constexpr float kFrame = 1.0f / 60;

// Gives each test a world of its own. A test loads steps into script(), steps the world by hand or
// with RunScript, and reads the touches, keys and axes that result through input().
class Scripted : public ::testing::Test {
protected:
    // The member world is constructed before this body runs, so it is already current when a test
    // starts adding objects or loading scripts.
    Scripted() { world.MakeCurrent(); }
    InputModule& input() { return InputModule::Of(world); }
    ScriptedInput& script() { return ScriptedInput::Of(world); }
    // Runs frames until the script is done (or a frame limit), calling `each` after every frame.
    template <typename Each>
    int RunScript(Each&& each, int frameLimit = 600) {
        int frames = 0;
        // Asks done() before stepping, so a finished script costs no frame. The default limit of
        // 600 frames is 10 s; reaching it ends the loop without failing the test, so a caller that
        // relies on the script's end checks done() itself.
        while (!script().done() && frames < frameLimit) {
            world.Step(kFrame);
            ++frames;
            // Called after the step, so the callback sees the input of the frame just run,
            // including the last one, in which the script becomes done.
            each();
        }
        return frames;
    }
    int RunScript() {
        return RunScript([] {});
    }
    World world;
};

// Follows one tap from script to game code: the path names a button, the tap lands on its centre,
// and the onClick entry of the scene calls PlayLevel with its "arg".
TEST_F(Scripted, ATapOnANamedButtonRunsTheClickActionBoundInData) {
    Json scene = Json::parse(R"([
      {"name": "GameController", "components": [{"type": "ClickRecorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [
          {"name": "PlayButton", "components": [
            {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
             "anchoredPosition": [-20, 20], "sizeDelta": [160, 60]},
            {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "GameController", "component": "ClickRecorder",
                                             "method": "PlayLevel", "arg": 3}]}]},
          {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "GameController", "component": "ClickRecorder",
                                             "method": "PlayLevel", "arg": 9}]}]}
        ]}
      ]}
    ])");
    SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(scene, "menu.json"));
    auto* recorder = world.FindObjectOfType<ClickRecorder>();
    ASSERT_NE(recorder, nullptr);

    // The button's centre: 160x60 at the bottom-right corner, 20 in from each edge.
    auto centre = script().ElementCentre("Canvas/Panel/PlayButton");
    ASSERT_TRUE(centre.has_value());
    // Anchor and pivot [1, 0] put the button's own bottom-right corner at (1260, 20), with y
    // counted upwards. Half the size to the left and up gives (1180, 50), which holds for a screen
    // 1280 wide.
    EXPECT_EQ(*centre, (Vector2{1280 - 20 - 80, 20 + 30}));

    // Stays in place for both scripts of this test, so the counts below take in all that is logged
    // from here on.
    LogCapture log;
    ASSERT_TRUE(script().LoadFromString(
        R"([{"tapUI": "Canvas/Panel/PlayButton"}, {"tapUI": "Canvas/Panel/Hidden"}, {"tapUI": "Canvas/Nowhere"}])"));
    RunScript();
    EXPECT_TRUE(script().done());
    // The hidden button would have added a 9, so a lone 3 also shows that the inactive element was
    // not clicked.
    EXPECT_EQ(recorder->levelsPlayed, (std::vector<int>{3}));
    // The first step without its element fails the script; the rest never runs.
    EXPECT_TRUE(script().failed());
    EXPECT_EQ(script().failure(), "Scripted input: no interface element 'Canvas/Panel/Hidden' is shown");
    EXPECT_EQ(log.Count(LogLevel::Error, "Scripted input: no interface element 'Canvas/Panel/Hidden' is shown"), 1);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Scripted input: no interface element 'Canvas/Nowhere' is shown"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "Scripted input: 'Canvas/Panel/PlayButton' is covered or catches no pointer at its centre"), 0);

    // A panel without a raycast target catches nothing: the tap lands, with a warning.
    script().LoadFromString(R"([{"tapUI": "Canvas/Panel"}])");
    // The earlier script ended in failure, and loading a new one starts afresh: this run gets as
    // far as its own tap.
    RunScript();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Scripted input: 'Canvas/Panel' is covered or catches no pointer at its centre"));
    // The panel fills the canvas, so its centre lies at x = 640, well left of the button, which
    // spans 1100 to 1260. The tap must not add a second click.
    EXPECT_EQ(recorder->levelsPlayed.size(), 1u);
}

struct PinchCase {
    const char* name;
    float fromDistance, toDistance;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PinchCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Scripted.
class Pinch : public Scripted, public ::testing::WithParamInterface<PinchCase> {};

TEST_P(Pinch, TwoTouchesMoveBetweenTheDistances) {
    const PinchCase& c = GetParam();
    // Doubled braces come out of fmt as single JSON braces; the two plain {} take the distances.
    ASSERT_TRUE(script().LoadFromString(fmt::format(
        R"([{{"pinch": {{"center": [640, 360], "from": {}, "to": {}, "seconds": 0.5}}}}])", c.fromDistance,
        c.toDistance)));
    std::vector<float> distances;
    std::vector<TouchPhase> firstPhases;
    RunScript([&] {
        // Skips frames without both fingers down, so that the samples hold nothing but the pinch
        // itself.
        if (input().touchCount() != 2) return;
        Touch a = input().GetTouch(0), b = input().GetTouch(1);
        EXPECT_NE(a.fingerId, b.fingerId);
        // The fingers move symmetrically: their midpoint stays on "center" while the distance
        // between them changes.
        EXPECT_EQ((a.position + b.position) / 2, (Vector2{640, 360}));
        distances.push_back(Vector2::Distance(a.position, b.position));
        firstPhases.push_back(a.phase);
    });
    // Let the fingers' release be seen.
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(input().touchCount(), 0);

    // About 30 frames are expected, and 20 leaves slack. Being an ASSERT, it also guards front(),
    // back() and index 1 below against too few samples.
    ASSERT_GE(distances.size(), 20u);  // half a second at 60 frames a second
    EXPECT_NEAR(distances.front(), c.fromDistance, 1e-3f);
    EXPECT_NEAR(distances.back(), c.toDistance, 1e-3f);
    EXPECT_EQ(firstPhases.front(), TouchPhase::Began);
    EXPECT_EQ(firstPhases[1], TouchPhase::Moved);
    bool apart = c.toDistance > c.fromDistance;
    // Compares neighbours, so the distance may never turn back on its way. Equal values pass,
    // since a finger may rest for a frame at either end.
    for (size_t i = 1; i < distances.size(); ++i) {
        if (apart) EXPECT_GE(distances[i], distances[i - 1]) << "frame " << i;
        else EXPECT_LE(distances[i], distances[i - 1]) << "frame " << i;
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Gestures, Pinch,
                         ::testing::Values(PinchCase{"together", 200, 100}, PinchCase{"apart", 80, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scripted, ATapOnAWorldPointLandsWhereTheMainCameraSeesIt) {
    GameObject& cameraObject = world.CreateGameObject("Main Camera");
    cameraObject.tag = "MainCamera";
    Camera& camera = cameraObject.AddComponent<Camera>();
    Vector3 target{2, 1, 10};
    // The expected point comes from the camera itself, so the test does not depend on its field of
    // view or on the screen's size. The z it returns is the depth, positive in front of the
    // camera.
    Vector3 expected = camera.WorldToScreenPoint(target);
    ASSERT_GT(expected.z, 0);

    // Two taps on the same visible point measure the spacing between taps; the third point lies
    // behind the camera and ends the script with an error.
    ASSERT_TRUE(script().LoadFromString(R"([{"tapWorld": [2, 1, 10]}, {"tapWorld": [2, 1, 10]}, {"tapWorld": [0, 0, -10]}])"));
    LogCapture log;
    std::vector<Vector2> began;
    std::vector<int> beganAtFrame;
    int frame = 0;
    RunScript([&] {
        ++frame;
        for (const Touch& touch : input().touches())
            if (touch.phase == TouchPhase::Began) {
                began.push_back(touch.position);
                beganAtFrame.push_back(frame);
            }
    });
    // Two touches for three steps: the failing step puts no finger down. The size is also needed
    // before began[0] and beganAtFrame[1] are read.
    ASSERT_EQ(began.size(), 2u);
    EXPECT_NEAR(began[0].x, expected.x, 1e-3f);
    EXPECT_NEAR(began[0].y, expected.y, 1e-3f);
    // A tap is one frame down and one up, and the next follows at once.
    EXPECT_EQ(beganAtFrame[1] - beganAtFrame[0], 2);
    EXPECT_TRUE(script().failed());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scripted input: world point (0, 0, -10) is behind the main camera"));

    // In front of the camera at depth 10, but 500 to the side, nearly 89 degrees off its axis.
    // That is a different error from a point behind the camera.
    script().LoadFromString(R"([{"tapWorld": [500, 0, 10]}])");
    RunScript();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scripted input: world point (500, 0, 10) is off the screen"));

    // The camera stays in the world and only loses its tag. The same point that was tapped above
    // now fails, so the tag is what makes it the main camera.
    cameraObject.tag = "Untagged";
    script().LoadFromString(R"([{"tapWorld": [2, 1, 10]}])");
    RunScript();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scripted input: no main camera to see world point (2, 1, 10)"));
}

TEST_F(Scripted, ADragOverWorldPointsVisitsOnePointAFrameThenLifts) {
    GameObject& cameraObject = world.CreateGameObject("Main Camera");
    cameraObject.tag = "MainCamera";
    Camera& camera = cameraObject.AddComponent<Camera>();
    // Must match the points in the script text below. The depths differ (10, 12 and 9), so each
    // point has to be projected by itself.
    const Vector3 points[] = {{-2, 0, 10}, {0, 1, 12}, {3, 0, 9}};
    ASSERT_TRUE(script().LoadFromString(R"([{"dragWorld": [[-2, 0, 10], [0, 1, 12], [3, 0, 9]]}])"));
    std::vector<Touch> seen;
    RunScript([&] {
        // Stores each touch of each frame. With a single finger, the size is the number of frames
        // it was reported in: three points and one lift make 4.
        for (const Touch& touch : input().touches()) seen.push_back(touch);
    });
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const Vector3 expected = camera.WorldToScreenPoint(points[i]);
        EXPECT_NEAR(seen[i].position.x, expected.x, 1e-3f) << i;
        EXPECT_NEAR(seen[i].position.y, expected.y, 1e-3f) << i;
        // The lift must not share a frame with the last point; it comes in a frame of its own,
        // which is seen[3].
        EXPECT_NE(seen[i].phase, TouchPhase::Ended) << i;
    }
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
}

TEST_F(Scripted, ExpectationsPassOrStopTheScriptWithOneMessage) {
    Json scene = Json::parse(R"([
      {"name": "Panel", "active": false, "children": [{"name": "Label", "components": [{"type": "Text", "text": "3/120"}]}]},
      {"name": "Clicks", "components": [{"type": "ClickRecorder"}, {"type": "Text", "text": "x", "fontSize": 30}]}
    ])");
    SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(scene, "expect.json"));
    struct Case {
        const char* step;
        const char* failure;  // empty: the expectation holds
    };
    // The first three hold and the other four fail, each with its own message. A label under an
    // inactive panel is still found, and "found" reports the actual value, or which object or
    // field is missing.
    const Case cases[] = {
        {R"({"expect": "Panel/Label", "text": "3/120"})", ""},
        {R"({"expect": "Panel", "active": false})", ""},
        {R"({"expect": "Clicks", "component": "Text", "field": "fontSize", "equals": 30})", ""},
        {R"({"expect": "Panel/Label", "text": "4/120"})",
         R"(expect: step 1: expected 'Panel/Label' text "4/120", found "3/120")"},
        {R"({"expect": "Panel", "active": true, "within": 0.5})",
         "expect: step 1: expected 'Panel' active true within 0.5 s, found not active"},
        {R"({"expect": "Nowhere", "active": true, "within": 100})",
         "expect: step 1: expected 'Nowhere' active true, found no object 'Nowhere'"},
        {R"({"expect": "Clicks", "component": "Text", "field": "speed", "equals": 1})",
         "expect: step 1: expected 'Clicks' Text.speed 1, found no field Text.speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        LogCapture log;
        // The added "wait" gives a passing expectation a step to go on to, while a failing one
        // must stop before it. The name "expect" becomes the prefix of the messages.
        ASSERT_TRUE(script().LoadFromString(std::string("[") + c.step + R"(, {"wait": 0}])", "expect"));
        const int frames = RunScript();
        EXPECT_TRUE(script().done());
        // Waiting out 0.5 s takes about 30 frames and fits. Waiting 100 s would take 6000, so
        // RunScript would stop at its limit of 600.
        EXPECT_LT(frames, 60);  // a missing object does not wait for "within"
        if (*c.failure == 0) {
            EXPECT_FALSE(script().failed());
            EXPECT_TRUE(log.lines().empty());
        } else {
            ASSERT_TRUE(script().failed());
            EXPECT_EQ(script().failure(), c.failure);
            EXPECT_EQ(log.Count(LogLevel::Error, c.failure), 1);
            // Together with the count above, this means the failure is logged once and nothing
            // else is logged beside it.
            EXPECT_EQ(log.lines().size(), 1u);
        }
    }

    // "within" keeps looking until the value comes.
    GameObject* panel = nullptr;
    for (GameObject* root : world.RootObjects())
        if (root->name == "Panel") panel = root;
    // The last case in the loop left the script failed. Loading clears that, or the final check of
    // failed() could not pass.
    ASSERT_TRUE(script().LoadFromString(R"([{"expect": "Panel", "active": true, "within": 5}])", "expect"));
    world.Step(kFrame);
    world.Step(kFrame);
    // Two frames with the panel still inactive are far short of 5 s, so the step must be pending,
    // neither passed nor given up.
    EXPECT_FALSE(script().done());
    panel->SetActive(true);
    RunScript();
    EXPECT_FALSE(script().failed());
}

TEST_F(Scripted, HoldsAndMovesLastTheirSecondsAlongTheirPoints) {
    ASSERT_TRUE(script().LoadFromString(
        R"([{"hold": [100, 100], "seconds": 0.5}, {"move": [[0, 0], [100, 0], [100, 100]], "seconds": 1}])"));
    int heldFrames = 0;
    std::vector<Vector2> moved;
    RunScript([&] {
        if (input().touchCount() != 1) return;
        Touch touch = input().GetTouch(0);
        // The move ends at (100, 100), the very point of the hold. Without moved.empty(), its last
        // frames would be counted as held and be missing from moved.
        if (touch.position == Vector2{100, 100} && moved.empty()) ++heldFrames;
        else moved.push_back(touch.position);
    });
    // Half a second of 60 frames a second, give or take the frames that press and release.
    EXPECT_GE(heldFrames, 29);
    EXPECT_LE(heldFrames, 33);
    ASSERT_GE(moved.size(), 55u);
    EXPECT_EQ(moved.front(), (Vector2{0, 0}));
    EXPECT_EQ(moved.back(), (Vector2{100, 100}));
    // Half-way in time is the corner of the path.
    Vector2 middle = moved[moved.size() / 2];
    // The two legs are 100 long each, so the corner lies at half the path. At 200 a second the
    // finger covers about 3.3 a frame, and a tolerance of 6 allows for less than two frames.
    EXPECT_NEAR(middle.x, 100, 6);
    EXPECT_NEAR(middle.y, 0, 6);
}

TEST_F(Scripted, ANewScriptLiftsTheFingersOfAGestureCutShort) {
    ASSERT_TRUE(script().LoadFromString(R"([{"hold": [300, 300], "seconds": 10}])"));
    for (int frame = 0; frame < 5; ++frame) world.Step(kFrame);
    ASSERT_EQ(input().touchCount(), 1);
    // Replaces the hold after 5 of its 600 frames. The new script touches nothing, so a finger
    // seen after this can only be the old one.
    ASSERT_TRUE(script().LoadFromString(R"([{"wait": 1}])"));
    world.Step(kFrame);
    ASSERT_EQ(input().touchCount(), 1);
    // The finger is not just dropped: it is reported for one more frame as Ended, so that whatever
    // follows the touch sees it lift, and it is gone the frame after.
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
    world.Step(kFrame);
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(Scripted, AKeyIsPressedForOneFrame) {
    // Takes three frames: key down, key up, then the axis. The up frame belongs to the key step,
    // so the axis is not set until the third.
    ASSERT_TRUE(script().LoadFromString(R"([{"key": "Escape"}, {"axis": "Vertical 3", "value": -0.5}])"));
    world.Step(kFrame);
    EXPECT_TRUE(input().GetKeyDown(KeyCode::Escape));
    world.Step(kFrame);
    // In the frame of release GetKey is already false while GetKeyUp is true.
    EXPECT_FALSE(input().GetKey(KeyCode::Escape));
    EXPECT_TRUE(input().GetKeyUp(KeyCode::Escape));
    world.Step(kFrame);
    EXPECT_EQ(input().GetAxis("Vertical 3"), -0.5f);
    EXPECT_TRUE(script().done());
}

// A screenshot is of the frame its step ran in, with nothing of the steps after it.
TEST_F(Scripted, AScreenshotsFrameHoldsNoneOfTheNextStepsInputWithOrWithoutADisplay) {
    // The order matters: the second pass sets the taker to nullptr before it steps the world, so
    // the lambda holding a reference to the first pass's taken is not called after that vector is
    // gone.
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "display" : "no display");
        std::vector<std::string> taken;
        if (display)
            script().SetScreenshotTaker([&taken](World&, const std::string& path, std::string&) {
                taken.push_back(path);
                return true;
            });
        else
            script().SetScreenshotTaker(nullptr);
        ASSERT_TRUE(script().LoadFromString(R"([{"screenshot": "a.png"}, {"key": "Escape"}])"));
        world.Step(kFrame);
        // Without a taker the step takes no picture and does not fail, yet still uses up its
        // frame, so the key comes in the same frame in both passes.
        EXPECT_EQ(taken.size(), display ? 1u : 0u);
        EXPECT_FALSE(input().GetKey(KeyCode::Escape)) << "the key is pressed in the screenshot's frame";
        world.Step(kFrame);
        EXPECT_TRUE(input().GetKeyDown(KeyCode::Escape));
        world.Step(kFrame);
        EXPECT_TRUE(script().done());
    }
}

TEST_F(Scripted, WaitsCountGameTimeOrRealTime) {
    world.time.timeScale = 0;  // a finished level freezes the game
    // The first wait runs on real time and the second on game time, so with the clock frozen the
    // script must get past "Return" and stick before "Space".
    ASSERT_TRUE(script().LoadFromString(R"([{"waitReal": 0.5}, {"key": "Return"}, {"wait": 0.5}, {"key": "Space"}])"));
    bool returnPressed = false, spacePressed = false;
    // 120 frames are 2 s of real time, four times what the first wait needs. If the second wait
    // counted real time too, "Space" would be pressed within them.
    for (int frame = 0; frame < 120; ++frame) {
        world.Step(kFrame);
        // GetKeyDown is true for a single frame, so the results are gathered over the loop instead
        // of being read at its end.
        returnPressed = returnPressed || input().GetKeyDown(KeyCode::Return);
        spacePressed = spacePressed || input().GetKeyDown(KeyCode::Space);
    }
    EXPECT_TRUE(returnPressed);   // real time ran on
    EXPECT_FALSE(spacePressed);   // game time stood still
    EXPECT_FALSE(script().done());

    world.time.timeScale = 1;
    // The wait has its full 0.5 s of game time still to go, about 30 frames; 40 leaves some slack.
    for (int frame = 0; frame < 40 && !spacePressed; ++frame) {
        world.Step(kFrame);
        spacePressed = input().GetKeyDown(KeyCode::Space);
    }
    EXPECT_TRUE(spacePressed);
}

struct BadScript {
    const char* name;
    // The cases keep bare pointers, so the text must outlive them. String literals do, and so does
    // kDeepSteps, being a constant at namespace scope.
    const char* text;
    const char* expectedError;
};
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class BadScripts : public Scripted, public ::testing::WithParamInterface<BadScript> {};

// Far past any script's depth: refused before it is parsed.
const std::string kDeepSteps = "[{\"tap\":\n" + std::string(100000, '[') + std::string(100000, ']') + "}]";

TEST_P(BadScripts, AreRefusedWithOneMessageAndChangeNothing) {
    // Two good steps to measure against. The case "unknown_step" starts with a valid step:
    // replacing by it would leave a count of one and appending it three, while a refused load
    // leaves two.
    ASSERT_TRUE(script().LoadFromString(R"([{"wait": 1}, {"wait": 1}])", "good.json"));
    // Starts after the good load, so the single line expected below has to come from the refused
    // one.
    LogCapture log;
    EXPECT_FALSE(script().LoadFromString(GetParam().text, "bad.json"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text, GetParam().expectedError);
    EXPECT_EQ(script().stepCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadScripts,
    ::testing::Values(
        BadScript{"not_json", "[{", "bad.json: not valid JSON"},
        BadScript{"not_a_list", R"({"tap": [1, 2]})", "bad.json: an input script must be a list of steps"},
        BadScript{"unknown_step", R"([{"wait": 1}, {"jump": 3}])",
                  "bad.json: step 2: unknown step (expected tap, hold, move, dragWorld, pinch, key, axis, wait, waitReal, "
                  "expect or screenshot)"},
        BadScript{"bad_point", R"([{"tap": [1]}])", "bad.json: step 1: tap must be a screen point [x, y]"},
        BadScript{"hold_without_seconds", R"([{"hold": [1, 2]}])",
                  "bad.json: step 1: a hold names one point and \"seconds\""},
        BadScript{"negative_wait", R"([{"wait": -1}])", "bad.json: step 1: \"wait\" must be seconds >= 0"},
        BadScript{"unknown_key", R"([{"key": "Jump"}])", "bad.json: step 1: unknown key \"Jump\""},
        BadScript{"stray_field", R"([{"tap": [1, 2], "seconds": 3}])", "bad.json: step 1: unknown key \"seconds\""},
        BadScript{"short_move", R"([{"move": [[1, 2]]}])",
                  "bad.json: step 1: \"move\" must list at least two screen points"},
        BadScript{"nested_too_deep", kDeepSteps.c_str(),
                  "bad.json: line 2: arrays and objects nested more than 1000 levels deep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scripted, AMissingFileIsReported) {
    LogCapture log;
    // Here the path itself stands in the message where a loaded string has its given name.
    EXPECT_FALSE(script().LoadFromFile("/nonexistent/script.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/nonexistent/script.json: cannot read the input script"));
}

}  // namespace
