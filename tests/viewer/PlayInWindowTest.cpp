// The sandbox in a real window on the private Xvfb: mouse clicks and finger
// taps go through SDL and the viewer's input bridge into the set-up screen,
// choose, place both teams and press PLAY. A finger's tap places once.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "battle/CellInfo.h"
#include "battle/NPCManager.h"
#include "cameras/PlacementCamera.h"
#include "flow/GameManager.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/input/ScriptedInput.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Button.h"
#include "setup/NPCSpawner.h"
#include "viewer/Viewer.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;

namespace {

void PushClick(Vector2 point, int height) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<int>(point.x);
    event.button.y = height - static_cast<int>(point.y);
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&event);
}

void PushFingerTap(Vector2 point, int width, int height) {
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = 42;
    event.tfinger.x = point.x / static_cast<float>(width);
    event.tfinger.y = 1 - point.y / static_cast<float>(height);
    SDL_PushEvent(&event);
    event.type = SDL_FINGERUP;
    SDL_PushEvent(&event);
}

TEST(PlayInWindow, MouseAndFingersSetUpBothTeamsAndPressPlay) {
    if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", XvfbServer::Shared().display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    Storage::SetAssetPath(SKIRMISH_ASSET_DIR);
    Storage::SetPersistentDataPath(std::filesystem::temp_directory_path() / "skirmish-play-in-window");
    GameManager::Instance().Sandbox = true;
    World world;
    ASSERT_TRUE(world.LoadSceneNow("GamePlay"));
    NPCManager* manager = NPCManager::Instance();
    ASSERT_NE(manager, nullptr);
    CellInfo& cellA = *manager->GridA->transform().GetChild(100)->gameObject().GetComponent<CellInfo>();
    CellInfo& cellB = *manager->GridB->transform().GetChild(100)->gameObject().GetComponent<CellInfo>();
    const float settled = PlacementCamera::Instance()->SecondsUntilSettled() + 0.2f;

    auto element = [&](const char* path) { return *ScriptedInput::Of(world).ElementCentre(path); };
    auto cell = [&](const CellInfo& target) {
        const Vector3 p = Camera::main(world)->WorldToScreenPoint(target.transform().position());
        return Vector2{p.x, p.y};
    };
    const int w = 1280, h = 720;
    // One action every few frames, once the camera has arrived.
    std::vector<std::function<void()>> actions = {
        [&] { PushClick(element("Canvas/SetupPanel/ArmyChoice/Done"), h); },
        [&] { PushClick(element("Canvas/SetupPanel/CharacterArea/TeamAPanel/Footman"), h); },
        [&] { PushClick(cell(cellA), h); },
        [&] { PushFingerTap(cell(cellB), w, h); },
        [&] { PushClick(element("Canvas/SetupPanel/PlayButton"), h); },
    };
    // PLAY turns interactable at the battle manager's next check after both teams have a unit;
    // pressing it only then keeps the test independent of how fast the frames come.
    Button* play = world.Find("PlayButton")->GetComponent<Button>();
    size_t next = 0;
    int framesSinceAction = 0;
    viewer::WatchOptions options;
    options.windowWidth = w;
    options.windowHeight = h;
    options.keepRunning = [&](World& running) {
        if (running.time.time < settled) return running.time.time < 30;
        if (++framesSinceAction < 12) return true;
        if (next == actions.size() - 1 && !play->interactable) return running.time.time < 60;
        framesSinceAction = 0;
        if (next < actions.size()) {
            actions[next++]();
            return true;
        }
        return false;
    };
    ASSERT_EQ(viewer::Watch(world, options), 0);

    NPCSpawner& spawner = *manager->GetSpawner();
    EXPECT_TRUE(cellA.GetBoolOccupied());
    EXPECT_TRUE(cellB.GetBoolOccupied());
    EXPECT_EQ(spawner.placedCount(NPCTeams::TeamA), 1);
    EXPECT_EQ(spawner.placedCount(NPCTeams::TeamB), 1);
    EXPECT_TRUE(GameManager::Instance().BattleStarted);
}

}  // namespace
