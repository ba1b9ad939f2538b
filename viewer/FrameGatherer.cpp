/*
 * Gathers one frame at a time on a worker thread, whose failure and timings go into unlocked
 * members, to be read only after Wait has joined it.
 */
#include "viewer/FrameGatherer.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace skirmish::viewer {
namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

FrameGatherer::~FrameGatherer() {
    if (thread_.joinable()) thread_.join();
}

void FrameGatherer::Start(World& world, int width, int height, const std::optional<ViewPose>& override,
                          FrameScene& frame) {
    // Rethrows an earlier gathering's failure, in which case no new one starts.
    Wait();
    // `override` is copied; `world` and `frame` are references and must outlive the thread.
    thread_ = std::thread([this, &world, width, height, override, &frame] {
        auto start = std::chrono::steady_clock::now();
        double threadStart = ThreadSeconds();
        try {
            CollectFrameScene(world, width, height, override, frame);
        } catch (...) {
            // An exception leaving the thread's function would end the program.
            failure_ = std::current_exception();
        }
        // Leaves out helper threads that CollectFrameScene starts.
        threadSeconds_ = ThreadSeconds() - threadStart;
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

void FrameGatherer::Wait() {
    if (thread_.joinable()) thread_.join();
    // Cleared before throwing, so the next Wait doesn't throw it again.
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
}

}  // namespace skirmish::viewer
