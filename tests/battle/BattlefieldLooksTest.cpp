// The battlefield's looks in the real battle scene: a campaign level shows
// the look its level asks for, a sandbox keeps the scene's, an unknown name
// changes nothing, and no look holds anything that could touch the battle.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "battle/BattlefieldLooks.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rendering/Environment.h"

namespace skirmish {
namespace {

// Loads the GamePlay scene into a world of its own and finds the BattlefieldLooks in it. The
// constructor sets the storage folder and the GameManager singleton's sandbox flag and level
// before loading, because the look depends on them. Nothing puts those settings back, so the next
// scene relies on setting them again itself. Tests step one frame before they read the look picked
// for a level.
struct LooksScene {
    LooksScene(bool sandbox, int32_t level) {
        std::filesystem::path data =
            std::filesystem::path(::testing::TempDir()) / ("skirmish-looks-tests-" + std::to_string(::getpid()));
        // The folder name depends only on the process id, so the scenes of one run share it;
        // wiping it keeps an earlier scene's data out.
        std::filesystem::remove_all(data);
        Storage::SetPersistentDataPath(data);
        GameManager::Instance().Sandbox = sandbox;
        GameManager::Instance().CurrentLevel = level;
        world.MakeCurrent();
        loaded = world.LoadSceneNow("GamePlay");
        looks = BattlefieldLooks::Find(world);
    }
    World world;
    bool loaded = false;
    BattlefieldLooks* looks = nullptr;
};

TEST(BattlefieldLooks, ACampaignLevelShowsItsOwnLookAndASandboxTheScenes) {
    for (int32_t level = 1; level <= 7; ++level) {
        LooksScene scene(false, level);
        ASSERT_TRUE(scene.loaded);
        ASSERT_NE(scene.looks, nullptr);
        // Asking the object itself keeps the level table out of this test: it checks that the look
        // is applied, not which one a level has.
        std::string wanted = scene.looks->LookForLevel(level);
        ASSERT_FALSE(wanted.empty()) << "level " << level;
        scene.world.Step(1.0f / 60);
        EXPECT_EQ(scene.looks->CurrentLook(), wanted) << "level " << level;
        // Counting active looks also catches an old one left on beside the new: two active would
        // give 2.
        int shown = 0;
        for (const std::string& name : scene.looks->LookNames())
            if (scene.world.Find("Battlefield")->transform().Find(name)->gameObject().activeSelf()) ++shown;
        EXPECT_EQ(shown, 1) << "level " << level;
    }
    // A level is set here as well, so the sandbox flag has to win over it.
    LooksScene sandbox(true, 3);
    ASSERT_TRUE(sandbox.loaded);
    sandbox.world.Step(1.0f / 60);
    EXPECT_EQ(sandbox.looks->CurrentLook(), "Meadow");
}

TEST(BattlefieldLooks, AChosenLookStaysAndAnUnknownOneChangesNothing) {
    LooksScene scene(false, 1);
    ASSERT_TRUE(scene.loaded);
    // Chosen before the first frame, so the level's own pick gets its chance to override it in the
    // step below.
    EXPECT_TRUE(scene.looks->ShowLook("Desert"));
    scene.world.Step(1.0f / 60);  // the level's own choice does not override it
    EXPECT_EQ(scene.looks->CurrentLook(), "Desert");
    EXPECT_FALSE(scene.looks->ShowLook("Moon"));
    EXPECT_EQ(scene.looks->CurrentLook(), "Desert");
    // Names and order are compared exactly, so adding a look means extending this list.
    EXPECT_EQ(scene.looks->LookNames(), (std::vector<std::string>{"Meadow", "Desert"}));
}

TEST(BattlefieldLooks, EveryLookHasASkyAndNothingThatCollides) {
    LooksScene scene(true, 1);
    ASSERT_TRUE(scene.loaded);
    for (const std::string& name : scene.looks->LookNames()) {
        GameObject& look = scene.world.Find("Battlefield")->transform().Find(name)->gameObject();
        EXPECT_NE(look.GetComponent<Environment>(), nullptr) << name;
        EXPECT_TRUE(look.GetComponentsInChildren<Collider>(true).empty()) << name;
        EXPECT_TRUE(look.GetComponentsInChildren<Rigidbody>(true).empty()) << name;
        EXPECT_GT(look.transform().childCount(), 3) << name << ": no scenery";
    }
}

}  // namespace
}  // namespace skirmish
