#pragma once
// An animation controller asset (assets/animations/<name>.json): named
// states, each playing a keyframed clip on the animator's child transforms,
// a default state, and transitions fired by named triggers.
//
//   { "defaultState": "Idle",
//     "clips": {
//       "walk": { "loop": true, "length": 0.8, "smooth": true, "tracks": [
//         { "path": "LegL", "property": "rotation", "keys": [[0, 30,0,0], [0.4, -30,0,0], [0.8, 30,0,0]] },
//         { "path": "LegR", "property": "rotation", "keys": [[0, -30,0,0], [0.4, 30,0,0], [0.8, -30,0,0]] } ] },
//       "hit": { "loop": false, "tracks": [ { "path": "Body", "property": "rotation", "keys": [[0, 0,0,0], [0.1, -20,0,0], [0.3, 0,0,0]] } ] } },
//     "states": [ { "name": "Idle", "clip": "idle" }, { "name": "Walk", "clip": "walk" },
//                 { "name": "Chase", "clip": "walk", "speed": 1.8 },
//                 { "name": "Damage", "clip": "hit", "next": "Idle" }, { "name": "Death", "clip": "die" } ],
//     "transitions": [ { "from": "Any", "to": "Death", "trigger": "Death" },
//                      { "from": ["Idle", "Walk", "Chase"], "to": "Damage", "trigger": "Damage" } ] }
//
// A track animates one property of the child at `path` (a "/"-separated path
// of names below the animator's object; "" is that object itself):
// "position" and "scale" in local units, "rotation" as local Euler degrees.
// Keys are [time in seconds, x, y, z]. A clip's "lengthSeconds" (or "length")
// defaults to its last key. A state's clip is a name from "clips" or a clip
// object written in place.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Reflection.h"

namespace skirmish {

enum class AnimatedProperty : int32_t { position = 0, rotation = 1, scale = 2 };
SKIRMISH_ENUM(AnimatedProperty, position, rotation, scale)

struct Keyframe {
    float timeSeconds = 0;
    Vector3 value;
};

struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::position;
    std::vector<Keyframe> keys;  // ordered by time, at least one

    // The value at `timeSeconds`: the first key's before it, the last key's
    // after it, interpolated between (linearly, or eased in and out with `smooth`).
    Vector3 Sample(float timeSeconds, bool smooth) const;
};

struct AnimationClip {
    std::string name;
    bool loop = true;
    bool smooth = false;  // ease in and out between keys instead of straight lines
    float lengthSeconds = 0;
    std::vector<AnimationTrack> tracks;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be null: a state that poses nothing
    float speed = 1;
    // For a clip that plays once: the state to go to when it has finished
    // (empty: hold the last frame).
    std::string next;
};

struct AnimatorTransition {
    std::vector<std::string> from;  // state names; empty means any state
    std::string to;
    std::string trigger;
    bool FromAnyState() const { return from.empty(); }
};

struct AnimatorController {
    static constexpr const char* AssetFolder = "animations";

    std::string name;
    std::string defaultState;  // the first state when not given
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* FindState(std::string_view stateName) const;

    // Builds a controller from its JSON description; a bad description fails
    // through `ctx` naming the field.
    static std::shared_ptr<AnimatorController> LoadAsset(const Json& description, LoadContext& ctx);
};

}  // namespace skirmish
