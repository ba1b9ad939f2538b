#pragma once
// A headless battle field for unit tests: a World with a battle manager (and
// its retreat-marker template), units built from a small template written in
// the test, and access to the private fields every component declares.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "battle/NPCManager.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "units/DestroyObject.h"
#include "units/NPCBehaviour.h"
#include "units/NPCStateManager.h"

namespace skirmish::testing {

// The unit template: the full component set every unit template carries.
inline Json UnitTemplate(const std::string& name = "Unit", NPCTeams team = NPCTeams::TeamA,
                         NPCTypes kind = NPCTypes::Melee, Vector3 position = {}) {
    return Json{
        {"name", name},
        {"position", {position.x, position.y, position.z}},
        {"components",
         Json::array({
             {{"type", "NPCBehaviour"}, {"Team", EnumName(team)}},
             {{"type", "NPCStateManager"}, {"UpdateDelay", 0.1}},
             {{"type", "NPCMovement"}, {"MoveSpeed", 10}},
             {{"type", "NPCAnimator"}},
             {{"type", "NPCWeapon"}, {"Weapon", "MELEE"}},
             {{"type", "NPCEvents"}},
             {{"type", "NPCBehaviourType"}, {"Type", EnumName(kind)}},
             {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
             {{"type", "CapsuleCollider"}},
             {{"type", "BoxCollider"}},
         })},
        {"children", Json::array()},
    };
}

// The description of component `type` inside a unit template, to override fields.
inline Json& ComponentOf(Json& unit, std::string_view type) {
    for (Json& component : unit["components"])
        if (component["type"] == type) return component;
    ADD_FAILURE() << "template has no " << type;
    static Json none;
    return none;
}

// Any field, public or private, read through the component's declared fields.
template <typename T, typename C>
T FieldOf(const C& component, std::string_view field) {
    const FieldInfo* info = C::StaticType().FindField(field);
    if (!info) {
        ADD_FAILURE() << C::StaticType().name << " declares no field " << field;
        return T{};
    }
    return info->write(&component).template get<T>();
}

template <typename C>
void SetField(C& component, std::string_view field, const Json& value) {
    const FieldInfo* info = C::StaticType().FindField(field);
    ASSERT_NE(info, nullptr) << C::StaticType().name << " declares no field " << field;
    LoadContext ctx;
    ctx.file = "test";
    info->read(&component, value, ctx);
}

class UnitField : public ::testing::Test {
protected:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    World world;
    NPCManager* manager = nullptr;
    GameObject* retreatMarker = nullptr;

    void SetUp() override {
        GameObject& managerObject = world.CreateGameObject("NPCManager");
        manager = &managerObject.AddComponent<NPCManager>();
        retreatMarker = &world.CreateGameObject("offsetPoint");
        retreatMarker->AddComponent<DestroyObject>();
        manager->offsetPoint = retreatMarker;
    }

    // Puts the unit into the world; its set-up runs at the next frame. The
    // template is read like a scene, so references inside it name the unit
    // first: {"ref": "Unit/Sword"}.
    GameObject& Place(const Json& unit) {
        ObjectForest forest = SceneLoader::ParseObjects(Json::array({unit}), "test unit");
        GameObject* root = forest.roots.front();
        SceneLoader::AddToWorld(world, std::move(forest));
        return *root;
    }

    // Places the unit and runs one frame, so it is set up and in its roster.
    NPCBehaviour& SetUpUnit(const Json& unit) {
        GameObject& placed = Place(unit);
        world.Step(kFrameSeconds);
        return *placed.GetComponent<NPCBehaviour>();
    }

    void Frame() { world.Step(kFrameSeconds); }
};

}  // namespace skirmish::testing
