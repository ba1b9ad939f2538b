#pragma once
// The real battle scene in a world of its own for set-up tests, with a few
// helpers to touch it: run a script, tap a cell, find the set-up labels.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/BattleSetup.h"
#include "battle/CellInfo.h"
#include "battle/NPCManager.h"
#include "cameras/PlacementCamera.h"
#include <unistd.h>

#include "flow/GameManager.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Camera.h"
#include "progress/GameStartup.h"
#include "setup/NPCSpawner.h"

namespace skirmish::testing {

class SetupScene {
public:
    explicit SetupScene(bool sandbox = true, int32_t level = 1) {
        // One folder per process: CTest runs the cases of this suite side by side.
        data = std::filesystem::path(::testing::TempDir()) / ("skirmish-setup-tests-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        Storage::SetPersistentDataPath(data);
        GameManager& game = GameManager::Instance();
        game.Sandbox = sandbox;
        game.CurrentLevel = level;
        world = std::make_unique<World>();
        world->MakeCurrent();
        loaded = world->LoadSceneNow("GamePlay");
        manager = NPCManager::Instance();
        spawner = manager ? manager->GetSpawner() : nullptr;
        StartUpProgress();
    }

    ~SetupScene() {
        world.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }

    // Runs a script to its end (a last tap on a button has clicked); the test
    // fails with the script's message if a step fails.
    bool Run(const Json& script) {
        std::string error;
        const bool ran = RunInputScript(*world, script, 60, error);
        EXPECT_TRUE(ran) << error;
        return ran;
    }
    bool Run(const char* script) { return Run(Json::parse(script)); }

    // Waits for the camera, chooses the armies and opens the character panels.
    bool OpenPanels(const std::string& armyA = "Knights", const std::string& armyB = "Orcs") {
        // One frame more, so the new buttons have started (and written their labels).
        const auto startButtons = [this](bool ran) {
            world->Step(1.0f / 60);
            return ran;
        };
        Json script = Json::array({Json{{"wait", PlacementCamera::Instance()->SecondsUntilSettled() + 0.1f}},
                                   Json{{"tapUI", "Canvas/SetupPanel/ArmyChoice/TeamARow/" + armyA}}});
        // A campaign level has no row for team B.
        if (GameManager::Instance().Sandbox)
            script.push_back(Json{{"tapUI", "Canvas/SetupPanel/ArmyChoice/TeamBRow/" + armyB}});
        script.push_back(Json{{"tapUI", "Canvas/SetupPanel/ArmyChoice/Done"}});
        return startButtons(Run(script));
    }
    static Json TapCharacter(const std::string& team, const std::string& name) {
        return Json{{"tapUI", "Canvas/SetupPanel/CharacterArea/Team" + team + "Panel/" + name}};
    }
    static Json TapTab(const std::string& team) {
        return Json{{"tapUI", "Canvas/SetupPanel/CharacterArea/Tabs/Team" + team + "Tab"}};
    }
    static Json TapCell(const CellInfo& cell) {
        const Vector3 p = cell.transform().position();
        return Json{{"tapWorld", Json::array({p.x, p.y, p.z})}};
    }
    CellInfo& Cell(NPCTeams team, int index) const {
        GameObject* grid = (team == NPCTeams::TeamA ? manager->GridA : manager->GridB).get();
        return *grid->transform().GetChild(index)->gameObject().GetComponent<CellInfo>();
    }
    Vector2 ScreenPoint(const CellInfo& cell) const {
        const Vector3 p = Camera::main(*world)->WorldToScreenPoint(cell.transform().position());
        return {p.x, p.y};
    }

    std::filesystem::path data;
    std::unique_ptr<World> world;
    NPCManager* manager = nullptr;
    NPCSpawner* spawner = nullptr;
    bool loaded = false;
};

}  // namespace skirmish::testing
