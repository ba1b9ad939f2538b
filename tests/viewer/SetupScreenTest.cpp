// The set-up screen as a player sees it, under a private Xvfb: `skirmish
// script` opens the character panels, taps one cell and takes pictures
// before and after. The panels are drawn, and the placed unit shows where
// the finger landed (and not in the picture taken just before the tap).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "battle/NPCManager.h"
#include "cameras/PlacementCamera.h"
#include "flow/GameManager.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Material.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/RectTransform.h"
#include "viewer/PngFile.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
    float r, g, b;
};
Rgb PixelAt(const viewer::Picture& picture, int x, int y) {
    const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}
bool HasHueOf(Rgb pixel, Color base, float tolerance) {
    float sum = pixel.r + pixel.g + pixel.b, baseSum = base.r + base.g + base.b;
    if (sum < 0.25f) return false;
    return std::fabs(pixel.r / sum - base.r / baseSum) < tolerance &&
           std::fabs(pixel.g / sum - base.g / baseSum) < tolerance &&
           std::fabs(pixel.b / sum - base.b / baseSum) < tolerance;
}
// Rows from the top, exclusive ends.
struct Region {
    int x0, y0, x1, y1;
    int area() const { return (x1 - x0) * (y1 - y0); }
};
template <typename Predicate>
int CountPixels(const viewer::Picture& picture, Region region, Predicate predicate) {
    int count = 0;
    for (int y = std::max(0, region.y0); y < std::min(picture.height, region.y1); ++y)
        for (int x = std::max(0, region.x0); x < std::min(picture.width, region.x1); ++x)
            if (predicate(PixelAt(picture, x, y))) ++count;
    return count;
}

// Where the headless scene shows the cell and the team A panel once the camera has settled.
struct Layout {
    Vector3 cell;
    Vector2 cellPixel;  // rows from the top
    Region panel{};
};
Layout LayoutOfSetupScreen(const fs::path& data) {
    Storage::SetAssetPath(SKIRMISH_ASSET_DIR);
    Storage::SetPersistentDataPath(data);
    GameManager::Instance().Sandbox = true;
    World world;
    world.MakeCurrent();
    Screen::Of(world).width = kWidth;
    Screen::Of(world).height = kHeight;
    Layout layout;
    EXPECT_TRUE(world.LoadSceneNow("GamePlay"));
    const double settle = PlacementCamera::Instance()->SecondsUntilSettled() + 0.2;
    while (world.time.time < settle) world.Step(1.0f / 60);
    Transform* cell = NPCManager::Instance()->GridA->transform().GetChild(200);
    layout.cell = cell->position();
    const Vector3 screen = Camera::main(world)->WorldToScreenPoint(layout.cell);
    layout.cellPixel = {screen.x, kHeight - screen.y};
    Transform* panel = world.Find("Canvas")->transform().Find("SetupPanel/CharacterArea/TeamAPanel");
    world.Find("Canvas")->transform().Find("SetupPanel/CharacterArea")->gameObject().SetActive(true);
    const Rect rect = RectTransform::ScreenRectOf(panel->gameObject());
    layout.panel = {static_cast<int>(rect.x) + 4, static_cast<int>(kHeight - rect.y - rect.height) + 4,
                    static_cast<int>(rect.x + rect.width) - 4, static_cast<int>(kHeight - rect.y) - 4};
    return layout;
}

class SetupScreenUnderXvfb : public ::testing::Test {};

TEST_F(SetupScreenUnderXvfb, ShowsThePanelsAndAPlacedUnitWhereTheFingerLanded) {
    if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
    const fs::path folder = fs::temp_directory_path() / ("skirmish_setup_screen_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const Layout layout = LayoutOfSetupScreen(folder / "headless");
    ASSERT_GT(layout.panel.area(), 10000);

    const fs::path before = folder / "before.png", after = folder / "after.png";
    const fs::path script = folder / "setup.json";
    std::ofstream(script) << Json{{"sandbox", true},
                                  {"steps", Json::array({Json{{"wait", 2.5}},
                                                         Json{{"tapUI", "Canvas/SetupPanel/ArmyChoice/Done"}},
                                                         Json{{"tapUI", "Canvas/SetupPanel/CharacterArea/TeamAPanel/Footman"}},
                                                         // The finger is off the screen, so the tap
                                                         // could land at once: it must not be in the picture.
                                                         Json{{"wait", 0.1}},
                                                         Json{{"screenshot", before.string()}},
                                                         Json{{"tapWorld", Json::array({layout.cell.x, layout.cell.y, layout.cell.z})}},
                                                         Json{{"wait", 0.2}},
                                                         Json{{"screenshot", after.string()}}})}}
                                      .dump();
    const std::string command = "env -u WAYLAND_DISPLAY DISPLAY=" + XvfbServer::Shared().display() + " timeout 120 " +
                                SKIRMISH_BINARY + " --data-dir " + (folder / "data").string() +
                                " --log-level error script " + script.string() + " >" + (folder / "out.txt").string() +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder / "out.txt").rdbuf();

    viewer::Picture beforePicture, afterPicture;
    std::string error;
    ASSERT_TRUE(viewer::ReadPng(before.string(), beforePicture, error)) << error;
    ASSERT_TRUE(viewer::ReadPng(after.string(), afterPicture, error)) << error;

    // The team A panel: dark translucent buttons over the field, not grass.
    const Color grass = AssetRef<Material>::Load("materials/grid/CellLight")->color;
    EXPECT_LT(CountPixels(afterPicture, layout.panel, [&](Rgb p) { return HasHueOf(p, grass, 0.03f) && p.g > 0.5f; }),
              layout.panel.area() / 20);
    EXPECT_GT(CountPixels(afterPicture, layout.panel, [](Rgb p) { return p.r + p.g + p.b < 1.2f; }),
              layout.panel.area() / 2);

    // What changed between the two pictures: the unit (drawn small from this
    // height) and its marker, at the tapped cell and nowhere else on the field.
    auto changed = [&](Region region) {
        int count = 0;
        for (int y = region.y0; y < region.y1; ++y)
            for (int x = region.x0; x < region.x1; ++x) {
                const Rgb p = PixelAt(beforePicture, x, y), q = PixelAt(afterPicture, x, y);
                if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.3f) ++count;
            }
        return count;
    };
    const int cx = static_cast<int>(layout.cellPixel.x), cy = static_cast<int>(layout.cellPixel.y);
    EXPECT_GT(changed({cx - 16, cy - 24, cx + 16, cy + 8}), 20);
    EXPECT_EQ(changed({300, 150, cx - 16, 700}), 0);
    EXPECT_EQ(changed({cx + 16, 150, 1000, 700}), 0);
    if (!HasFailure()) fs::remove_all(folder);
}

}  // namespace
