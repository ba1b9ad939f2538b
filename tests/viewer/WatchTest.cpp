// The live window on a running world, driven in-process on the private
// Xvfb: it steps the world in real time, holds it while paused, and closes
// when its caller says the watch is over.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/World.h"
#include "platform/rendering/MeshRenderer.h"
#include "viewer/Viewer.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;

namespace {

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
        setenv("DISPLAY", XvfbServer::Shared().display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        world.CreateGameObject("Box").AddComponent<MeshRenderer>();
    }
    World world;
};

TEST_F(WatchTest, StepsTheWorldUntilItsCallerStopsIt) {
    int framesSeen = 0;
    viewer::WatchOptions options;
    options.windowWidth = 320;
    options.windowHeight = 240;
    options.keepRunning = [&](World&) { return ++framesSeen < 5; };
    EXPECT_EQ(viewer::Watch(world, options), 0);
    EXPECT_EQ(framesSeen, 5);
    EXPECT_GE(world.time.frameCount, 5);
    EXPECT_GT(world.time.unscaledTime, 0);
}

TEST_F(WatchTest, APausedWatchHoldsTheWorld) {
    int framesSeen = 0;
    viewer::WatchOptions options;
    options.windowWidth = 320;
    options.windowHeight = 240;
    options.startPaused = true;
    options.keepRunning = [&](World&) { return ++framesSeen < 5; };
    EXPECT_EQ(viewer::Watch(world, options), 0);
    EXPECT_EQ(framesSeen, 5);
    EXPECT_EQ(world.time.frameCount, 0);
}

}  // namespace
