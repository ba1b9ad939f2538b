#pragma once
// A sandbox battle set up through the real scene and started by its play
// button, in a fresh data folder: the fixture of the end-to-end battle tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleSetup.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

struct SandboxBattle {
    BattlePlan plan;
    std::unique_ptr<World> world;
    bool started = false;

    SandboxBattle(const std::string& a, const std::string& b, uint64_t seed, const std::string& dataFolderName) {
        // One folder a process: CTest runs the tests of a program side by side.
        std::filesystem::path data =
            std::filesystem::path(::testing::TempDir()) / (dataFolderName + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Storage::SetPersistentDataPath(data);
        BattleOptions options;
        options.teamA = a;
        options.teamB = b;
        options.seed = seed;
        std::string error;
        world = StartSandboxBattle(options, plan, error);
        started = world != nullptr;
        EXPECT_TRUE(started) << error;
    }

    std::vector<NPCBehaviour*> Units(NPCTeams team) const {
        std::vector<NPCBehaviour*> found;
        for (NPCBehaviour* unit : world->FindObjectsOfType<NPCBehaviour>())
            if (unit->Team == team) found.push_back(unit);
        return found;
    }
    void Frame() { world->Step(1.0f / plan.fps); }
};

}  // namespace skirmish
