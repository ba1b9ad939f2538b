#pragma once
// Scene objects named by path ("Canvas/SetupPanel/CharacterArea"), shown or
// hidden: how a button's bound action names the panel it opens, since a bound
// action's argument is plain data.

#include <string_view>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace skirmish {

class GameObject;
class World;

// The object at `path` from a root object of `world`, active or not; null when there is none.
GameObject* FindObjectAtPath(World& world, std::string_view path);

// A bindable operation of T that takes one scene object, named in data by its path.
template <typename T>
MethodInfo MakeObjectMethod(std::string name, void (T::*method)(GameObject*)) {
    return {std::move(name), [method](Component& component, const Json& argument) {
                auto& self = static_cast<T&>(component);
                GameObject* object = nullptr;
                if (argument.is_string() && self.world()) object = FindObjectAtPath(*self.world(), argument.get<std::string>());
                (self.*method)(object);
            }};
}

}  // namespace skirmish
