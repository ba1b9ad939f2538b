/*
 * Runs coroutines that wait on game time, on the next frame or on a condition. Start wraps a
 * coroutine in a RoutineState shared by the owner's list and the scheduler, then resumes it at
 * once. Each wait notes in that state what it waits for and queues it in waiting_. ResumeDue takes
 * the queue once per call, puts back what is not due and resumes the rest, while Finish destroys
 * the frame and drops the state from both lists.
 */
#include "platform/Routine.h"

#include <algorithm>
#include <exception>

#include "platform/Component.h"
#include "platform/Log.h"

namespace skirmish {

namespace {
// A wait that ends within this much of its due time counts as ended, so that
// six frames of 1/60 s end a 0.1 s wait despite rounding.
constexpr double kWaitTolerance = 1e-5;
}  // namespace

// Rethrows the current exception to learn its type. Swallowing it here lets the coroutine reach
// its final suspend, so Resume sees done() and finishes it.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& error) {
        Log::Error("Routine ended by an error: {}", error.what());
    } catch (...) {
        Log::Error("Routine ended by an unknown error");
    }
}

namespace detail {

void SuspendForSeconds(RoutineState* state, float seconds) {
    state->wait = RoutineState::Wait::Seconds;
    state->wakeTime = state->scheduler->gameTime_ + seconds;
    state->scheduler->Enqueue(state);
}

void SuspendForFrame(RoutineState* state) {
    state->wait = RoutineState::Wait::NextFrame;
    // A wait begun in frame 10 is due once the count reaches 11.
    state->waitFrame = state->scheduler->frameCount_;
    state->scheduler->Enqueue(state);
}

void SuspendUntil(RoutineState* state, std::function<bool()> condition) {
    state->wait = RoutineState::Wait::Until;
    state->until = std::move(condition);
    state->scheduler->Enqueue(state);
}

}  // namespace detail

// Destroys the frames directly, since Finish would erase from the list being walked.
RoutineScheduler::~RoutineScheduler() {
    for (auto& state : waiting_)
        if (state->handle) {
            state->handle.destroy();
            state->handle = nullptr;
        }
}

std::shared_ptr<RoutineState> RoutineScheduler::Start(Behaviour& owner, Routine routine, bool isInvoke) {
    auto handle = routine.Release();
    auto state = std::make_shared<RoutineState>();
    state->handle = handle;
    state->owner = &owner;
    state->ownerAlive = owner.livenessToken();
    state->scheduler = this;
    state->isInvoke = isInvoke;
    handle.promise().state = state.get();
    // Must come before Resume: Enqueue finds the shared pointer in this list at the first wait.
    owner.routines_.push_back(state);
    Resume(state);
    return state;
}

void RoutineScheduler::Enqueue(RoutineState* state) {
    auto& list = state->owner->routines_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == state; });
    if (it != list.end()) waiting_.push_back(*it);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    state->wait = RoutineState::Wait::None;
    state->running = true;
    state->handle.resume();
    state->running = false;
    // A routine that stopped itself and then waited is queued again by now; Finish takes it out.
    if (state->handle.done() || state->stopped) Finish(state);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
    if (state->finished) return;
    state->finished = true;
    state->stopped = true;
    if (state->handle) {
        state->handle.destroy();
        state->handle = nullptr;
    }
    // The raw owner pointer may be followed only while its liveness token exists.
    if (!state->ownerAlive.expired()) {
        auto& list = state->owner->routines_;
        list.erase(std::remove(list.begin(), list.end(), state), list.end());
    }
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), state), waiting_.end());
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state) {
    state->stopped = true;
    // A routine that stops itself ends when its resume returns.
    if (!state->running) Finish(state);
}

bool RoutineScheduler::IsDue(const RoutineState& state) const {
    switch (state.wait) {
        case RoutineState::Wait::Seconds: return gameTime_ + kWaitTolerance >= state.wakeTime;
        case RoutineState::Wait::NextFrame: return frameCount_ > state.waitFrame;
        case RoutineState::Wait::Until: return state.until();
        case RoutineState::Wait::None: return true;
    }
    return true;
}

void RoutineScheduler::ResumeDue() {
    // Waits begun during this pass go into the emptied waiting_, so even a zero-second wait
    // resumes no earlier than the next call.
    resuming_.swap(waiting_);
    for (size_t i = 0; i < resuming_.size(); ++i) {
        // Taken out of the list, not copied: one reference-count change less per routine and frame.
        std::shared_ptr<RoutineState> state = std::move(resuming_[i]);
        // Finish clears waiting_ but not resuming_, so a routine stopped by an earlier one in this
        // pass still turns up here.
        if (state->finished) continue;
        if (state->stopped || state->ownerAlive.expired()) {
            Finish(state);
            continue;
        }
        if (!IsDue(*state)) {
            waiting_.push_back(std::move(state));
            continue;
        }
        Resume(state);
    }
    resuming_.clear();
}

}  // namespace skirmish
