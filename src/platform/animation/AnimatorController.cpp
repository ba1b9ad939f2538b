/*
 * Turns the JSON description of an animation controller into linked states, clips and transitions,
 * and samples keyframe tracks at a given time. LoadAsset works in dependency order: named clips
 * first, then the states that use them, then the state names given by next, defaultState and
 * transitions, which can only be checked once the state list is complete. The readers report bad
 * values through ctx, whose current field FieldScope keeps up to date. The code after a check
 * assumes that it passed, so loading relies on ctx.Fail not returning.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace skirmish {

namespace {

// Sets ctx.field for the duration of one nested read, so failures name it.
class FieldScope {
public:
    // The old field is copied before it is overwritten, and the destructor puts it back, so scopes
    // must end in reverse order of their creation. The text replaces the outer field and is not
    // appended to it, which is why callers pass the whole path, such as clips.walk.loop inside
    // clips.walk.
    FieldScope(LoadContext& ctx, const std::string& field) : ctx_(ctx), saved_(ctx.field) { ctx.field = field; }
    ~FieldScope() { ctx_.field = saved_; }

private:
    LoadContext& ctx_;
    std::string saved_;
};

// Expects an object that the caller has already checked. Failing here keeps a misspelt optional
// key from being silently ignored: sped in the third state is reported as states[2].sped, while at
// the top level, where the prefix is empty, the key stands alone.
void RejectUnknownKeys(const Json& object, std::initializer_list<std::string_view> known, LoadContext& ctx,
                       const std::string& where) {
    for (auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            FieldScope scope(ctx, where.empty() ? key : where + "." + key);
            ctx.Fail("unknown key");
        }
}

std::string ReadString(const Json& value, LoadContext& ctx) {
    if (!value.is_string()) ctx.Fail("expected a string");
    return value.get<std::string>();
}

float ReadNumber(const Json& value, LoadContext& ctx) {
    if (!value.is_number()) ctx.Fail("expected a number");
    return value.get<float>();
}

bool ReadBool(const Json& value, LoadContext& ctx) {
    if (!value.is_boolean()) ctx.Fail("expected true or false");
    return value.get<bool>();
}

AnimationTrack ReadTrack(const Json& description, LoadContext& ctx, const std::string& where) {
    FieldScope scope(ctx, where);
    if (!description.is_object()) ctx.Fail("expected a track object");
    RejectUnknownKeys(description, {"path", "property", "keys"}, ctx, where);
    AnimationTrack track;
    if (description.contains("path")) {
        FieldScope pathScope(ctx, where + ".path");
        track.path = ReadString(description["path"], ctx);
    }
    {
        FieldScope propertyScope(ctx, where + ".property");
        if (!description.contains("property")) ctx.Fail("missing; expected \"position\", \"rotation\" or \"scale\"");
        std::string property = ReadString(description["property"], ctx);
        if (!EnumFromName(property, track.property)) ctx.Fail("expected \"position\", \"rotation\" or \"scale\"");
    }
    FieldScope keysScope(ctx, where + ".keys");
    // Refusing an empty list here lets ReadClip call keys.back() on a loaded track without a check
    // of its own.
    if (!description.contains("keys") || !description["keys"].is_array() || description["keys"].empty())
        ctx.Fail("expected a list of keys [time, x, y, z]");
    for (const Json& key : description["keys"]) {
        if (!key.is_array() || key.size() != 4) ctx.Fail("expected keys of the form [time, x, y, z]");
        for (const Json& number : key)
            if (!number.is_number()) ctx.Fail("expected keys of numbers only");
        Keyframe frame{key[0].get<float>(), {key[1].get<float>(), key[2].get<float>(), key[3].get<float>()}};
        if (frame.timeSeconds < 0) ctx.Fail("key times must not be negative");
        // Equal times are allowed and make a jump: with keys at 0, 0.5, 0.5 and 1, Sample
        // approaches the second key's value just before 0.5 and returns the third key's at 0.5.
        // Falling times are refused because Sample's binary search needs ordered keys.
        if (!track.keys.empty() && frame.timeSeconds < track.keys.back().timeSeconds)
            ctx.Fail("key times must not decrease");
        track.keys.push_back(frame);
    }
    return track;
}

std::shared_ptr<AnimationClip> ReadClip(const Json& description, const std::string& clipName, LoadContext& ctx,
                                        const std::string& where) {
    FieldScope scope(ctx, where);
    if (!description.is_object()) ctx.Fail("expected a clip object");
    RejectUnknownKeys(description, {"loop", "smooth", "lengthSeconds", "length", "tracks"}, ctx, where);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = clipName;
    if (description.contains("loop")) {
        FieldScope s(ctx, where + ".loop");
        clip->loop = ReadBool(description["loop"], ctx);
    }
    if (description.contains("smooth")) {
        FieldScope s(ctx, where + ".smooth");
        clip->smooth = ReadBool(description["smooth"], ctx);
    }
    if (description.contains("tracks")) {
        FieldScope s(ctx, where + ".tracks");
        if (!description["tracks"].is_array()) ctx.Fail("expected a list of tracks");
        for (size_t i = 0; i < description["tracks"].size(); ++i)
            clip->tracks.push_back(ReadTrack(description["tracks"][i], ctx, where + ".tracks[" + std::to_string(i) + "]"));
    }
    // The default length is the latest last key over the tracks: tracks ending at 0.3 and 0.8 give
    // 0.8, and a clip without tracks gets 0.
    float lastKeySeconds = 0;
    for (const AnimationTrack& track : clip->tracks)
        lastKeySeconds = std::max(lastKeySeconds, track.keys.back().timeSeconds);
    clip->lengthSeconds = lastKeySeconds;
    // "length" is the short spelling of "lengthSeconds"; files use both.
    for (const char* key : {"lengthSeconds", "length"}) {
        if (!description.contains(key)) continue;
        FieldScope s(ctx, where + "." + key);
        if (description.contains("lengthSeconds") && description.contains("length"))
            ctx.Fail("give \"lengthSeconds\" or \"length\", not both");
        // A given length replaces the one found from the keys and may be shorter or longer than
        // it; only negative values are refused.
        clip->lengthSeconds = ReadNumber(description[key], ctx);
        if (clip->lengthSeconds < 0) ctx.Fail("a clip cannot be shorter than 0 seconds");
    }
    return clip;
}

// Looks only at states already in the controller, so LoadAsset calls it after its state loop.
void RequireState(const AnimatorController& controller, const std::string& stateName, LoadContext& ctx) {
    if (!controller.FindState(stateName)) ctx.Fail("no state named '" + stateName + "'");
}

}  // namespace

Vector3 AnimationTrack::Sample(float timeSeconds, bool smooth) const {
    if (keys.empty()) return {};
    if (timeSeconds <= keys.front().timeSeconds) return keys.front().value;
    if (timeSeconds >= keys.back().timeSeconds) return keys.back().value;
    // upper_bound finds the first key strictly later than the time, so b is that key and a is the
    // one at or before it. The early returns above keep the time between the first and last key,
    // so both exist.
    auto after = std::upper_bound(keys.begin(), keys.end(), timeSeconds,
                                  [](float t, const Keyframe& key) { return t < key.timeSeconds; });
    const Keyframe& b = *after;
    const Keyframe& a = *(after - 1);
    float span = b.timeSeconds - a.timeSeconds;
    float u = span > 0 ? (timeSeconds - a.timeSeconds) / span : 1.0f;
    // Eases by flattening the slope at both ends while 0, 0.5 and 1 stay in place. Between a key
    // of 30 at 0 s and one of -30 at 0.4 s, time 0.1 gives u = 0.25 and the value 15; with smooth,
    // u becomes 0.15625 and the value 20.625.
    if (smooth) u = u * u * (3.0f - 2.0f * u);
    // Components blend as plain numbers, rotation degrees included, so 350 to 10 passes through
    // 180 and does not take the short way through 0.
    return Vector3::LerpUnclamped(a.value, b.value, u);
}

// Compares names exactly and returns null when none matches. The pointer refers into states, so
// adding or removing states can invalidate it.
const AnimatorState* AnimatorController::FindState(std::string_view stateName) const {
    for (const AnimatorState& state : states)
        if (state.name == stateName) return &state;
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const Json& description, LoadContext& ctx) {
    if (!description.is_object()) ctx.Fail("expected an animation controller object");
    RejectUnknownKeys(description, {"defaultState", "clips", "states", "transitions"}, ctx, "");
    auto controller = std::make_shared<AnimatorController>();
    controller->name = std::filesystem::path(ctx.file).stem().string();

    // Lives only during the load. States share ownership of the clips they name, so two states can
    // play one clip at different speeds, and a clip that no state uses is released on return.
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
    if (description.contains("clips")) {
        FieldScope scope(ctx, "clips");
        if (!description["clips"].is_object()) ctx.Fail("expected an object of named clips");
        for (auto& [clipName, clipDescription] : description["clips"].items())
            clips[clipName] = ReadClip(clipDescription, clipName, ctx, "clips." + clipName);
    }

    {
        FieldScope scope(ctx, "states");
        if (!description.contains("states") || !description["states"].is_array() || description["states"].empty())
            ctx.Fail("expected a list of at least one state");
    }
    const Json& states = description["states"];
    for (size_t i = 0; i < states.size(); ++i) {
        std::string where = "states[" + std::to_string(i) + "]";
        FieldScope scope(ctx, where);
        const Json& stateDescription = states[i];
        if (!stateDescription.is_object()) ctx.Fail("expected a state object");
        RejectUnknownKeys(stateDescription, {"name", "clip", "speed", "next"}, ctx, where);
        AnimatorState state;
        {
            FieldScope s(ctx, where + ".name");
            if (!stateDescription.contains("name")) ctx.Fail("missing");
            state.name = ReadString(stateDescription["name"], ctx);
            if (state.name.empty()) ctx.Fail("a state needs a name");
            // The state being read is not in the list yet, so a match here is an earlier state
            // with the same name.
            if (controller->FindState(state.name)) ctx.Fail("a second state named '" + state.name + "'");
        }
        if (stateDescription.contains("clip") && !stateDescription["clip"].is_null()) {
            const Json& clip = stateDescription["clip"];
            FieldScope s(ctx, where + ".clip");
            if (clip.is_string()) {
                auto found = clips.find(clip.get<std::string>());
                if (found == clips.end()) ctx.Fail("no clip named '" + clip.get<std::string>() + "'");
                state.clip = found->second;
            } else {
                // A clip written in place takes the state's name and is not added to clips, so
                // other states cannot refer to it.
                state.clip = ReadClip(clip, state.name, ctx, where + ".clip");
            }
        }
        if (stateDescription.contains("speed")) {
            FieldScope s(ctx, where + ".speed");
            state.speed = ReadNumber(stateDescription["speed"], ctx);
        }
        if (stateDescription.contains("next")) {
            FieldScope s(ctx, where + ".next");
            state.next = ReadString(stateDescription["next"], ctx);
        }
        controller->states.push_back(std::move(state));
    }
    // Checked in a second pass so that a state can name one listed after it.
    for (size_t i = 0; i < controller->states.size(); ++i) {
        const AnimatorState& state = controller->states[i];
        if (state.next.empty()) continue;
        FieldScope s(ctx, "states[" + std::to_string(i) + "].next");
        RequireState(*controller, state.next, ctx);
    }

    controller->defaultState = controller->states.front().name;
    if (description.contains("defaultState")) {
        FieldScope s(ctx, "defaultState");
        controller->defaultState = ReadString(description["defaultState"], ctx);
        RequireState(*controller, controller->defaultState, ctx);
    }

    if (description.contains("transitions")) {
        FieldScope scope(ctx, "transitions");
        const Json& transitions = description["transitions"];
        if (!transitions.is_array()) ctx.Fail("expected a list of transitions");
        for (size_t i = 0; i < transitions.size(); ++i) {
            std::string where = "transitions[" + std::to_string(i) + "]";
            FieldScope s(ctx, where);
            const Json& t = transitions[i];
            if (!t.is_object()) ctx.Fail("expected a transition object");
            RejectUnknownKeys(t, {"from", "to", "trigger"}, ctx, where);
            AnimatorTransition transition;
            {
                FieldScope from(ctx, where + ".from");
                // A missing from means the same as Any, and a single name becomes a list of one,
                // so the loop below handles one form.
                Json names = t.contains("from") ? t["from"] : Json("Any");
                if (names.is_string()) names = Json::array({names});
                // An empty list is refused because an empty transition.from means any state; it
                // would turn a list of nothing into a match for everything.
                if (!names.is_array() || names.empty()) ctx.Fail("expected \"Any\", a state name or a list of them");
                for (const Json& name : names) {
                    std::string stateName = ReadString(name, ctx);
                    if (stateName == "Any") {
                        // Any overrides the rest of the list: Idle, Any, Run drops Idle and stops
                        // before Run is read or checked.
                        transition.from.clear();
                        break;
                    }
                    RequireState(*controller, stateName, ctx);
                    transition.from.push_back(stateName);
                }
            }
            {
                FieldScope to(ctx, where + ".to");
                if (!t.contains("to")) ctx.Fail("missing");
                transition.to = ReadString(t["to"], ctx);
                RequireState(*controller, transition.to, ctx);
            }
            {
                FieldScope trigger(ctx, where + ".trigger");
                if (!t.contains("trigger")) ctx.Fail("missing");
                transition.trigger = ReadString(t["trigger"], ctx);
                if (transition.trigger.empty()) ctx.Fail("a transition needs a trigger name");
            }
            controller->transitions.push_back(std::move(transition));
        }
    }
    return controller;
}

}  // namespace skirmish
