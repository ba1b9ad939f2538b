/*
 * Splits a path at its first slash, matches the head against the root objects' names and leaves
 * the tail to Transform::Find.
 */
#include "setup/ScenePath.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/World.h"

namespace skirmish {

GameObject* FindObjectAtPath(World& world, std::string_view path) {
    const std::string_view rootName = path.substr(0, path.find('/'));
    const std::string_view rest = rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string_view();
    for (GameObject* root : world.RootObjects()) {
        if (root->name != rootName) continue;
        if (rest.empty()) return root;
        // Roots may share a name, so a failed search goes on to the next one.
        if (Transform* found = root->transform().Find(rest)) return &found->gameObject();
    }
    return nullptr;
}

}  // namespace skirmish
