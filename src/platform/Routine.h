#pragma once
// Timed routines: C++20 coroutines owned by the behaviour that started them.
//
//   Routine NPCStateManager::FSMMelee() {
//       while (IsAlive) { ...; co_await NPCUpdateDelay; }
//   }
//   StartRoutine(FSMMelee());
//
// A routine runs synchronously up to its first wait. Waits count scaled game
// time, so time scale 0 holds every routine. Removing the owner, deactivating
// its object or StopAllRoutines() ends its routines; a routine stopped while
// it runs ends at its next wait.

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Reflection.h"

namespace skirmish {

class Behaviour;
class RoutineScheduler;

// Book-keeping of one running routine, shared by its owner and the scheduler.
struct RoutineState {
    enum class Wait { None, Seconds, NextFrame, Until };

    std::coroutine_handle<> handle;
    Behaviour* owner = nullptr;
    std::weak_ptr<const char> ownerAlive;
    RoutineScheduler* scheduler = nullptr;
    bool isInvoke = false;  // a delayed call (CancelInvoke ends only these)

    Wait wait = Wait::None;
    double wakeTime = 0;  // scaled game time, for Wait::Seconds
    int waitFrame = 0;    // frame the wait began, for Wait::NextFrame
    std::function<bool()> until;

    bool running = false;  // inside resume(): its frame must not be destroyed now
    bool stopped = false;
    bool finished = false;

    // Where it stands among the waiting routines (they resume in this order),
    // and how many order numbers from `order` on are free for it alone: what
    // it starts while it runs is placed there, ahead of everything behind it.
    bool queued = false;
    uint64_t order = 0;
    uint64_t orderRange = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine frame over to the scheduler.
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// A handle to stop one routine; empty once it has ended.
using RoutineHandle = std::weak_ptr<RoutineState>;

namespace detail {
void SuspendForSeconds(RoutineState* state, float seconds);
void SuspendForFrame(RoutineState* state);
void SuspendUntil(RoutineState* state, std::function<bool()> condition);
}  // namespace detail

// Waits the given seconds of scaled game time. Made once and reused: a later
// change of `seconds` affects only waits that begin after it.
struct WaitForSeconds {
    float seconds = 0;
    WaitForSeconds() = default;
    explicit WaitForSeconds(float s) : seconds(s) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendForSeconds(h.promise().state, seconds);
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendForFrame(h.promise().state);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendUntil(h.promise().state, condition);
    }
    void await_resume() const noexcept {}
};

// Resumes suspended routines when their waits run out; one per world.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const double& gameTime, const int& frameCount)
        : gameTime_(gameTime), frameCount_(frameCount) {}
    ~RoutineScheduler();

    // Takes the coroutine, runs it up to its first wait, and keeps it if it waits.
    std::shared_ptr<RoutineState> Start(Behaviour& owner, Routine routine, bool isInvoke);
    void Stop(const std::shared_ptr<RoutineState>& state);
    // Resumes every routine whose wait has run out, in the order of the
    // waiting list: a routine keeps its place in it across the frames it waits,
    // one that waits again after running takes the place it ran from (what it
    // started, before it), and one that begins waiting outside this call goes
    // to the end.
    void ResumeDue();
    size_t waitingCount() const { return waitingCount_; }

private:
    friend void detail::SuspendForSeconds(RoutineState*, float);
    friend void detail::SuspendForFrame(RoutineState*);
    friend void detail::SuspendUntil(RoutineState*, std::function<bool()>);
    void Enqueue(RoutineState* state);
    void Queue(const std::shared_ptr<RoutineState>& state);
    void PlaceInOrder(RoutineState& state);
    void Renumber();
    void Resume(const std::shared_ptr<RoutineState>& state);
    void Finish(const std::shared_ptr<RoutineState>& state);
    bool IsDue(const RoutineState& state) const;
    static void PrefetchState(const RoutineState* state);
    static void PrefetchResume(const RoutineState& state);

    const double& gameTime_;
    const int& frameCount_;
    // Waiting routines are kept so that a frame visits only those that may be
    // due: timed waits by wake time, the waits checked every frame (next frame,
    // a condition) in a list. Their owners hold them; these only watch, so a
    // routine that ends is let go of at once (its handle reads empty) and its
    // entry is dropped when met.
    struct TimedWait {
        double wakeTime;
        const RoutineState* watched;  // for asking ahead only: read through `state` alone
        std::weak_ptr<RoutineState> state;
    };
    // Thousands of routines wait again and again for one of a few lengths of
    // time (a state machine's tick, a target search's pause), each from the
    // game time of its turn: the waits of one length come in order of wake
    // time. So timed waits go into a few lanes, each in order of wake time,
    // the one whose last wait is the latest not after the new one; due waits
    // are taken off the lanes' fronts. A wait that fits no lane goes into a
    // heap by wake time.
    struct TimedLane {
        std::deque<TimedWait> waits;
    };
    static constexpr size_t kTimedLanes = 8;
    void QueueTimed(TimedWait wait);
    template <typename Visit>
    void ForEachTimed(Visit visit);
    std::vector<TimedLane> lanes_ = std::vector<TimedLane>(kTimedLanes);
    std::vector<TimedWait> timed_;  // the heap
    std::vector<TimedWait> woken_;  // the due waits of one ResumeDue, taken off the lanes and the heap
    std::vector<std::weak_ptr<RoutineState>> everyFrame_;
    // The routines one ResumeDue meets, in waiting order, and the next to handle.
    std::vector<std::shared_ptr<RoutineState>> due_;
    size_t dueNext_ = 0;
    size_t waitingCount_ = 0;
    // The routine running now (innermost, as one may start another), while it runs.
    const std::shared_ptr<RoutineState>* resuming_ = nullptr;
    // Order numbers: routines queued outside ResumeDue take the next one, this
    // far apart, so that the routines they start later fit in between.
    static constexpr uint64_t kOrderSpacing = uint64_t{1} << 40;
    uint64_t nextOrder_ = kOrderSpacing;
    // While ResumeDue handles a routine, where what is queued meanwhile goes:
    // the order number and range of the handled routine, then of the last
    // routine queued in its place (and that routine, while it lives).
    bool placing_ = false;
    bool placingTaken_ = false;  // a routine has been queued in the handled one's place
    uint64_t placeOrder_ = 0;
    uint64_t placeRange_ = 0;
    RoutineState* placedLast_ = nullptr;
};

template <>
struct ValueTraits<WaitForSeconds> {
    static void Read(WaitForSeconds& w, const Json& j, LoadContext& ctx) { ValueTraits<float>::Read(w.seconds, j, ctx); }
    static Json Write(const WaitForSeconds& w) { return w.seconds; }
    static void Remap(WaitForSeconds&, const RemapTable&) {}
};

}  // namespace skirmish
