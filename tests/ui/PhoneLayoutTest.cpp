// The battle scene's interface on a wide (1280 x 720) and an upright
// (720 x 1280) phone screen: every button and stick of the set-up screen, the
// battle interface and the results panels is a tap target of at least 48 pixels
// each way and lies wholly on screen, every army's character buttons fit
// inside their panel, and the battle's counters carry a backing panel and an
// outline so they read over the fight.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"

namespace skirmish {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class PhoneLayout : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        Storage::SetAssetPath(SKIRMISH_ASSET_DIR);
        std::filesystem::path data = std::filesystem::path(::testing::TempDir()) /
                                     ("phone-layout-" + std::to_string(::getpid()) + GetParam().name);
        std::filesystem::create_directories(data);
        Storage::SetPersistentDataPath(data);
        GameManager::Instance().Sandbox = true;
        world.MakeCurrent();
        Screen::Of(world).width = GetParam().width;
        Screen::Of(world).height = GetParam().height;
        ASSERT_TRUE(world.LoadSceneNow("GamePlay"));
        world.Step(1.0f / 60);
    }
    // Every control (button or stick) under `path`, active or not (panels switch on and off as the game goes).
    std::vector<GameObject*> ControlsUnder(const std::string& path) {
        GameObject* root = world.Find(path.substr(0, path.find('/')));
        EXPECT_NE(root, nullptr) << path;
        if (!root) return {};
        Transform* panel = path.find('/') == std::string::npos ? &root->transform()
                                                               : root->transform().Find(path.substr(path.find('/') + 1));
        EXPECT_NE(panel, nullptr) << path;
        if (!panel) return {};
        std::vector<GameObject*> controls;
        for (Button* button : panel->gameObject().GetComponentsInChildren<Button>(true))
            controls.push_back(&button->gameObject());
        for (Joystick* stick : panel->gameObject().GetComponentsInChildren<Joystick>(true))
            controls.push_back(&stick->gameObject());
        return controls;
    }
    World world;
};

std::string PathOf(const GameObject& object) {
    std::string path = object.name;
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

TEST_P(PhoneLayout, EveryButtonAndStickIsAWholeTapTargetOnScreen) {
    const ScreenCase& screen = GetParam();
    int checked = 0;
    for (const char* panel : {"Canvas/SetupPanel", "Canvas/BattlePanel", "Canvas/BattleCompleted", "Canvas/BattleLoose",
                              "LevelCanvas"}) {
        for (GameObject* control : ControlsUnder(panel)) {
            // Controls inside templates the panels clone from are laid out by their copies.
            if (PathOf(*control).find("Templates") != std::string::npos) continue;
            Rect rect = RectTransform::ScreenRectOf(*control);
            SCOPED_TRACE(PathOf(*control));
            EXPECT_GE(rect.width, 48);
            EXPECT_GE(rect.height, 48);
            EXPECT_GE(rect.x, -0.5f);
            EXPECT_GE(rect.y, -0.5f);
            EXPECT_LE(rect.x + rect.width, screen.width + 0.5f);
            EXPECT_LE(rect.y + rect.height, screen.height + 0.5f);
            ++checked;
        }
    }
    EXPECT_GE(checked, 5);
}

// The character buttons are cloned from a template only once an army is
// chosen, so the check above never sees them: here each army's own roster
// is laid out in both panels, as many buttons as the catalogue gives it.
TEST_P(PhoneLayout, EveryArmysCharacterButtonsAreWholeTapTargetsInsideTheirPanel) {
    const ScreenCase& screen = GetParam();
    const auto& catalogue = GameMeta::GetMetaList();
    for (ArmyType army : {ArmyType::Knights, ArmyType::Orcs, ArmyType::Skeletons, ArmyType::Goblins,
                          ArmyType::Barbarian, ArmyType::HighElves}) {
        SCOPED_TRACE(static_cast<int>(army));
        int roster = 0;
        for (const auto& record : catalogue) roster += record && record->Army == army ? 1 : 0;
        World armyWorld;
        armyWorld.MakeCurrent();
        Screen::Of(armyWorld).width = screen.width;
        Screen::Of(armyWorld).height = screen.height;
        GameManager::Instance().ArmyA = army;
        GameManager::Instance().ArmyB = army;
        ASSERT_TRUE(armyWorld.LoadSceneNow("GamePlay"));
        Transform* area = armyWorld.Find("Canvas")->transform().Find("SetupPanel/CharacterArea");
        ASSERT_NE(area, nullptr);
        area->gameObject().SetActive(true);
        for (const char* name : {"TeamAPanel", "TeamBPanel"}) {
            SCOPED_TRACE(name);
            Transform* panel = area->Find(name);
            ASSERT_NE(panel, nullptr);
            panel->gameObject().SetActive(true);
            ASSERT_EQ(panel->childCount(), roster);
            const Rect inside = RectTransform::ScreenRectOf(panel->gameObject());
            float previousBottom = inside.y + inside.height;
            for (int n = 0; n < panel->childCount(); ++n) {
                SCOPED_TRACE(panel->GetChild(n)->gameObject().name);
                const Rect rect = RectTransform::ScreenRectOf(panel->GetChild(n)->gameObject());
                EXPECT_GE(rect.width, 48);
                EXPECT_GE(rect.height, 48);
                EXPECT_GE(rect.x, inside.x - 0.5f);
                EXPECT_GE(rect.y, inside.y - 0.5f);
                EXPECT_LE(rect.x + rect.width, inside.x + inside.width + 0.5f);
                EXPECT_LE(rect.y + rect.height, inside.y + inside.height + 0.5f);
                EXPECT_LE(rect.y + rect.height, previousBottom + 0.5f) << "overlaps the button above";
                previousBottom = rect.y;
            }
        }
    }
    world.MakeCurrent();
}

TEST_P(PhoneLayout, TheCountersHaveAPanelAndAnOutline) {
    for (const char* name : {"BattlePanel/TeamACounter", "BattlePanel/TeamBCounter"}) {
        Transform* counter = world.Find("Canvas")->transform().Find(name);
        ASSERT_NE(counter, nullptr) << name;
        const Image* panel = counter->gameObject().GetComponent<Image>();
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_GE(panel->color.a, 0.75f) << name << ": a see-through panel lets a bright flier through";
        EXPECT_LT(panel->color.r + panel->color.g + panel->color.b, 0.5f) << name;
        EXPECT_NE(counter->gameObject().GetComponent<Outline>(), nullptr) << name;
        Rect rect = RectTransform::ScreenRectOf(counter->gameObject());
        EXPECT_LE(rect.x + rect.width, GetParam().width + 0.5f) << name;
        EXPECT_GE(rect.x, -0.5f) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PhoneLayout,
                         ::testing::Values(ScreenCase{"Wide", 1280, 720}, ScreenCase{"Upright", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skirmish
