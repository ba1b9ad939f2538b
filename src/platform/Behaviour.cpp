/*
 * Carries out a behaviour's enabling, timed routines and delayed calls through its World and that
 * world's routine scheduler. Delayed calls are routines as well, marked as invokes, so
 * StopAllRoutines and CancelInvoke walk the same list and each stops only its own kind.
 */
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace skirmish {

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Stored even when the object is inactive or has no world; only the callbacks are skipped
    // then.
    enabled_ = value;
    World* w = world();
    if (!w || !gameObject().activeInHierarchy()) return;
    if (value) w->EnableBehaviour(*this);
    else w->DisableBehaviour(*this);
}

void Behaviour::FixedUpdate() { NoteEmptyFrameCallback(World::kFixedUpdateBit); }
void Behaviour::Update() { NoteEmptyFrameCallback(World::kUpdateBit); }
void Behaviour::LateUpdate() { NoteEmptyFrameCallback(World::kLateUpdateBit); }

void Behaviour::NoteEmptyFrameCallback(uint8_t callbackBit) {
    // One bit for each callback, so a repeated call for the same one ends here.
    if (emptyFrameCallbacks_ & callbackBit) return;
    emptyFrameCallbacks_ |= callbackBit;
    if (World* w = world()) w->NoteEmptyFrameCallback(*this, callbackBit);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    World* w = world();
    if (!w || !gameObject().activeInHierarchy()) {
        Log::Error("Routine not started: {} is not active in a scene", DescribeObject(this));
        return {};
    }
    return w->routines().Start(*this, std::move(routine), false);
}

void Behaviour::StopRoutine(const RoutineHandle& routine) {
    auto state = routine.lock();
    // A handle whose state is gone, or that belongs to another behaviour, is ignored.
    if (state && state->owner == this && world()) world()->routines().Stop(state);
}

void Behaviour::StopAllRoutines() {
    if (!world()) return;
    // Looping over a copy stays valid if Stop removes entries from routines_, and its shared
    // pointers keep each state alive meanwhile.
    auto running = routines_;
    for (auto& state : running)
        if (!state->isInvoke) world()->routines().Stop(state);
}

namespace {

// The callable is taken by value so the coroutine frame owns it after Invoke has returned.
Routine DelayedCall(std::function<void()> call, float delaySeconds) {
    co_await WaitForSeconds{delaySeconds};
    call();
}

Routine RepeatingCall(std::function<void()> call, float delaySeconds, float repeatSeconds) {
    co_await WaitForSeconds{delaySeconds};
    WaitForSeconds repeat{repeatSeconds};
    // Runs until stopped: with a delay of 2 and a repeat of 0.5, calls fall due at about 2, 2.5
    // and 3 seconds.
    while (true) {
        call();
        co_await repeat;
    }
}

}  // namespace

void Behaviour::Invoke(std::function<void()> call, float delaySeconds) {
    // Unlike StartRoutine, this needs only a world, not an active object.
    World* w = world();
    if (!w) return;
    w->routines().Start(*this, DelayedCall(std::move(call), delaySeconds), true);
}

void Behaviour::InvokeRepeating(std::function<void()> call, float delaySeconds, float repeatSeconds) {
    World* w = world();
    if (!w) return;
    w->routines().Start(*this, RepeatingCall(std::move(call), delaySeconds, repeatSeconds), true);
}

void Behaviour::CancelInvoke() {
    if (!world()) return;
    auto running = routines_;
    for (auto& state : running)
        if (state->isInvoke) world()->routines().Stop(state);
}

bool Behaviour::IsInvoking() const {
    for (auto& state : routines_)
        if (state->isInvoke && !state->stopped) return true;
    return false;
}

}  // namespace skirmish
