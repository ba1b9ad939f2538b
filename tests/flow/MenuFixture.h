#pragma once
// A headless world in the game's own scenes, with a test's own data folder,
// so menu tests run the real scene files and never touch a real save.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/GameObject.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "progress/ProgressFixture.h"

namespace skirmish::testing {

class MenuTest : public ProgressTest {
protected:
    World world;

    void SetUp() override {
        ProgressTest::SetUp();
        world.MakeCurrent();
    }

    // Loads the scene now and runs its first frame (every Start has run).
    void Open(const std::string& scene) {
        ASSERT_TRUE(world.LoadSceneNow(scene)) << scene;
        world.Step(1.0f / 60);
    }
    // Frames of 1/60 s until the active scene is `scene` or `seconds` have passed.
    bool RunUntilScene(const std::string& scene, float seconds = 10) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (world.activeSceneName() == scene) return true;
            world.Step(1.0f / 60);
        }
        return world.activeSceneName() == scene;
    }
    GameObject* Find(const std::string& path) const {
        GameObject* at = nullptr;
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!at) {
                for (GameObject* root : world.RootObjects())
                    if (root->name == part) at = root;
            } else {
                GameObject* next = nullptr;
                for (Transform* child : at->transform().children())
                    if (child->gameObject().name == part) next = &child->gameObject();
                at = next;
            }
            if (!at || slash == std::string::npos) break;
            start = slash + 1;
        }
        return at;
    }
    bool Shown(const std::string& path) const {
        GameObject* object = Find(path);
        return object && object->activeInHierarchy();
    }
    Button* ButtonAt(const std::string& path) const {
        GameObject* object = Find(path);
        return object ? object->GetComponent<Button>() : nullptr;
    }
    // What a tap on the button does.
    void Press(const std::string& path) {
        Button* button = ButtonAt(path);
        ASSERT_NE(button, nullptr) << path;
        button->Press();
    }
};

}  // namespace skirmish::testing
