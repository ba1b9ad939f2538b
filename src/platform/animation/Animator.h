#pragma once
// Plays an animation controller on this object's child transforms.
//
// Play(name) switches to a state at once (no cross-fade) and restarts it.
// SetTrigger(name) is taken at the animator's next step by the first
// transition that leaves the state playing on a set trigger (transitions from
// any state first, then those from the state playing, each in file order; one
// per step); the triggers no transition takes in that step are dropped,
// so a hit reaction asked for during a state without one does not fire
// later at a surprising moment. A state whose once-clip has ended goes to its
// `next` state or holds its last frame.
//
// The animator steps after every Update of the frame, by the frame's scaled
// time × `speed` × the state's speed, and then poses every child its
// controller animates. Properties the playing clip does not animate go back
// to the pose they had when the animator first bound them. Tracks on the
// animator's own object ("" path) move it only with `applyRootMotion`.
//
// In a world nobody draws (World::SetDrawn(false)) the animator
// keeps its states, triggers and times, but poses only the children game code
// can read: those with colliders or other behaviours below them and those
// leading to marker points (empty leaf objects such as muzzles); parts that
// only carry meshes stay as they are until the world is drawn again, or
// until game code takes one over (HandOver).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "platform/animation/AnimatorController.h"

namespace skirmish {

class AnimationModule;

class Animator : public Behaviour {
public:
    AssetRef<AnimatorController> controller;
    float speed = 1;
    bool applyRootMotion = false;

    Animator() = default;
    // Copies the settings only: a clone plays from its default state on its own children.
    Animator(const Animator& other);
    ~Animator() override;

    // Switches to `stateName` now; an unknown name changes nothing and writes a
    // warning (once per name, as callers ask again every tick).
    void Play(std::string_view stateName);
    void SetTrigger(std::string_view triggerName);
    void ResetTrigger(std::string_view triggerName);
    bool IsTriggerSet(std::string_view triggerName) const;

    // The state playing on the base layer ("" without a controller).
    std::string_view CurrentStateName() const;
    bool IsPlaying(std::string_view stateName) const;
    // Seconds of clip time the current state has played, and that time over
    // the clip's length (growing past 1 for a loop).
    float stateTimeSeconds() const { return stateTimeSeconds_; }
    float normalizedTime() const;

    // One step of `deltaSeconds` (scaled time before `speed`): triggers,
    // state time, the end of once-clips, then the pose (only of what game
    // code reads unless `drawn`). Called by the animation module; tests may
    // call it directly.
    void Advance(float deltaSeconds, bool drawn = true);
    // Forgets the bound child transforms (after the model was rebuilt).
    void Rebind();
    // Game code takes over `part` (a part thrown off at death): poses what was
    // skipped while nobody draws as of the last step, so the part leaves from
    // where a drawn world shows it, and from now on poses the bindings on it
    // and below it whether drawn or not.
    void HandOver(const Transform& part);

    void OnEnable() override;

    SKIRMISH_COMPONENT(Animator, Behaviour)

private:
    friend class AnimationModule;
    struct Binding {
        std::string path;
        AnimatedProperty property;
        Ref<Transform> target;
        Vector3 restValue;
        bool animatedLastPose = false;
        bool animatedNow = false;
        // What the last pose wrote and the target's pose version right after:
        // the same value on an untouched target needs no write.
        Vector3 writtenValue;
        uint32_t poseVersionAfterWrite = 0;
        // Something below the target besides meshes, or a part handed over to
        // game code: posed even when nobody draws.
        bool readByGame = true;
    };
    // Makes sure the controller is bound and a state is playing.
    bool EnsureReady();
    void Bind();
    void EnterState(const AnimatorState* state);
    void TakeTriggers();
    enum class PoseScope { everything, readByGame, skipped };
    static float ClipSeconds(const AnimationClip* clip, float stateSeconds);
    void ApplyPose(const AnimationClip* clip, float clipSeconds, PoseScope scope);
    Vector3 ReadProperty(const Transform& target, AnimatedProperty property) const;
    void WriteProperty(Transform& target, AnimatedProperty property, Vector3 value) const;

    // What every frame's step reads comes first, right after the settings
    // above, so that a step touches few cache lines of an animator (thousands
    // of them, scattered in memory, are stepped each frame).
    const AnimatorState* state_ = nullptr;
    float stateTimeSeconds_ = 0;
    // The state time of the last step, which its pose is taken at.
    float lastStepStateSeconds_ = 0;
    // The clip the last step posed.
    const AnimationClip* lastStepClip_ = nullptr;
    // The controller bound_ holds, for the step's check that it is still the one set.
    const AnimatorController* boundController_ = nullptr;
    bool poseOwed_ = false;  // the last step skipped the parts nobody draws
    bool rebindPending_ = false;
    bool anyReadByGame_ = true;  // a binding that is posed even when nobody draws
    std::vector<std::string> triggers_;
    // The module that steps this animator, until it is destroyed.
    AnimationModule* module_ = nullptr;
    size_t moduleSlot_ = 0;

    // Held (not just pointed at) so that the clip pointers in
    // clipTrackBindings_ stay valid until the next bind.
    AssetRef<AnimatorController> bound_;
    std::vector<std::string> missingStatesReported_;
    std::vector<Binding> bindings_;
    // Per clip, the index in bindings_ of each of its tracks, in track order.
    std::unordered_map<const AnimationClip*, std::vector<size_t>> clipTrackBindings_;
    // The entry of the clip posed last, so that a playing state needs no lookup.
    const AnimationClip* posedClip_ = nullptr;
    const std::vector<size_t>* posedClipBindings_ = nullptr;
};

// Steps every animator of a world once per frame, after Update.
class AnimationModule : public WorldModule {
public:
    explicit AnimationModule(World& world) : world_(world) {}
    void Add(Animator& animator);
    // Called by an animator as it goes; its place is closed up at the next step.
    void Remove(Animator& animator);
    void AfterUpdate() override;
    // The world's drawn flag (World::SetDrawn), which the animators follow.
    void SetDrawn(bool drawn) { world_.SetDrawn(drawn); }
    bool drawn() const { return world_.drawn(); }
    size_t animatorCount() const { return animators_.size() - removed_; }

private:
    World& world_;
    // Plain pointers, in the order the animators were added: an animator takes
    // itself out as it is destroyed, so no reference's token has to be read for
    // each animator each frame. Removed ones leave a null until the next step.
    std::vector<Animator*> animators_;
    size_t removed_ = 0;
};

}  // namespace skirmish
