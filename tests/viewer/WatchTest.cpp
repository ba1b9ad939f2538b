// The live window on a running world, driven in-process on the private
// Xvfb: it steps the world in real time, holds it while paused, closes when
// its caller says the watch is over, and its F12 screenshot shows the scene.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/MeshRenderer.h"
#include "viewer/PngFile.h"
#include "viewer/Viewer.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;

namespace {

// Runs viewer::Watch inside the test process on the private X server and looks at the world, or
// the saved screenshot, once it returns. Watch blocks until the keepRunning callback says no, so
// that callback both counts the frames and ends each test. SetUp has to set the display variables
// before Watch is called, as they are this process's own environment and not a child's. It also
// puts a mesh into the fixture's world, so that there is something to draw.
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
    // The count goes up before it is compared, so the fifth call sees 5 < 5, says no and is the
    // last one.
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
    // The window went through its five rounds, yet the world was not stepped once.
    EXPECT_EQ(world.time.frameCount, 0);
}

TEST_F(WatchTest, F12WritesTheWindowsPicture) {
    Storage::SetAssetPath(SKIRMISH_TEST_DATA);
    // A world of its own, so the box SetUp adds to the fixture's world does not show in the
    // picture.
    World scene;
    ASSERT_TRUE(scene.LoadSceneNow("ViewerTest"));
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("skirmish_watch_" + std::to_string(getpid()));
    fs::create_directories(folder);
    int framesSeen = 0;
    viewer::WatchOptions options;
    options.windowWidth = 640;
    options.windowHeight = 360;
    options.screenshotFolder = folder.string();
    options.keepRunning = [&](World&) {
        // The key press goes into SDL's event queue, as a real one would, and Watch picks it up
        // from there. Testing for exactly 3 sends it once, hence the single picture expected
        // below; running on to the sixth call leaves the loop frames in which to handle it.
        if (++framesSeen == 3) {
            SDL_Event press{};
            press.type = SDL_KEYDOWN;
            press.key.keysym.sym = SDLK_F12;
            SDL_PushEvent(&press);
        }
        return framesSeen < 6;
    };
    ASSERT_EQ(viewer::Watch(scene, options), 0);

    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(folder)) pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u);
    viewer::Picture picture;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(pictures[0].string(), picture, error)) << error;
    fs::remove_all(folder);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 360);
    // Team A's red unit left of the middle, team B's blue one right of it.
    int redLeft = 0, blueRight = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
            // Limits in bytes. Blue allows more green than red does because team B's colour has
            // more of it: 0.32 * 255 is about 82, against 41 for team A.
            bool red = p[0] > 120 && p[1] < 70 && p[2] < 70, blue = p[2] > 120 && p[0] < 70 && p[1] < 110;
            if (red && x < picture.width / 2) ++redLeft;
            if (blue && x > picture.width / 2) ++blueRight;
        }
    EXPECT_GT(redLeft, 100);
    EXPECT_GT(blueRight, 100);
}

}  // namespace
