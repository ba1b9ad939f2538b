// Every menu scene drawn by `skirmish snapshot` under a private Xvfb, in a
// landscape window and in a phone's portrait one: each scene's main
// elements are on the picture, in their colours, where the layout puts them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/RectTransform.h"
#include "viewer/PngFile.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;
namespace fs = std::filesystem;

namespace {

// Channels run from 0 to 1, the scale the test brings the picture's bytes to by dividing them by
// 255.
struct Rgb {
    float r, g, b;
};

// Colours of the menu scenes' buttons and titles.
constexpr Rgb kGreen{0.2f, 0.6f, 0.32f};
constexpr Rgb kBlue{0.24f, 0.38f, 0.62f};
constexpr Rgb kRed{0.66f, 0.22f, 0.2f};
constexpr Rgb kGrey{0.3f, 0.32f, 0.36f};
constexpr Rgb kGold{1.0f, 0.85f, 0.3f};

// Each channel must differ by strictly less than the tolerance. The default 0.05 is about 12 steps
// of a byte: for a red of 0.2 (byte 51), bytes 39 to 63 match.
bool Near(Rgb a, Rgb b, float tolerance = 0.05f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance && std::fabs(a.b - b.b) < tolerance;
}

struct Element {
    // Object names from a root object down, joined by slashes, as FindPath reads them.
    std::string path;
    Rgb colour;
    float share;  // of the element's pixels in that colour, at least (a label covers little of its box)
};

struct SceneCase {
    // The name serves three ways: the program's --scene argument, the scene loaded for the layout,
    // and the stem of the picture's and data folders' names.
    std::string scene;
    std::vector<Element> elements;
};

const std::vector<SceneCase>& Scenes() {
    static const std::vector<SceneCase> cases = {
        {"Consent",
         {{"Consent/Dialog/Window/YesButton", kGreen, 0.5f}, {"Consent/Dialog/Window/NoButton", kRed, 0.5f},
          {"Consent/Dialog/Window/Title", kGold, 0.015f}}},
        {"SplashScreen", {{"Canvas/Title", kGold, 0.03f}}},
        {"MainMenu",
         {{"Canvas/CampaignButton", kGreen, 0.5f}, {"Canvas/SandboxButton", kBlue, 0.5f},
          {"Canvas/UpgradesButton", kBlue, 0.5f}, {"Canvas/SettingsButton", kBlue, 0.5f},
          {"Canvas/Title", kGold, 0.015f}}},
        {"LevelSelection", {{"Canvas/LevelsPanel/1", kGreen, 0.5f}, {"Canvas/BackButton", kGrey, 0.5f}}},
        {"PlayerSelection", {{"Canvas/PlayButton", kGreen, 0.5f}, {"Canvas/NextButton", kGrey, 0.5f}}},
        {"Upgrades", {{"Canvas/Cards/UpgradeCard/UpgradeButton", kGreen, 0.4f}, {"Canvas/Title", kGold, 0.015f}}},
        {"Settings", {{"Canvas/BackButton", kGrey, 0.5f}, {"Canvas/Title", kGold, 0.015f}}},
    };
    return cases;
}

// Follows the path one name per pass and returns null as soon as a name isn't found.
// "Canvas/Title" takes two passes: a root named Canvas, then its child Title. Where several
// objects share a name, the first wins and the others are not tried.
GameObject* FindPath(const World& world, const std::string& path) {
    GameObject* at = nullptr;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        GameObject* next = nullptr;
        // Null here means the first pass, since a later pass that finds nothing has already
        // returned.
        if (!at) {
            for (GameObject* root : world.RootObjects())
                if (root->name == part && !next) next = root;
        } else {
            // Only direct children are compared, so a path can't leave out a level.
            for (Transform* child : at->transform().children())
                if (child->gameObject().name == part && !next) next = &child->gameObject();
        }
        at = next;
        if (!at || slash == std::string::npos) return at;
        start = slash + 1;
    }
}

// Where the headless engine lays an element out on a screen of this size
// (rows from the top), for a first start in an empty data folder.
struct PixelRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Builds a new world in this process for each call and reads the element's rectangle from it. If
// the element is missing, the region stays all zeros, which the caller's width check turns into a
// failure.
PixelRegion RegionOf(const std::string& scene, const std::string& path, int width, int height, const fs::path& data) {
    ProcessContext::Reset();
    Storage::SetPersistentDataPath(data);
    World world;
    world.MakeCurrent();
    // The size is set before the scene loads and steps, so the rectangle read below belongs to
    // this screen.
    Screen::Of(world).width = width;
    Screen::Of(world).height = height;
    EXPECT_TRUE(world.LoadSceneNow(scene));
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    PixelRegion region;
    GameObject* element = FindPath(world, path);
    EXPECT_NE(element, nullptr) << scene << ": " << path;
    if (!element) return region;
    Rect rect = RectTransform::ScreenRectOf(*element);
    // The rectangle's y counts up from the bottom, while picture rows count down from the top.
    // With height 720, y 100 and a rectangle 50 high, rows run from 572 up to but not including
    // 618. The 2 pixels taken off each side keep the element's border out of the count.
    region = {static_cast<int>(rect.x) + 2, static_cast<int>(height - rect.y - rect.height) + 2,
              static_cast<int>(rect.x + rect.width) - 2, static_cast<int>(height - rect.y) - 2};
    ProcessContext::Reset();
    return region;
}

class MenuPictures : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("skirmish_menus_" + std::to_string(getpid()));
};

TEST_P(MenuPictures, EverySceneShowsItsMainElements) {
    const auto [width, height] = GetParam();
    for (const SceneCase& c : Scenes()) {
        const fs::path data = folder / (c.scene + "-data");
        const fs::path picturePath = folder / (c.scene + ".png");
        // A program that hangs is ended after 120 seconds, and timeout's non-zero exit status then
        // fails the assertion below.
        std::string command = "env -u WAYLAND_DISPLAY DISPLAY=" + XvfbServer::Shared().display() + " timeout 120 " +
                              SKIRMISH_BINARY + " --data-dir " + data.string() + " snapshot -o " +
                              picturePath.string() + " --scene " + c.scene + " --size " + std::to_string(width) + "x" +
                              std::to_string(height) + " --at 0.5 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.scene;
        viewer::Picture picture;
        std::string error;
        ASSERT_TRUE(viewer::ReadPng(picturePath.string(), picture, error)) << error;
        ASSERT_EQ(picture.width, width);

        for (const Element& element : c.elements) {
            // The layout has its own data folder, so nothing the snapshot program saved in its
            // folder can change it.
            PixelRegion region = RegionOf(c.scene, element.path, width, height, folder / (c.scene + "-layout"));
            ASSERT_GT(region.x1, region.x0) << c.scene << ": " << element.path;
            // The whole element is on the screen.
            EXPECT_GE(region.x0, 0) << c.scene << ": " << element.path;
            EXPECT_LE(region.x1, width) << c.scene << ": " << element.path;
            EXPECT_GE(region.y0, 0) << c.scene << ": " << element.path;
            EXPECT_LE(region.y1, height) << c.scene << ": " << element.path;
            int matching = 0, total = 0;
            // The checks above don't stop the test, so the clamping keeps reads inside the picture
            // when an element reaches past its edge.
            for (int y = std::max(0, region.y0); y < std::min(height, region.y1); ++y)
                for (int x = std::max(0, region.x0); x < std::min(width, region.x1); ++x) {
                    // Four bytes a pixel, rows from the top; the fourth, alpha, is not compared.
                    const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
                    ++total;
                    matching += Near({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, element.colour);
                }
            EXPECT_GE(matching, element.share * total)
                << c.scene << " at " << width << "x" << height << ": " << element.path << " " << matching << "/" << total;
        }
    }
}

// The suffix depends only on orientation, so a second landscape or portrait size would need a new
// naming rule: GoogleTest requires unique names.
INSTANTIATE_TEST_SUITE_P(LandscapeAndPortrait, MenuPictures,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(720, 1280)),
                         [](const auto& info) { return info.param.first > info.param.second ? "Landscape" : "Portrait"; });

}  // namespace
