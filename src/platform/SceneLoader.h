#pragma once
// Builds object trees from data files (templates and scenes) and clones trees.
//
// An object in a file:
//   { "name": "Swordsman", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//     "components": [ { "type": "NPCBehaviour", "Health": 100, "enabled": true, ... } ],
//     "children": [ ... ] }
// or an instance of a template with overrides:
//   { "prefab": "prefabs/Ground", "name": "Ground", "position": [0,0,0],
//     "components": [ { "type": "BoxCollider", "size": [100, 1, 100] } ] }
// A scene file is { "objects": [ ... ] }. References: {"ref": "path/in/file"}
// (with "component": type to pick one), {"asset": "prefabs/Arrow"}.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Reflection.h"

namespace skirmish {

class World;

// Objects built from a file but not yet in a world; `objects` is every object
// of the trees (parents before children), `roots` the top ones.
struct ObjectForest {
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;
};

class SceneLoader {
public:
    // How deep objects may nest in one file; a deeper file is refused, naming the place.
    static constexpr int kMaxNestingDepth = 100;

    // Parses assets/scenes/<name>.json; nothing (and one error logged) if it is missing or bad.
    static std::optional<ObjectForest> ParseScene(const std::string& name);
    // A scene file's text, as ParseScene reads it (a variant's base comes from
    // the scene folder); throws DataError naming file, object and field.
    static ObjectForest ParseSceneText(const std::string& text, const std::string& file);
    // Parses a template file; throws DataError naming file, object and field.
    static ObjectForest ParseTemplateFile(const std::string& assetPath);
    static ObjectForest ParseTemplateText(const std::string& text, const std::string& file);
    // Parses object trees from a JSON list (scenes) with `file` named in errors.
    static ObjectForest ParseObjects(const Json& objects, const std::string& file);
    static void AddToWorld(World& world, ObjectForest forest);
    // Copies a tree; references inside it are remapped to the copy.
    static std::vector<std::unique_ptr<GameObject>> CloneTree(const GameObject& original);

private:
    static void BuildObject(const Json& description, Transform* parent, ObjectForest& forest, LoadContext& ctx,
                            int depth);
    static void ApplyObjectFields(GameObject& object, const Json& description, LoadContext& ctx, bool isInstance);
    static void ApplyComponent(GameObject& object, const Json& description, LoadContext& ctx, bool mayOverride);
    static std::vector<std::unique_ptr<GameObject>> CloneTree(const GameObject& original, RemapTable& table);
};

}  // namespace skirmish
