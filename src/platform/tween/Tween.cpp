/*
 * Starts, steers and runs timed changes to a Transform's position or scale. The Tween functions
 * add a TweenState to the world's TweenModule and return a handle holding only the world and an
 * id, which is looked up again on each call. AfterLateUpdate then advances each waiting or running
 * tween, calls its completion callback and finally erases the finished ones. Cancelling just sets
 * the finished flag, so during that pass entries can be added but not removed.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace skirmish {

namespace {

// A null result turns handle calls and queries into no-ops. This also covers the default handle
// that Start returns for a transform without a world.
TweenModule* ModuleOf(World* world) { return world ? world->FindModule<TweenModule>() : nullptr; }

TweenHandle Start(TweenModule::Kind kind, Transform& transform, Vector3 to, float durationSeconds) {
    World* world = transform.world();
    if (!world) return {};  // a template does not move
    return world->Module<TweenModule>().Add(kind, transform, to, durationSeconds);
}

}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenModule* module = ModuleOf(world_))
        if (auto* tween = module->Find(id_)) tween->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float delaySeconds) {
    // Once started, the delay is used up and the start value has been read, so a later change is
    // ignored. Negative delays count as zero.
    if (TweenModule* module = ModuleOf(world_))
        if (auto* tween = module->Find(id_); tween && !tween->started) tween->delaySeconds = std::max(0.0f, delaySeconds);
    return *this;
}

TweenHandle& TweenHandle::SetOnComplete(std::function<void()> onComplete) {
    if (TweenModule* module = ModuleOf(world_))
        if (auto* tween = module->Find(id_)) tween->onComplete = std::move(onComplete);
    return *this;
}

void TweenHandle::Cancel() {
    if (TweenModule* module = ModuleOf(world_)) module->Cancel(id_);
}

// A tween whose target is gone reports inactive at once, even before AfterLateUpdate has marked it
// finished.
bool TweenHandle::isActive() const {
    TweenModule* module = ModuleOf(world_);
    const TweenModule::TweenState* tween = module ? module->Find(id_) : nullptr;
    return tween && !tween->finished && tween->target;
}

namespace Tween {

TweenHandle Move(Transform& transform, Vector3 targetPosition, float durationSeconds) {
    return Start(TweenModule::Kind::Move, transform, targetPosition, durationSeconds);
}

TweenHandle MoveLocal(Transform& transform, Vector3 targetLocalPosition, float durationSeconds) {
    return Start(TweenModule::Kind::MoveLocal, transform, targetLocalPosition, durationSeconds);
}

TweenHandle Scale(Transform& transform, Vector3 targetScale, float durationSeconds) {
    return Start(TweenModule::Kind::Scale, transform, targetScale, durationSeconds);
}

int CancelAll(Transform& transform) {
    TweenModule* module = ModuleOf(transform.world());
    return module ? module->CancelAll(transform) : 0;
}

bool IsTweening(const Transform& transform) {
    TweenModule* module = ModuleOf(transform.world());
    return module && module->IsTweening(transform);
}

}  // namespace Tween

TweenHandle TweenModule::Add(Kind kind, Transform& target, Vector3 to, float durationSeconds) {
    TweenState tween;
    // Ids count up from 1, so the id 0 of a default handle matches no tween.
    tween.id = nextId_++;
    tween.kind = kind;
    tween.target = Ref<Transform>(&target);
    tween.to = to;
    tween.durationSeconds = std::max(0.0f, durationSeconds);
    tween.createdFrame = world_.time.frameCount;
    tweens_.push_back(std::move(tween));
    return TweenHandle(&world_, tweens_.back().id);
}

// The pointer is good only until tweens_ next grows or is swept, so look it up again rather than
// keep it.
TweenModule::TweenState* TweenModule::Find(int id) {
    for (TweenState& tween : tweens_)
        if (tween.id == id) return &tween;
    return nullptr;
}

const TweenModule::TweenState* TweenModule::Find(int id) const { return const_cast<TweenModule*>(this)->Find(id); }

void TweenModule::Cancel(int id) {
    // Marks without erasing, because a completion callback may cancel tweens while AfterLateUpdate
    // is walking the vector by index. onComplete is not called, since the loop skips finished
    // entries.
    if (TweenState* tween = Find(id)) tween->finished = true;
}

int TweenModule::CancelAll(const Transform& target) {
    int cancelled = 0;
    for (TweenState& tween : tweens_)
        if (!tween.finished && tween.target.get() == &target) {
            tween.finished = true;
            ++cancelled;
        }
    return cancelled;
}

bool TweenModule::IsTweening(const Transform& target) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const TweenState& tween) { return !tween.finished && tween.target.get() == &target; });
}

size_t TweenModule::activeCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenState& tween) {
        return !tween.finished && tween.target;
    }));
}

void TweenModule::AfterLateUpdate() {
    float deltaSeconds = world_.time.deltaTime;
    // By index: a completion callback may start new tweens (which wait for the next frame).
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i].finished || tweens_[i].createdFrame == world_.time.frameCount) continue;
        if (!tweens_[i].target) {
            tweens_[i].finished = true;  // its object was removed
            continue;
        }
        Advance(tweens_[i], deltaSeconds);
        if (tweens_[i].finished && tweens_[i].onComplete) {
            // The callback is moved out before the call: if it starts a tween, tweens_ may
            // reallocate and would destroy a function still running inside it. The tween is
            // already finished here, so IsTweening no longer counts it.
            auto onComplete = std::move(tweens_[i].onComplete);
            onComplete();
        }
    }
    std::erase_if(tweens_, [](const TweenState& tween) { return tween.finished; });
}

void TweenModule::Advance(TweenState& tween, float deltaSeconds) {
    if (!tween.started) {
        // With 0.1 s of delay left and a 0.25 s frame, this leaves -0.15, so the tween starts with
        // 0.15 s elapsed. With no delay the whole frame counts.
        tween.delaySeconds -= deltaSeconds;
        if (tween.delaySeconds > 0) return;
        // The part of this frame after the delay ran out already counts.
        deltaSeconds = -tween.delaySeconds;
        tween.delaySeconds = 0;
        tween.started = true;
        tween.from = Read(tween);
    }
    tween.elapsedSeconds += deltaSeconds;
    // A zero duration skips the division and completes on the first step after the delay.
    float progress = tween.durationSeconds > 0 ? std::min(1.0f, tween.elapsedSeconds / tween.durationSeconds) : 1.0f;
    // The lerp must be unclamped, or the back and elastic curves would lose their overshoot.
    Write(tween, Vector3::LerpUnclamped(tween.from, tween.to, Easing::Evaluate(tween.ease, progress)));
    if (progress >= 1.0f) tween.finished = true;
}

Vector3 TweenModule::Read(const TweenState& tween) const {
    switch (tween.kind) {
        case Kind::Move: return tween.target->position();
        case Kind::MoveLocal: return tween.target->localPosition();
        case Kind::Scale: return tween.target->localScale();
    }
    return {};
}

void TweenModule::Write(TweenState& tween, Vector3 value) const {
    switch (tween.kind) {
        case Kind::Move: tween.target->SetPosition(value); break;
        case Kind::MoveLocal: tween.target->SetLocalPosition(value); break;
        case Kind::Scale: tween.target->SetLocalScale(value); break;
    }
}

}  // namespace skirmish
