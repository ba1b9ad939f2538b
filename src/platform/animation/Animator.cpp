#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/rendering/Renderer.h"

namespace skirmish {

namespace {

// Whether game code may read anything of this subtree: a component that is not
// a mesh, or an empty leaf (a marker point such as a muzzle).
bool ReadByGame(const Transform& part) {
    if (part.childCount() == 0 && part.gameObject().components().size() <= 1) return true;
    for (auto& component : part.gameObject().components()) {
        Component* c = component.get();
        if (c == &part || dynamic_cast<Renderer*>(c)) continue;
        return true;
    }
    for (const Transform* child : part.children())
        if (ReadByGame(*child)) return true;
    return false;
}

}  // namespace

SKIRMISH_FIELDS(Animator, controller, speed, applyRootMotion)
SKIRMISH_REGISTER_COMPONENT(Animator, SKIRMISH_METHOD(Animator, Play), SKIRMISH_METHOD(Animator, SetTrigger),
                            SKIRMISH_METHOD(Animator, ResetTrigger));

// Bindings, state and the registered flag keep their defaults, so a clone registers itself and
// binds its own children instead of reusing the original's transforms.
Animator::Animator(const Animator& other)
    : Behaviour(other), controller(other.controller), speed(other.speed), applyRootMotion(other.applyRootMotion) {}

Animator::~Animator() {
    if (module_) module_->Remove(*this);
}

void Animator::OnEnable() {
    if (module_ || !world()) return;
    world()->Module<AnimationModule>().Add(*this);
}

// The view points into the bound controller's state, so copy the name if it must outlast a change
// of controller.
std::string_view Animator::CurrentStateName() const {
    return state_ ? std::string_view(state_->name) : std::string_view();
}

bool Animator::IsPlaying(std::string_view stateName) const { return state_ && state_->name == stateName; }

float Animator::normalizedTime() const {
    // A zero-length clip returns 0 here, which also keeps the division below from dividing by
    // zero.
    if (!state_ || !state_->clip || state_->clip->lengthSeconds <= 0) return 0;
    return stateTimeSeconds_ / state_->clip->lengthSeconds;
}

void Animator::Play(std::string_view stateName) {
    // With a new controller this first binds it and enters its default state, which the requested
    // state then replaces.
    if (!EnsureReady()) return;
    const AnimatorState* state = bound_->FindState(stateName);
    if (!state) {
        auto& reported = missingStatesReported_;
        if (std::find(reported.begin(), reported.end(), stateName) == reported.end()) {
            reported.emplace_back(stateName);
            Log::Warning("Animator on '{}': no state named '{}' in '{}'", gameObject().name, stateName,
                         controller.path());
        }
        return;
    }
    EnterState(state);
}

void Animator::SetTrigger(std::string_view triggerName) {
    // A trigger is stored once however often it is set before the next step, so one reset clears
    // it.
    if (!IsTriggerSet(triggerName)) triggers_.emplace_back(triggerName);
}

void Animator::ResetTrigger(std::string_view triggerName) {
    std::erase_if(triggers_, [&](const std::string& set) { return set == triggerName; });
}

bool Animator::IsTriggerSet(std::string_view triggerName) const {
    return std::find(triggers_.begin(), triggers_.end(), triggerName) != triggers_.end();
}

// Only marks the work; the next EnsureReady, reached through Play or Advance, does it.
void Animator::Rebind() { rebindPending_ = true; }

bool Animator::EnsureReady() {
    if (!controller) {
        bound_ = {};
        boundController_ = nullptr;
        state_ = nullptr;
        clipTrackBindings_.clear();
        posedClip_ = nullptr;
        return false;
    }
    if (controller.get() != boundController_) {
        // A new controller starts from its default state.
        bound_ = controller;
        boundController_ = bound_.get();
        state_ = nullptr;
        Bind();
    } else if (rebindPending_) {
        Bind();  // the same controller keeps the state playing
    }
    if (!state_) EnterState(bound_->FindState(bound_->defaultState));
    return state_ != nullptr;
}

void Animator::Bind() {
    rebindPending_ = false;
    // Restore the poses of the old bindings' objects before forgetting them.
    for (Binding& binding : bindings_)
        if (binding.target && binding.animatedLastPose) WriteProperty(*binding.target, binding.property, binding.restValue);
    bindings_.clear();
    clipTrackBindings_.clear();
    posedClip_ = nullptr;
    lastStepClip_ = nullptr;  // its clip may be gone with the old controller
    poseOwed_ = false;
    std::unordered_map<std::string, size_t> byKey;
    for (const AnimatorState& state : bound_->states) {
        if (!state.clip) continue;
        auto [clipBindings, firstUse] = clipTrackBindings_.try_emplace(state.clip.get());
        if (!firstUse) continue;  // a clip shared by several states
        for (const AnimationTrack& track : state.clip->tracks) {
            std::string key = track.path + '\n' + std::to_string(static_cast<int>(track.property));
            auto found = byKey.find(key);
            if (found == byKey.end()) {
                Binding binding;
                binding.path = track.path;
                binding.property = track.property;
                Transform* target = track.path.empty() ? &transform() : transform().Find(track.path);
                if (target) {
                    binding.target = Ref<Transform>(target);
                    binding.readByGame = target == &transform() || ReadByGame(*target);
                    binding.restValue = ReadProperty(*target, track.property);
                } else {
                    Log::Warning("Animator on '{}': no child '{}' to animate for '{}'", gameObject().name, track.path,
                                 controller.path());
                }
                found = byKey.emplace(key, bindings_.size()).first;
                bindings_.push_back(std::move(binding));
            }
            clipBindings->second.push_back(found->second);
        }
    }
    anyReadByGame_ = std::any_of(bindings_.begin(), bindings_.end(), [](const Binding& b) { return b.readByGame; });
}

void Animator::EnterState(const AnimatorState* state) {
    // Entering the state already playing restarts its clock; the transforms change only at the
    // next pose.
    state_ = state;
    stateTimeSeconds_ = 0;
}

void Animator::TakeTriggers() {
    if (triggers_.empty()) return;  // the common case: nothing asked for
    // At most one transition per step: any-state transitions first, then
    // those from the state playing, each group in file order. So Death wins
    // over Damage when both come in the same frame.
    const AnimatorTransition* chosen = nullptr;
    for (bool anyStatePass : {true, false}) {
        for (const AnimatorTransition& transition : bound_->transitions) {
            if (transition.FromAnyState() != anyStatePass || !IsTriggerSet(transition.trigger)) continue;
            // An any-state transition into the state already playing is skipped, so its trigger
            // does not restart that state. A transition listing its source states is judged by
            // those alone.
            bool leavesCurrent = anyStatePass ? transition.to != state_->name
                                              : std::find(transition.from.begin(), transition.from.end(),
                                                          state_->name) != transition.from.end();
            if (leavesCurrent) {
                chosen = &transition;
                break;
            }
        }
        if (chosen) break;
    }
    triggers_.clear();
    if (chosen) EnterState(bound_->FindState(chosen->to));
}

void Animator::Advance(float deltaSeconds, bool drawn) {
    // The common step (bound, a state playing, no trigger set) calls out for none of it.
    const bool ready = state_ && !rebindPending_ && boundController_ && controller.get() == boundController_;
    if (!ready && !EnsureReady()) return;
    if (!triggers_.empty()) TakeTriggers();
    stateTimeSeconds_ += deltaSeconds * speed * state_->speed;
    const AnimationClip* clip = state_->clip.get();
    if (clip && !clip->loop && stateTimeSeconds_ >= clip->lengthSeconds && !state_->next.empty())
        EnterState(bound_->FindState(state_->next));
    lastStepClip_ = state_->clip.get();
    lastStepStateSeconds_ = stateTimeSeconds_;
    poseOwed_ = !drawn;
    // Nobody draws and game code reads no part: every part keeps its last pose, and
    // the clip time is worked out only if a part is handed over.
    if (!drawn && !anyReadByGame_) return;
    ApplyPose(lastStepClip_, ClipSeconds(lastStepClip_, lastStepStateSeconds_),
              drawn ? PoseScope::everything : PoseScope::readByGame);
}

float Animator::ClipSeconds(const AnimationClip* clip, float stateSeconds) {
    if (!clip || clip->lengthSeconds <= 0) return stateSeconds;
    float clipSeconds = clip->loop ? Mathf::Remainder(stateSeconds, clip->lengthSeconds) : std::min(stateSeconds, clip->lengthSeconds);
    if (clipSeconds < 0) clipSeconds += clip->lengthSeconds;  // playing backwards
    return clipSeconds;
}

void Animator::HandOver(const Transform& part) {
    // The pose a drawn world shows: of the last step, not of a state entered since.
    if (poseOwed_ && bound_)
        ApplyPose(lastStepClip_, ClipSeconds(lastStepClip_, lastStepStateSeconds_), PoseScope::skipped);
    poseOwed_ = false;
    for (Binding& binding : bindings_)
        if (Transform* target = binding.target.get(); target && (target == &part || target->IsChildOf(part)))
            binding.readByGame = true;
    anyReadByGame_ = std::any_of(bindings_.begin(), bindings_.end(), [](const Binding& b) { return b.readByGame; });
}

void Animator::ApplyPose(const AnimationClip* clip, float clipSeconds, PoseScope scope) {
    if (scope == PoseScope::readByGame && !anyReadByGame_) return;  // every part keeps its last pose
    // Bindings out of the scope are left as last posed, animated or at rest alike.
    auto inScope = [scope](const Binding& binding) {
        return scope == PoseScope::everything || binding.readByGame == (scope == PoseScope::readByGame);
    };
    for (Binding& binding : bindings_)
        if (inScope(binding)) binding.animatedNow = false;
    if (clip) {
        if (clip != posedClip_) {
            posedClip_ = clip;
            posedClipBindings_ = &clipTrackBindings_[clip];
        }
        const std::vector<size_t>& trackBindings = *posedClipBindings_;
        for (size_t i = 0; i < clip->tracks.size() && i < trackBindings.size(); ++i) {
            const AnimationTrack& track = clip->tracks[i];
            Binding& binding = bindings_[trackBindings[i]];
            if (!inScope(binding)) continue;
            Transform* target = binding.target.get();
            if (!target || (binding.path.empty() && !applyRootMotion)) continue;
            Vector3 value = track.Sample(clipSeconds, clip->smooth);
            bool unchanged = binding.animatedLastPose && value == binding.writtenValue &&
                             target->poseVersion() == binding.poseVersionAfterWrite;
            if (!unchanged) {
                WriteProperty(*target, track.property, value);
                binding.writtenValue = value;
            }
            binding.animatedNow = true;
        }
    }
    for (Binding& binding : bindings_) {
        if (!inScope(binding)) continue;
        if (binding.animatedLastPose && !binding.animatedNow && binding.target)
            WriteProperty(*binding.target, binding.property, binding.restValue);
        binding.animatedLastPose = binding.animatedNow;
    }
    // Taken once the whole pose is written, as several properties may share a target.
    for (Binding& binding : bindings_)
        if (binding.animatedNow && inScope(binding))
            if (Transform* target = binding.target.get()) binding.poseVersionAfterWrite = target->poseVersion();
}

// Values are local to the parent and rotation is in Euler angles, matching WriteProperty, so a
// rest value can be written back as read.
Vector3 Animator::ReadProperty(const Transform& target, AnimatedProperty property) const {
    switch (property) {
        case AnimatedProperty::position: return target.localPosition();
        case AnimatedProperty::rotation: return target.localEulerAngles();
        case AnimatedProperty::scale: return target.localScale();
    }
    return {};
}

void Animator::WriteProperty(Transform& target, AnimatedProperty property, Vector3 value) const {
    switch (property) {
        case AnimatedProperty::position: target.SetLocalPosition(value); break;
        case AnimatedProperty::rotation: target.SetLocalEulerAngles(value); break;
        case AnimatedProperty::scale: target.SetLocalScale(value); break;
    }
}

void AnimationModule::Add(Animator& animator) {
    animator.module_ = this;
    animator.moduleSlot_ = animators_.size();
    animators_.push_back(&animator);
}

void AnimationModule::Remove(Animator& animator) {
    animators_[animator.moduleSlot_] = nullptr;
    animator.module_ = nullptr;
    ++removed_;
}

void AnimationModule::AfterUpdate() {
    if (removed_ > 0) {
        std::erase(animators_, nullptr);
        for (size_t i = 0; i < animators_.size(); ++i) animators_[i]->moduleSlot_ = i;
        removed_ = 0;
    }
    float deltaSeconds = world_.time.deltaTime;
    const bool drawn = world_.drawn();
    // Thousands of animators scattered in memory: each is asked for a few turns
    // ahead, the lines a step reads (the behaviour's flags, the settings, the
    // step's state).
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < animators_.size(); ++i) {
        if (i + kAhead < animators_.size() && animators_[i + kAhead]) {
            const char* ahead = reinterpret_cast<const char*>(animators_[i + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        // A removed animator no longer calls itself enabled.
        if (Animator* animator = animators_[i]; animator && animator->isActiveAndEnabled())
            animator->Advance(deltaSeconds, drawn);
    }
}

}  // namespace skirmish
