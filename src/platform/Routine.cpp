#include "platform/Routine.h"

#include <algorithm>
#include <cstring>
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

namespace {
// The heap of timed waits keeps the earliest wake time on top.
bool WakesLater(const auto& a, const auto& b) { return a.wakeTime > b.wakeTime; }

// Where a weak pointer's counts lie. The standard library keeps a weak pointer as
// the stored pointer followed by its control block's address, so the address is
// taken from the pointer's own bytes; a library laid out otherwise would make
// this a wrong guess, which a prefetch shrugs off.
template <typename T>
const void* CountsOf(const std::weak_ptr<T>& pointer) {
    static_assert(sizeof(pointer) == 2 * sizeof(const void*));
    const void* words[2];
    std::memcpy(words, static_cast<const void*>(&pointer), sizeof(words));
    return words[1];
}
}  // namespace

// A routine's state, and its counts just ahead of it (made together), asked for:
// a hint only, so a state already gone costs nothing.
void RoutineScheduler::PrefetchState(const RoutineState* state) {
    const char* first = reinterpret_cast<const char*>(state);
    __builtin_prefetch(first - sizeof(void*));
    for (size_t offset = 0; offset < sizeof(RoutineState); offset += 64) __builtin_prefetch(first + offset);
}

// What handling a due routine reads first: its owner's liveness counts, its
// frame, and its owner's first lines (which the routine's body mostly reads).
void RoutineScheduler::PrefetchResume(const RoutineState& state) {
    __builtin_prefetch(CountsOf(state.ownerAlive));
    __builtin_prefetch(state.handle.address());
    const char* owner = reinterpret_cast<const char*>(state.owner);
    __builtin_prefetch(owner);
    __builtin_prefetch(owner + 64);
}

RoutineScheduler::~RoutineScheduler() {
    std::vector<std::shared_ptr<RoutineState>> left;
    ForEachTimed([&](TimedWait& wait) {
        if (auto state = wait.state.lock(); state && state->queued) left.push_back(std::move(state));
    });
    for (auto& entry : everyFrame_)
        if (auto state = entry.lock(); state && state->queued) left.push_back(std::move(state));
    std::sort(left.begin(), left.end(), [](auto& a, auto& b) { return a->order < b->order; });
    for (auto& state : left)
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
    // A routine waits as it runs, so the one waiting is the one resumed: held at
    // hand, which saves reading its owner's list (two cache misses a wait).
    if (resuming_ && resuming_->get() == state) {
        Queue(*resuming_);
        return;
    }
    auto& list = state->owner->routines_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == state; });
    if (it != list.end()) Queue(*it);
}

void RoutineScheduler::Queue(const std::shared_ptr<RoutineState>& state) {
    state->queued = true;
    ++waitingCount_;
    PlaceInOrder(*state);
    if (state->wait == RoutineState::Wait::Seconds) {
        QueueTimed({state->wakeTime, state.get(), state});
    } else {
        everyFrame_.push_back(state);
    }
}

void RoutineScheduler::QueueTimed(TimedWait wait) {
    TimedLane* fits = nullptr;
    TimedLane* empty = nullptr;
    for (TimedLane& lane : lanes_) {
        if (lane.waits.empty()) {
            if (!empty) empty = &lane;
        } else if (lane.waits.back().wakeTime <= wait.wakeTime &&
                   (!fits || lane.waits.back().wakeTime > fits->waits.back().wakeTime)) {
            fits = &lane;
        }
    }
    if (TimedLane* lane = fits ? fits : empty) {
        lane->waits.push_back(std::move(wait));
        return;
    }
    timed_.push_back(std::move(wait));
    std::push_heap(timed_.begin(), timed_.end(), WakesLater<TimedWait, TimedWait>);
}

template <typename Visit>
void RoutineScheduler::ForEachTimed(Visit visit) {
    for (TimedLane& lane : lanes_)
        for (TimedWait& wait : lane.waits) visit(wait);
    for (TimedWait& wait : timed_) visit(wait);
}

// The waiting list, kept as order numbers: a routine queued outside ResumeDue
// goes to the end; one queued while ResumeDue handles a routine goes where the
// handled one stood, behind the others queued there before it. The handled
// routine's range of numbers is free for them: the first takes it whole, each
// later one takes all but the first number of its predecessor's range.
void RoutineScheduler::PlaceInOrder(RoutineState& state) {
    if (!placing_) {
        state.order = nextOrder_;
        state.orderRange = kOrderSpacing;
        nextOrder_ += kOrderSpacing;
        return;
    }
    if (placingTaken_) {
        if (placeRange_ < 2) Renumber();
        if (placedLast_) placedLast_->orderRange = 1;
        placeOrder_ += 1;
        placeRange_ -= 1;
    }
    placingTaken_ = true;
    state.order = placeOrder_;
    state.orderRange = placeRange_;
    placedLast_ = &state;
}

// Spreads the order numbers out again, keeping the order, once a place has
// run out of them (a routine that has started over a trillion others in turn).
void RoutineScheduler::Renumber() {
    std::vector<std::pair<uint64_t, RoutineState*>> all;  // null: the place being filled
    ForEachTimed([&](TimedWait& wait) {
        if (auto state = wait.state.lock(); state && state->queued) all.emplace_back(state->order, state.get());
    });
    for (auto& entry : everyFrame_)
        if (auto state = entry.lock(); state && state->queued) all.emplace_back(state->order, state.get());
    for (size_t i = dueNext_; i < due_.size(); ++i)
        if (due_[i] && !due_[i]->finished) all.emplace_back(due_[i]->order, due_[i].get());
    if (!(placedLast_ && placedLast_->queued)) all.emplace_back(placeOrder_, nullptr);
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
    uint64_t order = kOrderSpacing;
    for (auto& [oldOrder, state] : all) {
        if (state) {
            state->order = order;
            state->orderRange = kOrderSpacing;
        }
        if (!state || state == placedLast_) {
            placeOrder_ = order;
            placeRange_ = kOrderSpacing;
        }
        order += kOrderSpacing;
    }
    nextOrder_ = order;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    state->wait = RoutineState::Wait::None;
    state->running = true;
    const std::shared_ptr<RoutineState>* outer = resuming_;
    resuming_ = &state;
    state->handle.resume();
    resuming_ = outer;
    state->running = false;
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
    if (!state->ownerAlive.expired()) {
        auto& list = state->owner->routines_;
        list.erase(std::remove(list.begin(), list.end(), state), list.end());
    }
    if (state.get() == placedLast_) placedLast_ = nullptr;
    // Its entry stays until met (a timed one at its wake time), then is dropped.
    if (state->queued) {
        state->queued = false;
        --waitingCount_;
    }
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

// Only the routines that may be due are met: the timed waits whose wake time
// has come and the waits checked every frame, taken in waiting-list order.
// Each is handled as a walk over the whole list would (ended, not due, or
// resumed), with what it queues meanwhile placed where it stood.
void RoutineScheduler::ResumeDue() {
    due_.clear();
    // The due waits come off the lanes and the heap first, so that each one's routine, like
    // each routine resumed below, can be asked for a few turns before it is read:
    // thousands of them lie scattered in memory.
    constexpr size_t kAhead = 8;
    woken_.clear();
    for (TimedLane& lane : lanes_)
        while (!lane.waits.empty() && gameTime_ + kWaitTolerance >= lane.waits.front().wakeTime) {
            woken_.push_back(std::move(lane.waits.front()));
            lane.waits.pop_front();
        }
    while (!timed_.empty() && gameTime_ + kWaitTolerance >= timed_.front().wakeTime) {
        std::pop_heap(timed_.begin(), timed_.end(), WakesLater<TimedWait, TimedWait>);
        woken_.push_back(std::move(timed_.back()));
        timed_.pop_back();
    }
    for (size_t i = 0; i < woken_.size(); ++i) {
        if (i + kAhead < woken_.size()) PrefetchState(woken_[i + kAhead].watched);
        if (auto state = woken_[i].state.lock(); state && state->queued) due_.push_back(std::move(state));
    }
    woken_.clear();
    for (auto& entry : everyFrame_)
        if (auto state = entry.lock(); state && state->queued) due_.push_back(std::move(state));
    everyFrame_.clear();
    std::sort(due_.begin(), due_.end(), [](auto& a, auto& b) { return a->order < b->order; });
    for (auto& state : due_) {
        state->queued = false;
        --waitingCount_;
    }
    for (dueNext_ = 0; dueNext_ < due_.size();) {
        if (dueNext_ + kAhead < due_.size() && due_[dueNext_ + kAhead]) PrefetchResume(*due_[dueNext_ + kAhead]);
        std::shared_ptr<RoutineState> state = std::move(due_[dueNext_++]);
        if (state->finished) continue;
        placing_ = true;
        placingTaken_ = false;
        placeOrder_ = state->order;
        placeRange_ = state->orderRange;
        placedLast_ = nullptr;
        if (state->stopped || state->ownerAlive.expired()) Finish(state);
        else if (!IsDue(*state)) Queue(state);
        else Resume(state);
    }
    placing_ = false;
    placedLast_ = nullptr;
    due_.clear();
}

}  // namespace skirmish
