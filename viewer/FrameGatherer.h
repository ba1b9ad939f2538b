#pragma once
// Gathers a frame from the world on a thread of its own, so the calling
// thread can send the frame before to OpenGL meanwhile: under a software
// rasteriser that thread sets up every triangle, and gathering a battle of
// thousands took it a third of its frame. Until Wait returns the world must
// stay as it is (no step, no input, no interface); once gathered, the frame
// holds copies of all it draws, so the world may go on while it is drawn.

#include <exception>
#include <optional>
#include <thread>

#include "viewer/FrameScene.h"

namespace skirmish::viewer {

class FrameGatherer {
public:
    FrameGatherer() = default;
    ~FrameGatherer();
    FrameGatherer(const FrameGatherer&) = delete;
    FrameGatherer& operator=(const FrameGatherer&) = delete;

    // CollectFrameScene into `frame`, on the gathering thread; waits for a
    // gathering still under way first.
    void Start(World& world, int width, int height, const std::optional<ViewPose>& override, FrameScene& frame);
    // Returns once the frame started last is gathered (at once when none is
    // under way); throws what the gathering threw.
    void Wait();

    // Of the last gathering: its wall-clock time and its thread's processor time, seconds.
    double lastSeconds() const { return seconds_; }
    double lastThreadSeconds() const { return threadSeconds_; }

private:
    std::thread thread_;
    std::exception_ptr failure_;
    double seconds_ = 0, threadSeconds_ = 0;
};

}  // namespace skirmish::viewer
