#pragma once
// A fresh battle scene for one test: the real GamePlay scene in a world of its
// own, with units cloned straight from the ground templates (no placement).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "platform/Assets.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"

namespace skirmish::testing {

class BattleWorld {
public:
    explicit BattleWorld(bool sandbox = true) {
        Storage::SetPersistentDataPath(std::filesystem::path(::testing::TempDir()) /
                                       ("skirmish-battle-tests-" + std::to_string(::getpid())));
        GameManager::Instance().Sandbox = sandbox;
        world = std::make_unique<World>();
        world->MakeCurrent();
        loaded = world->LoadSceneNow("GamePlay");
        manager = NPCManager::Instance();
    }

    // A unit of `team` at `position`; it sets itself up (and joins its roster) at the next frame.
    NPCBehaviour& Spawn(NPCTeams team, Vector3 position, const std::string& templatePath = "prefabs/units/Swordsman") {
        GameObject* prefab = Assets::Template(templatePath);
        EXPECT_NE(prefab, nullptr) << templatePath;
        GameObject& unit = world->Instantiate(*prefab, position, Quaternion::identity());
        auto* behaviour = unit.GetComponent<NPCBehaviour>();
        behaviour->Team = team;
        return *behaviour;
    }

    void Frames(int count, float fps = 60) {
        for (int i = 0; i < count; ++i) world->Step(1.0f / fps);
    }
    void Seconds(float gameSeconds, float fps = 60) {
        const double until = world->time.time + gameSeconds;
        while (world->time.time < until - 1e-6) world->Step(1.0f / fps);
    }

    std::unique_ptr<World> world;
    NPCManager* manager = nullptr;
    bool loaded = false;
};

}  // namespace skirmish::testing
