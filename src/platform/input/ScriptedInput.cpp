/*
 * Plays a JSON list of steps (taps, drags, keys, waits, checks on the scene, screenshots) into a
 * world's input module. The whole list is checked and turned into ScriptStep values before any of
 * it runs, and Load puts the cursor `next_` on the first one. From then on the feeder registered
 * in the constructor calls Feed before each input phase. Feed starts steps with StartStep and
 * keeps one that needs more time in `active_`, where Advance carries it on frame by frame. A
 * failure while running goes through Fail, which ends the script; Feed then does nothing until the
 * next Load.
 */
#include "platform/input/ScriptedInput.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/input/InputModule.h"
#include "platform/input/KeyCode.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace skirmish {

namespace {

// Fingers a script uses; high ids keep clear of a real screen's fingers.
constexpr int kScriptFinger = 100;
// Put down only by a pinch. FingersOnScreen, Load and Fail test for both ids by name, so a further
// script finger would have to be added in all three.
constexpr int kScriptSecondFinger = 101;

// Checked access to one JSON object of a script. It keeps a reference, so the JSON must outlive
// the reader; `where` is put before every error message.
struct StepReader {
    const Json& step;
    std::string where;

    // Ends the parse of the whole script: the DataError passes through ParseInputScript, and
    // LoadFromString catches and logs it.
    [[noreturn]] void Fail(const std::string& why) const { throw DataError(where + ": " + why); }

    Vector2 Point(const Json& value, const char* what) const {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
            Fail(std::string(what) + " must be a screen point [x, y]");
        return {value[0].get<float>(), value[1].get<float>()};
    }
    Vector3 WorldPoint(const Json& value, const char* what) const {
        if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
            !value[2].is_number())
            Fail(std::string(what) + " must be a world point [x, y, z]");
        return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
    }
    // An absent optional key reads as 0. The pinch distances are read here too, since they follow
    // the same rule of a number that is not negative.
    float Seconds(const char* key, bool required) const {
        if (!step.contains(key)) {
            if (required) Fail(std::string("needs \"") + key + "\"");
            return 0;
        }
        const Json& value = step[key];
        if (!value.is_number() || value.get<float>() < 0) Fail(std::string("\"") + key + "\" must be seconds >= 0");
        return value.get<float>();
    }
    // The type is tested first, so the string is never asked of another kind of value. A null
    // value fails here as well, which the "component" key of an expectation relies on.
    std::string Text(const Json& value, const char* what) const {
        if (!value.is_string() || value.get<std::string>().empty()) Fail(std::string(what) + " must be a non-empty string");
        return value.get<std::string>();
    }
    // A stray or misspelt key fails the load instead of being ignored: a tap that also has
    // "seconds" is rejected with that key's name.
    void OnlyKeys(std::initializer_list<const char*> allowed) const {
        for (auto& [key, value] : step.items()) {
            bool known = false;
            for (const char* name : allowed) known = known || key == name;
            if (!known) Fail("unknown key \"" + key + "\"");
        }
    }
};

// The first key found in the order of the branches decides the kind, and OnlyKeys then rejects
// what does not belong to it. A step with both "tap" and "wait" is therefore read as a tap and
// fails on the unknown key "wait". Keys are looked up with contains() before they are read,
// because reading a missing key from a const object is not allowed.
ScriptStep ParseStep(const Json& json, const std::string& where) {
    StepReader reader{json, where};
    if (!json.is_object()) reader.Fail("a step must be an object");
    ScriptStep step;
    // A pointer step names its point in one of three ways.
    auto readPointing = [&](const char* screenKey, const char* worldKey, const char* uiKey) {
        if (json.contains(screenKey)) {
            step.target = ScriptStep::Target::Screen;
            step.points = {reader.Point(json[screenKey], screenKey)};
        } else if (json.contains(worldKey)) {
            step.target = ScriptStep::Target::World;
            step.worldPoint = reader.WorldPoint(json[worldKey], worldKey);
        } else {
            // The branches that call this have already found one of the three keys, so once the
            // other two are ruled out this one must be present.
            step.target = ScriptStep::Target::Interface;
            step.elementPath = reader.Text(json[uiKey], uiKey);
        }
    };
    if (json.contains("tap") || json.contains("tapWorld") || json.contains("tapUI")) {
        step.kind = ScriptStep::Kind::Tap;
        reader.OnlyKeys({"tap", "tapWorld", "tapUI"});
        // OnlyKeys lets all three names through, so the count is what refuses a tap with two
        // points.
        if (json.size() != 1) reader.Fail("a tap names one point");
        readPointing("tap", "tapWorld", "tapUI");
    } else if (json.contains("hold") || json.contains("holdWorld") || json.contains("holdUI")) {
        step.kind = ScriptStep::Kind::Hold;
        reader.OnlyKeys({"hold", "holdWorld", "holdUI", "seconds"});
        // The count alone would accept "hold" together with "holdUI"; such a step is stopped
        // below, where "seconds" is required.
        if (json.size() != 2) reader.Fail("a hold names one point and \"seconds\"");
        readPointing("hold", "holdWorld", "holdUI");
        step.seconds = reader.Seconds("seconds", true);
    } else if (json.contains("move")) {
        step.kind = ScriptStep::Kind::Move;
        reader.OnlyKeys({"move", "seconds"});
        const Json& points = json["move"];
        if (!points.is_array() || points.size() < 2) reader.Fail("\"move\" must list at least two screen points");
        for (const Json& point : points) step.points.push_back(reader.Point(point, "each point of \"move\""));
        // Without "seconds" the time is 0, and the finger goes straight to the last point, lifting
        // there in the next frame.
        step.seconds = reader.Seconds("seconds", false);
    } else if (json.contains("dragWorld")) {
        step.kind = ScriptStep::Kind::Drag;
        step.target = ScriptStep::Target::World;
        reader.OnlyKeys({"dragWorld"});
        const Json& points = json["dragWorld"];
        // One point is enough here, unlike for "move": the finger goes down on it and lifts there
        // a frame later.
        if (!points.is_array() || points.empty()) reader.Fail("\"dragWorld\" must list at least one world point");
        for (const Json& point : points) step.worldPoints.push_back(reader.WorldPoint(point, "each point of \"dragWorld\""));
    } else if (json.contains("pinch")) {
        step.kind = ScriptStep::Kind::Pinch;
        reader.OnlyKeys({"pinch"});
        const Json& pinch = json["pinch"];
        // A second reader for the nested object, so its messages name both the step and the pinch.
        StepReader inner{pinch, where + ": pinch"};
        if (!pinch.is_object()) inner.Fail("must be an object");
        inner.OnlyKeys({"center", "from", "to", "seconds"});
        if (!pinch.contains("center")) inner.Fail("needs \"center\"");
        step.points = {inner.Point(pinch["center"], "\"center\"")};
        step.fromDistance = inner.Seconds("from", true);
        step.toDistance = inner.Seconds("to", true);
        step.seconds = inner.Seconds("seconds", false);
    } else if (json.contains("key")) {
        step.kind = ScriptStep::Kind::Key;
        reader.OnlyKeys({"key"});
        step.name = reader.Text(json["key"], "\"key\"");
        KeyCode key;
        // The key is resolved here only to refuse a bad name while loading. StartStep resolves the
        // stored name again and counts on this check.
        if (!EnumFromName(step.name, key) || key == KeyCode::None) reader.Fail("unknown key \"" + step.name + "\"");
    } else if (json.contains("axis")) {
        step.kind = ScriptStep::Kind::Axis;
        reader.OnlyKeys({"axis", "value"});
        step.name = reader.Text(json["axis"], "\"axis\"");
        if (!json.contains("value") || !json["value"].is_number()) reader.Fail("needs a number \"value\"");
        // A value out of range is clamped, not refused: 3 becomes 1.
        step.value = Mathf::Clamp(json["value"].get<float>(), -1, 1);
    } else if (json.contains("wait") || json.contains("waitReal")) {
        // With both keys present the real-time wait is chosen, and OnlyKeys then refuses the
        // other.
        bool real = json.contains("waitReal");
        step.kind = real ? ScriptStep::Kind::WaitReal : ScriptStep::Kind::Wait;
        reader.OnlyKeys({real ? "waitReal" : "wait"});
        step.seconds = reader.Seconds(real ? "waitReal" : "wait", true);
    } else if (json.contains("expect")) {
        step.kind = ScriptStep::Kind::Expect;
        reader.OnlyKeys({"expect", "text", "active", "component", "field", "equals", "within"});
        step.elementPath = reader.Text(json["expect"], "\"expect\"");
        step.seconds = reader.Seconds("within", false);
        const bool text = json.contains("text"), active = json.contains("active"), field = json.contains("field");
        // The three flags add up as 0 or 1 each, so naming none of them fails just as naming two
        // does.
        if (text + active + field != 1) reader.Fail("an expectation names one of \"text\", \"active\" or \"field\"");
        if (text) {
            step.expectWhat = "text";
            if (!json["text"].is_string()) reader.Fail("\"text\" must be a string");
            step.expected = json["text"];
        } else if (active) {
            step.expectWhat = "active";
            if (!json["active"].is_boolean()) reader.Fail("\"active\" must be true or false");
            step.expected = json["active"];
        } else {
            step.expectWhat = "field";
            step.name = reader.Text(json["field"], "\"field\"");
            // A missing "component" is passed on as a null value, so it fails with the same
            // message as one of the wrong type.
            step.component = reader.Text(json.contains("component") ? json["component"] : Json(), "\"component\"");
            if (!json.contains("equals")) reader.Fail("a field expectation needs \"equals\"");
            step.expected = json["equals"];
        }
    } else if (json.contains("screenshot")) {
        step.kind = ScriptStep::Kind::Screenshot;
        reader.OnlyKeys({"screenshot"});
        // The screenshot's name travels in `elementPath`, and StartStep hands it to the screenshot
        // taker.
        step.elementPath = reader.Text(json["screenshot"], "\"screenshot\"");
    } else {
        reader.Fail("unknown step (expected tap, hold, move, dragWorld, pinch, key, axis, wait, waitReal, expect or "
                    "screenshot)");
    }
    // Kept for the messages of expectations and screenshots that fail while the script runs.
    step.where = where;
    return step;
}

// The steps that put a finger down, which Feed holds back while an earlier finger is still there.
// A new gesture kind must be listed here, or it could press the same finger id before the last
// press has ended.
bool UsesFingers(const ScriptStep& step) {
    return step.kind == ScriptStep::Kind::Tap || step.kind == ScriptStep::Kind::Hold ||
           step.kind == ScriptStep::Kind::Move || step.kind == ScriptStep::Kind::Drag ||
           step.kind == ScriptStep::Kind::Pinch;
}

// A finger that lifted in the last frame is gone by the next one, so a new
// press may follow at once.
bool FingersOnScreen(const InputModule& input) {
    // Feed runs before the input phase, so these are the touches of the previous frame; a finger
    // pushed during the current Feed is not among them yet.
    for (const Touch& touch : input.touches())
        if ((touch.fingerId == kScriptFinger || touch.fingerId == kScriptSecondFinger) &&
            touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled)
            return true;
    return false;
}

// Numbers compare within a small tolerance: float fields rarely hold the decimal a script writes.
bool SameValue(const Json& found, const Json& expected) {
    if (found.is_number() && expected.is_number()) {
        const double a = found.get<double>(), b = expected.get<double>();
        // The tolerance is 0.0001 up to an expected size of 1 and grows with it beyond that: an
        // expected 0.5 accepts 0.50005, and an expected 2000 accepts anything within 0.2.
        return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
    }
    // Everything else must match exactly, including numbers inside an array or object, which do
    // not get the tolerance.
    return found == expected;
}

// The point at the share `t` of the path's length, so the finger keeps an even speed however the
// points are spaced. For (0,0), (30,0), (30,10) and t = 0.875 the length is 40 and 35 remain to
// walk; the first segment takes 30, and 5 of the second's 10 give (30,5). `points` must not be
// empty.
Vector2 AlongPath(const std::vector<Vector2>& points, float t) {
    if (points.size() == 1 || t <= 0) return points.front();
    if (t >= 1) return points.back();
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += Vector2::Distance(points[i - 1], points[i]);
    // All points coincide, so there is no length to share out.
    if (total <= 0) return points.back();
    float remaining = total * t;
    for (size_t i = 1; i < points.size(); ++i) {
        float segment = Vector2::Distance(points[i - 1], points[i]);
        // A repeated point makes a segment of length 0, which is passed over so that nothing is
        // divided by it.
        if (remaining <= segment && segment > 0) return Vector2::Lerp(points[i - 1], points[i], remaining / segment);
        remaining -= segment;
    }
    // Reached only when rounding leaves a little more to walk than the last segment holds.
    return points.back();
}

}  // namespace

// All or nothing: the first bad step throws and no steps are returned. Steps are numbered from 1
// in messages.
std::vector<ScriptStep> ParseInputScript(const Json& script, const std::string& source) {
    if (!script.is_array()) throw DataError(source + ": an input script must be a list of steps");
    std::vector<ScriptStep> steps;
    for (size_t i = 0; i < script.size(); ++i)
        steps.push_back(ParseStep(script[i], source + ": step " + std::to_string(i + 1)));
    return steps;
}

// The feeder holds `this`, so the object must stay alive and at its address for as long as the
// input module may run its feeders.
ScriptedInput::ScriptedInput(World& world) : world_(world) {
    InputModule::Of(world).AddFeeder([this](InputModule& input) { Feed(input); });
}

// On any failure the steps loaded before stay as they were, because Load is reached only once the
// whole script has parsed.
bool ScriptedInput::LoadFromString(const std::string& text, const std::string& source) {
    // A result of 0 means the nesting is within the limit; otherwise it is the line to report.
    if (int line = Storage::LineNestedTooDeep(text)) {
        Log::Error("{}: line {}: arrays and objects nested more than {} levels deep", source, line,
                   Storage::kMaxJsonNesting);
        return false;
    }
    // The last argument turns the parser's exceptions off, so bad text comes back as a discarded
    // value; the catch below sees only DataError.
    Json script = Json::parse(text, nullptr, false);
    if (script.is_discarded()) {
        Log::Error("{}: not valid JSON", source);
        return false;
    }
    try {
        Load(ParseInputScript(script, source));
    } catch (const DataError& error) {
        Log::Error("{}", error.what());
        return false;
    }
    return true;
}

bool ScriptedInput::LoadFromFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        Log::Error("{}: cannot read the input script", path);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return LoadFromString(text.str(), path);
}

void ScriptedInput::Load(std::vector<ScriptStep> steps) {
    // A gesture cut short lifts its fingers rather than leaving them pressed.
    InputModule& input = InputModule::Of(world_);
    // The releases take effect in the coming input phase. Until then FingersOnScreen still sees
    // the fingers, so a gesture at the head of the new script waits for them to lift.
    for (const Touch& touch : input.touches())
        if (touch.fingerId == kScriptFinger || touch.fingerId == kScriptSecondFinger)
            input.PushFingerUp(touch.fingerId, touch.position);
    steps_ = std::move(steps);
    next_ = 0;
    active_.reset();
    // Feed returns at once while a failure is set, so clearing it is what lets a new script run
    // after a failed one.
    failure_.reset();
}

// Only the first failure is logged and kept. Resetting `active_` invalidates references into it,
// so Advance must copy its step before calling this; `steps_` is left alone, so the step StartStep
// was given stays valid.
void ScriptedInput::Fail(const ScriptStep&, const std::string& why) {
    if (failure_) return;
    Log::Error("{}", why);
    failure_ = why;
    // Must come before `next_` is moved to the end. If the third step fails, its index is 2 and
    // Feed has already raised `next_` to 3.
    failedStep_ = next_;  // steps count from 1, and next_ has passed the failing one
    next_ = steps_.size();
    active_.reset();
    InputModule& input = InputModule::Of(world_);
    for (const Touch& touch : input.touches())
        if (touch.fingerId == kScriptFinger || touch.fingerId == kScriptSecondFinger)
            input.PushFingerUp(touch.fingerId, touch.position);
}

// Splits "Canvas/Panel/Button" into the root "Canvas" and the rest "Panel/Button". Several roots
// may share a name, so the search goes on when one of them lacks the rest. Activity is not tested
// here, unlike in ElementTransform, because an expectation may ask for an object that is not
// active.
GameObject* ScriptedInput::ObjectAtPath(const std::string& path) const {
    std::string rootName = path.substr(0, path.find('/'));
    // A path without a slash, or with one only at its end, leaves the rest empty and means the
    // root itself.
    std::string rest = rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string();
    for (GameObject* root : world_.RootObjects()) {
        if (root->name != rootName) continue;
        if (rest.empty()) return root;
        if (Transform* found = root->transform().Find(rest)) return &found->gameObject();
    }
    return nullptr;
}

// `objectMissing` separates what fails at once (no object, label, component or field) from a wrong
// value, which may still become right within the time given. `found` is filled in either case, for
// the message.
bool ScriptedInput::ExpectationHolds(const ScriptStep& step, std::string& found, bool& objectMissing) const {
    objectMissing = false;
    GameObject* object = ObjectAtPath(step.elementPath);
    if (!object) {
        objectMissing = true;
        found = "no object '" + step.elementPath + "'";
        return false;
    }
    if (step.expectWhat == "active") {
        const bool active = object->activeInHierarchy();
        found = active ? "active" : "not active";
        // ParseStep has made sure that the expected value is a boolean here, and a string for
        // "text".
        return active == step.expected.get<bool>();
    }
    if (step.expectWhat == "text") {
        const Text* label = object->GetComponent<Text>();
        if (!label) {
            objectMissing = true;
            found = "no label on '" + step.elementPath + "'";
            return false;
        }
        found = "\"" + label->text + "\"";
        return label->text == step.expected.get<std::string>();
    }
    for (auto& component : object->components()) {
        // Walking up the base types lets a script name a base class of the component. The first
        // component that matches decides, even if a later one would match too.
        for (const TypeInfo* type = &component->type(); type; type = type->base) {
            if (type->name != step.component) continue;
            // Looked up on the component's real type, so fields of the derived class can be
            // reached through the name of its base.
            const FieldInfo* field = component->type().FindField(step.name);
            if (!field) {
                objectMissing = true;
                found = "no field " + step.component + "." + step.name;
                return false;
            }
            const Json value = field->write(component.get());
            found = value.dump();
            return SameValue(value, step.expected);
        }
    }
    objectMissing = true;
    found = "no component " + step.component + " on '" + step.elementPath + "'";
    return false;
}

// Like ObjectAtPath, but for something a finger could press: inactive roots and inactive finds are
// skipped, and a later root of the same name may still supply the element.
Transform* ScriptedInput::ElementTransform(const std::string& path) const {
    std::string rootName = path.substr(0, path.find('/'));
    std::string rest = rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string();
    for (GameObject* root : world_.RootObjects()) {
        if (root->name != rootName || !root->activeInHierarchy()) continue;
        Transform* found = rest.empty() ? &root->transform() : root->transform().Find(rest);
        if (found && found->gameObject().activeInHierarchy()) return found;
    }
    return nullptr;
}

std::optional<Vector2> ScriptedInput::ElementCentre(const std::string& path) const {
    Transform* element = ElementTransform(path);
    if (!element) return std::nullopt;
    Rect rect = RectTransform::ScreenRectOf(element->gameObject());
    // A rect at (100, 50) that is 200 wide and 40 high gives (200, 70).
    return Vector2{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
}

// An empty result means that Fail has already been called, so callers only have to return. Points
// are worked out when the step starts, not at load, so they follow the camera and layout of that
// moment.
std::optional<Vector2> ScriptedInput::ScreenPointOf(const ScriptStep& step) {
    switch (step.target) {
        case ScriptStep::Target::Screen: return step.points.front();
        case ScriptStep::Target::World: {
            Camera* camera = Camera::main(world_);
            if (!camera) {
                Fail(step, fmt::format("Scripted input: no main camera to see world point ({}, {}, {})",
                                       step.worldPoint.x, step.worldPoint.y, step.worldPoint.z));
                return std::nullopt;
            }
            Vector3 screen = camera->WorldToScreenPoint(step.worldPoint);
            // Depth is tested before the screen bounds, since x and y say nothing useful about a
            // point behind the camera.
            if (screen.z <= 0) {
                Fail(step, fmt::format("Scripted input: world point ({}, {}, {}) is behind the main camera",
                                       step.worldPoint.x, step.worldPoint.y, step.worldPoint.z));
                return std::nullopt;
            }
            const Screen& size = Screen::Of(world_);
            if (screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(size.width) ||
                screen.y > static_cast<float>(size.height)) {
                Fail(step, fmt::format("Scripted input: world point ({}, {}, {}) is off the screen",
                                       step.worldPoint.x, step.worldPoint.y, step.worldPoint.z));
                return std::nullopt;
            }
            // A finger there lands on the interface, as a real one would; the
            // warning explains a script whose touch placed nothing.
            if (GameObject* cover = EventSystem::Of(world_).Raycast({screen.x, screen.y}))
                Log::Warning("Scripted input: world point ({}, {}, {}) is under the interface element '{}'",
                             step.worldPoint.x, step.worldPoint.y, step.worldPoint.z, cover->name);
            return Vector2{screen.x, screen.y};
        }
        case ScriptStep::Target::Interface: {
            auto centre = ElementCentre(step.elementPath);
            if (!centre) {
                Fail(step, fmt::format("Scripted input: no interface element '{}' is shown", step.elementPath));
                return centre;
            }
            // The finger lands all the same, as a real one would; the warning
            // explains a script whose press went to something else.
            GameObject* hit = EventSystem::Of(world_).Raycast(*centre);
            Transform* element = ElementTransform(step.elementPath);
            // A hit on a child of the element, such as the label of a button, or on one of its
            // parents counts as reaching it.
            if (!hit || !element || !(hit->transform().IsChildOf(*element) || element->IsChildOf(hit->transform())))
                Log::Warning("Scripted input: '{}' is covered or catches no pointer at its centre", step.elementPath);
            return centre;
        }
    }
    return std::nullopt;
}

// Runs as many steps as fit in one frame. Axis changes, expectations already met and waits that
// are over take no frame of their own, so the loop goes on until a step presses something, needs
// time or fails.
void ScriptedInput::Feed(InputModule& input) {
    if (failure_) return;
    if (active_ && !Advance(input)) return;
    // Advance also returns true when its step has failed, so the failure has to be tested before
    // going on.
    if (failure_) return;
    active_.reset();
    while (next_ < steps_.size()) {
        const ScriptStep& step = steps_[next_];
        // A new press waits until the script's last one has left the screen,
        // so every gesture begins where it says.
        if (UsesFingers(step) && FingersOnScreen(input)) return;
        // Moved on before the step starts, because Fail takes `next_` as the number of the failing
        // step, counted from 1.
        ++next_;
        // Steps that press something take the rest of this frame.
        if (!StartStep(step, input)) return;
        if (failure_) return;
        // A wait or expectation just begun is tested at once, so a wait of 0 seconds passes in the
        // same frame.
        if (active_ && !Advance(input)) return;
        if (failure_) return;
        active_.reset();
    }
}

// Begins `step`; false when it has pushed input (the next step waits a frame).
bool ScriptedInput::StartStep(const ScriptStep& step, InputModule& input) {
    // Waits and expectations count game time, which scaling can slow or stop; "waitReal" and the
    // gestures count unscaled time and go on regardless.
    const double gameTime = world_.time.time, realTime = world_.time.unscaledTime;
    switch (step.kind) {
        case ScriptStep::Kind::Wait:
        case ScriptStep::Kind::WaitReal:
            active_ = ActiveStep{step, {}, step.kind == ScriptStep::Kind::Wait ? gameTime : realTime};
            return true;
        // The value holds until another step changes it, so a script releases an axis with a
        // second step of value 0.
        case ScriptStep::Kind::Axis: input.PushAxis(step.name, step.value); return true;
        case ScriptStep::Kind::Expect: {
            std::string found;
            bool objectMissing = false;
            if (ExpectationHolds(step, found, objectMissing)) return true;
            // A missing object fails at once; a value may still come within the time given.
            if (objectMissing || step.seconds <= 0) {
                Fail(step, fmt::format("{}: expected '{}' {} {}, found {}", step.where, step.elementPath,
                                       step.expectWhat == "field" ? step.component + "." + step.name : step.expectWhat,
                                       step.expected.dump(), found));
                // True although the step failed: Feed tests `failure_` right after this call.
                return true;
            }
            active_ = ActiveStep{step, {}, gameTime};
            return true;
        }
        case ScriptStep::Kind::Screenshot: {
            // The picture is of this frame, so the next step waits for the
            // next one: its press must not be in the picture. Skipped for want
            // of a display, the step takes its frame all the same, so a script
            // runs alike with a display and without.
            if (!screenshotTaker_) {
                Log::Info("Scripted input: no display, so no screenshot '{}'", step.elementPath);
                return false;
            }
            std::string error;
            if (!screenshotTaker_(world_, step.elementPath, error))
                Fail(step, fmt::format("{}: screenshot '{}' not written: {}", step.where, step.elementPath, error));
            return false;
        }
        case ScriptStep::Kind::Key: {
            KeyCode key = KeyCode::None;
            EnumFromName(step.name, key);
            // Both go in together; the input module holds the release back a frame, so the key is
            // seen as pressed.
            input.PushKeyDown(key);
            input.PushKeyUp(key);
            return false;
        }
        case ScriptStep::Kind::Tap: {
            auto point = ScreenPointOf(step);
            // Nothing was pushed, and ScreenPointOf has recorded the failure that stops Feed.
            if (!point) return true;
            // The release waits in the input module until the press has been seen.
            input.PushFingerDown(kScriptFinger, *point);
            input.PushFingerUp(kScriptFinger, *point);
            return false;
        }
        case ScriptStep::Kind::Hold: {
            auto point = ScreenPointOf(step);
            if (!point) return true;
            input.PushFingerDown(kScriptFinger, *point);
            // The point is kept so that the finger lifts where it went down, even if the element
            // or the camera moves meanwhile.
            active_ = ActiveStep{step, {*point}, realTime};
            return false;
        }
        case ScriptStep::Kind::Move:
            input.PushFingerDown(kScriptFinger, step.points.front());
            active_ = ActiveStep{step, step.points, realTime};
            return false;
        case ScriptStep::Kind::Drag: {
            // Every point is resolved now, from where the camera is when the finger goes down.
            std::vector<Vector2> resolved;
            for (const Vector3& point : step.worldPoints) {
                ScriptStep single = step;
                single.worldPoint = point;
                auto screenPoint = ScreenPointOf(single);
                // No finger is down yet, so a bad point anywhere on the path leaves nothing to
                // lift.
                if (!screenPoint) return true;
                resolved.push_back(*screenPoint);
            }
            input.PushFingerDown(kScriptFinger, resolved.front());
            active_ = ActiveStep{step, std::move(resolved), realTime};
            return false;
        }
        case ScriptStep::Kind::Pinch: {
            // The fingers lie level on either side of the centre: (400, 300) with a distance of
            // 200 gives (300, 300) and (500, 300).
            Vector2 centre = step.points.front(), half{step.fromDistance * 0.5f, 0};
            input.PushFingerDown(kScriptFinger, centre - half);
            input.PushFingerDown(kScriptSecondFinger, centre + half);
            active_ = ActiveStep{step, {centre}, realTime};
            return false;
        }
    }
    return true;
}

// Carries the step in `active_` one frame further; true once it is over, whether finished or
// failed. `active_` must be set.
bool ScriptedInput::Advance(InputModule& input) {
    ActiveStep& running = *active_;
    const ScriptStep& step = running.step;
    switch (step.kind) {
        case ScriptStep::Kind::Wait:
            return world_.time.time - running.startTime >= step.seconds;
        case ScriptStep::Kind::WaitReal:
            return world_.time.unscaledTime - running.startTime >= step.seconds;
        case ScriptStep::Kind::Expect: {
            std::string found;
            bool objectMissing = false;
            // Tested before the time limit, so a value that arrives in the very last frame still
            // passes.
            if (ExpectationHolds(step, found, objectMissing)) return true;
            if (objectMissing || world_.time.time - running.startTime >= step.seconds) {
                // `step` is reached through `active_`, which Fail resets, so a copy is taken
                // first.
                const ScriptStep failing = step;
                Fail(failing, fmt::format("{}: expected '{}' {} {} within {} s, found {}", failing.where,
                                          failing.elementPath,
                                          failing.expectWhat == "field" ? failing.component + "." + failing.name
                                                                        : failing.expectWhat,
                                          failing.expected.dump(), failing.seconds, found));
                return true;
            }
            return false;
        }
        default: break;
    }
    // A drag goes by frames, not by time. With three points the finger goes down on the first,
    // moves to the second and the third in the next two frames, and lifts in the one after.
    if (step.kind == ScriptStep::Kind::Drag) {
        // One point a frame; the finger lifts where the last point is.
        if (++running.reached >= running.resolved.size()) {
            input.PushFingerUp(kScriptFinger, running.resolved.back());
            return true;
        }
        input.PushFingerMove(kScriptFinger, running.resolved[running.reached]);
        return false;
    }
    // Gestures pressed in an earlier frame (their start took that frame).
    double elapsed = world_.time.unscaledTime - running.startTime;
    // A gesture without a duration counts as complete at once, which also avoids dividing by 0. A
    // hold of 0.5 s is at 0.4 after 0.2 s.
    float t = step.seconds > 0 ? static_cast<float>(elapsed / step.seconds) : 1.0f;
    bool finished = t >= 1;
    switch (step.kind) {
        case ScriptStep::Kind::Hold:
            // Nothing is pushed while the hold lasts; the finger stays down until its release.
            if (finished) input.PushFingerUp(kScriptFinger, running.resolved.front());
            break;
        case ScriptStep::Kind::Move: {
            // A long frame can take `t` past 1; AlongPath then gives the last point, so the finger
            // lifts exactly at the end of the path.
            Vector2 point = AlongPath(running.resolved, t);
            if (finished) input.PushFingerUp(kScriptFinger, point);
            else input.PushFingerMove(kScriptFinger, point);
            break;
        }
        case ScriptStep::Kind::Pinch: {
            // From 200 to 400 the distance is 300 halfway, which puts each finger 150 from the
            // centre.
            float distance = Mathf::Lerp(step.fromDistance, step.toDistance, t);
            Vector2 centre = running.resolved.front(), half{distance * 0.5f, 0};
            input.PushFingerMove(kScriptFinger, centre - half);
            input.PushFingerMove(kScriptSecondFinger, centre + half);
            if (finished) {
                input.PushFingerUp(kScriptFinger, centre - half);
                input.PushFingerUp(kScriptSecondFinger, centre + half);
            }
            break;
        }
        default: break;
    }
    // When true, Feed may start the next step in this same frame, but a new gesture still waits
    // until the release has been processed.
    return finished;
}

}  // namespace skirmish
