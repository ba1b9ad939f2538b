// Timed routines and delayed calls: timing in scaled time, ownership, stopping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/World.h"

using namespace skirmish;

namespace {

// Runs coroutines that log the frame number each time they resume, then checks the gaps between
// the entries. A test starts a routine, which runs at once to its first wait, and then steps the
// world, which resumes it when the wait is over. Waits and delayed calls are counted in game time,
// and both end when their owner is deactivated or removed.
class Ticker : public Behaviour {
public:
    SKIRMISH_COMPONENT(Ticker, Behaviour)
    WaitForSeconds tickWait{0.1f};  // made once, reused at every tick
    std::vector<int> tickFrames;
    bool stopSelfOnThirdTick = false;
    int invoked = 0;

    // Records before it waits, so the first entry is made at the start and n finished waits leave
    // n + 1 entries.
    Routine Loop() {
        while (true) {
            tickFrames.push_back(world()->time.frameCount);
            // The routine is still executing here, so its coroutine frame must survive this call
            // until the wait below suspends it.
            if (stopSelfOnThirdTick && tickFrames.size() == 3) StopAllRoutines();
            co_await tickWait;
        }
    }
    void Count() { ++invoked; }
};

class FrameWaiter : public Behaviour {
public:
    SKIRMISH_COMPONENT(FrameWaiter, Behaviour)
    std::vector<int> frames;
    bool flag = false;
    Routine Run() {
        frames.push_back(world()->time.frameCount);
        co_await NextFrame{};
        frames.push_back(world()->time.frameCount);
        // The flag is read through this, so a change made by the test after the wait began is
        // seen.
        co_await WaitUntil{[this] { return flag; }};
        frames.push_back(world()->time.frameCount);
    }
};

// Logs "<frame><name>" at every run; on run `startsOnRun` it starts a copy of
// itself named <name>' before it waits again.
class OrderLog : public Behaviour {
public:
    SKIRMISH_COMPONENT(OrderLog, Behaviour)
    std::vector<std::string> log;
    Routine Loop(std::string name, float seconds, int startsOnRun = -1) {
        for (int run = 0;; ++run) {
            log.push_back(std::to_string(world()->time.frameCount) + name);
            if (run == startsOnRun) StartRoutine(Loop(name + "'", seconds));
            co_await WaitForSeconds{seconds};
        }
    }
};

// Each routine cycles through its own wait lengths and notes the frames it runs in.
class LengthTicker : public Behaviour {
public:
    SKIRMISH_COMPONENT(LengthTicker, Behaviour)
    std::vector<std::vector<int>> frames;
    Routine Loop(size_t index, std::vector<float> waits) {
        for (size_t run = 0;; ++run) {
            frames[index].push_back(world()->time.frameCount);
            co_await WaitForSeconds{waits[run % waits.size()]};
        }
    }
};

struct RoutineWorld : ::testing::Test {
    World world;
    // Must stay below world: members are initialised in order and this one needs the world.
    Ticker& ticker = world.CreateGameObject("ticker").AddComponent<Ticker>();
};

}  // namespace

SKIRMISH_FIELDS(Ticker, tickWait)
SKIRMISH_FIELDS(FrameWaiter)
SKIRMISH_FIELDS(OrderLog)
SKIRMISH_FIELDS(LengthTicker)

TEST_F(RoutineWorld, RunsToItsFirstWaitInsideStartRoutine) {
    ticker.StartRoutine(ticker.Loop());
    ASSERT_EQ(ticker.tickFrames.size(), 1u);
    // No step has run yet, so the frame count is still 0.
    EXPECT_EQ(ticker.tickFrames[0], 0);
}

// A 0.1 s wait at 60 frames per second ends on the 6th frame; slower game time stretches it.
class RoutineTimeScale : public RoutineWorld, public ::testing::WithParamInterface<std::pair<float, int>> {};

TEST_P(RoutineTimeScale, WaitsCountScaledTime) {
    auto [timeScale, framesPerTick] = GetParam();
    world.time.timeScale = timeScale;
    ticker.StartRoutine(ticker.Loop());
    // 120 frames: at scale 0.2 a 0.1 s wait takes 0.5 s of real time, or 30 frames, which leaves
    // room for four waits.
    world.RunFor(2.0f, 60);
    // Zero marks the case in which no wait ends, leaving just the entry made by StartRoutine.
    if (framesPerTick == 0) {
        EXPECT_EQ(ticker.tickFrames.size(), 1u) << "time scale 0 holds every wait";
        return;
    }
    ASSERT_GE(ticker.tickFrames.size(), 3u);
    for (size_t i = 1; i < ticker.tickFrames.size(); ++i)
        EXPECT_EQ(ticker.tickFrames[i] - ticker.tickFrames[i - 1], framesPerTick) << "tick " << i;
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineTimeScale,
                         ::testing::Values(std::pair{1.0f, 6}, std::pair{0.2f, 30}, std::pair{0.0f, 0}));

TEST_F(RoutineWorld, AReusedWaitPicksUpANewLengthAtTheNextWait) {
    ticker.StartRoutine(ticker.Loop());
    world.RunFor(0.2f, 60);  // ticks at frames 0, 6, 12
    // The wait begun at frame 12 still ends at 18; the next one reads 0.5 s and ends 30 frames
    // later, at 48.
    ticker.tickWait.seconds = 0.5f;
    world.RunFor(1.2f, 60);
    ASSERT_GE(ticker.tickFrames.size(), 5u);
    EXPECT_EQ(ticker.tickFrames[1] - ticker.tickFrames[0], 6);
    EXPECT_EQ(ticker.tickFrames[3] - ticker.tickFrames[2], 6) << "the wait already begun keeps its length";
    EXPECT_EQ(ticker.tickFrames[4] - ticker.tickFrames[3], 30);
}

TEST_F(RoutineWorld, StopAllRoutinesEndsThemEvenFromInside) {
    ticker.stopSelfOnThirdTick = true;
    ticker.StartRoutine(ticker.Loop());
    // One second has room for about ten ticks, so three entries show that the loop really ended.
    world.RunFor(1.0f, 60);
    EXPECT_EQ(ticker.tickFrames.size(), 3u);
    EXPECT_EQ(ticker.runningRoutineCount(), 0u);
}

TEST_F(RoutineWorld, DeactivationAndRemovalEndRoutinesAndDelayedCalls) {
    ticker.StartRoutine(ticker.Loop());
    ticker.Invoke(&Ticker::Count, 0.5f);
    ticker.gameObject().SetActive(false);
    // Longer than the 0.5 s delay, so a call that was merely paused or left running would show up
    // in the count.
    world.RunFor(1.0f, 60);
    ticker.gameObject().SetActive(true);
    world.RunFor(1.0f, 60);
    // The single entry comes from StartRoutine; switching the object back on does not revive the
    // loop.
    EXPECT_EQ(ticker.tickFrames.size(), 1u);
    EXPECT_EQ(ticker.invoked, 0);

    ticker.StartRoutine(ticker.Loop());
    world.Destroy(ticker.gameObject());
    world.Step(1.0f / 60);
    EXPECT_EQ(world.routines().waitingCount(), 0u) << "a removed owner leaves no routine behind";
}

TEST_F(RoutineWorld, DelayedCallsRunOnceOrRepeatAndCanBeCancelled) {
    ticker.Invoke(&Ticker::Count, 0.5f);
    // 27 frames, three short of the 0.5 s delay; the next 0.1 s brings the total to 33.
    world.RunFor(0.45f, 60);
    EXPECT_EQ(ticker.invoked, 0);
    world.RunFor(0.1f, 60);
    EXPECT_EQ(ticker.invoked, 1);
    world.RunFor(1.0f, 60);
    EXPECT_EQ(ticker.invoked, 1);

    ticker.InvokeRepeating(&Ticker::Count, 0.0f, 1.0f);
    // The extra 0.05 s puts the end clearly past the fourth call at 3 seconds.
    world.RunFor(3.05f, 60);
    EXPECT_EQ(ticker.invoked, 1 + 4);  // at 0, 1, 2 and 3 seconds
    EXPECT_TRUE(ticker.IsInvoking());
    ticker.CancelInvoke();
    world.RunFor(2.0f, 60);
    EXPECT_EQ(ticker.invoked, 5);
    EXPECT_FALSE(ticker.IsInvoking());
}

TEST(Routine, NextFrameAndWaitUntil) {
    World world;
    auto& waiter = world.CreateGameObject("w").AddComponent<FrameWaiter>();
    // Brings the frame count to 1 before the routine starts.
    world.Step(1.0f / 60);
    waiter.StartRoutine(waiter.Run());
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    waiter.flag = true;
    world.Step(1.0f / 60);
    // Frame 1 is the start and 2 the next frame; at frame 3 the flag is still false, so the last
    // entry waits for 4.
    EXPECT_EQ(waiter.frames, (std::vector<int>{1, 2, 4}));
}

// Routines due in the same frame resume in waiting-list order, not in the order
// their waits began or by wake time: one that ran keeps its place (A, run again
// at frame 3, stays ahead of B), what a routine starts goes just ahead of it
// (C' before C), and one started outside the frame loop goes to the end (E).
TEST(Routine, DueRoutinesResumeInWaitingListOrder) {
    World world;
    auto& logger = world.CreateGameObject("log").AddComponent<OrderLog>();
    logger.StartRoutine(logger.Loop("A", 0.05f));
    logger.StartRoutine(logger.Loop("B", 0.1f));
    logger.StartRoutine(logger.Loop("C", 0.1f, 1));
    for (int frame = 1; frame <= 12; ++frame) {
        world.Step(1.0f / 60);
        if (frame == 7) logger.StartRoutine(logger.Loop("E", 5.0f / 60));
    }
    EXPECT_EQ(logger.log, (std::vector<std::string>{"0A", "0B", "0C", "3A", "6A", "6B", "6C", "6C'", "7E", "9A",
                                                    "12A", "12B", "12C'", "12C", "12E"}));
}

// More wait lengths than the scheduler keeps runs of waits in order for, and a
// routine whose short waits begin after long ones of others and end before
// them: every routine still runs exactly at the frames its own waits give.
TEST(Routine, ManyWaitLengthsEachEndOnTime) {
    World world;
    auto& ticker = world.CreateGameObject("ticker").AddComponent<LengthTicker>();
    std::vector<std::vector<int>> lengths;  // in frames
    for (int frames = 1; frames <= 12; ++frames) lengths.push_back({frames});
    lengths.push_back({30, 1, 1});
    lengths.push_back({7, 2});
    ticker.frames.resize(lengths.size());
    std::vector<std::vector<int>> expected(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::vector<float> waits;
        for (int frames : lengths[i]) waits.push_back(static_cast<float>(frames) / 60);
        for (int frame = 0, run = 0; frame <= 60; frame += lengths[i][run++ % lengths[i].size()])
            expected[i].push_back(frame);
        ticker.StartRoutine(ticker.Loop(i, waits));
    }
    for (int frame = 1; frame <= 60; ++frame) world.Step(1.0f / 60);
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(ticker.frames[i], expected[i]) << "routine " << i;
}
