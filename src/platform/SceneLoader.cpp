/*
 * Turns JSON descriptions into GameObject trees, kept in an ObjectForest until AddToWorld hands
 * them to a World, and copies existing trees. Scene text first goes through SceneObjectsFromText,
 * which lays a variant over its base as plain JSON, so BuildObject sees one merged list.
 * BuildObject works down the tree, cloning a template where a description names a prefab and
 * applying the described fields on top. One LoadContext accompanies each parse: it carries the
 * place named in errors and the fixups, which run once all objects of the file exist.
 */
#include "platform/SceneLoader.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/World.h"

namespace skirmish {

namespace {

std::string ChildPath(const std::string& parentPath, const std::string& name) {
    return parentPath.empty() ? name : parentPath + "/" + name;
}

// In a scene the first part of a path picks a root by name: "Camp/Tent/Flag" gives first "Camp"
// and rest "Tent/Flag". In a template the whole path starts below the single root. Returns null
// when nothing matches or no root has been built yet.
GameObject* FindInForest(const ObjectForest& forest, const std::string& path, bool rootIsAddressedByName) {
    if (forest.roots.empty()) return nullptr;
    if (!rootIsAddressedByName) {
        GameObject* root = forest.roots.front();
        if (path.empty() || path == ".") return root;
        Transform* found = root->transform().Find(path);
        return found ? &found->gameObject() : nullptr;
    }
    std::string first = path.substr(0, path.find('/'));
    std::string rest = path.size() > first.size() ? path.substr(first.size() + 1) : std::string();
    for (GameObject* root : forest.roots)
        if (root->name == first) {
            if (rest.empty()) return root;
            // A miss below this root does not end the search: another root may have the same name
            // and hold the rest of the path.
            if (Transform* found = root->transform().Find(rest)) return &found->gameObject();
        }
    return nullptr;
}

}  // namespace

// With mayOverride, set for template instances, an entry changes the component the template
// already gave the object. Without it each entry adds a component, so a plain object can list one
// type twice.
void SceneLoader::ApplyComponent(GameObject& object, const Json& description, LoadContext& ctx, bool mayOverride) {
    ctx.field.clear();
    if (!description.is_object() || !description.contains("type") || !description["type"].is_string())
        ctx.Fail("a component needs a \"type\"");
    std::string typeName = description["type"].get<std::string>();
    Component* target = mayOverride ? object.GetComponent(typeName) : nullptr;
    if (!target) {
        if (typeName == "Transform") ctx.Fail("the transform is given by position, rotation and scale");
        auto created = ComponentRegistry::Create(typeName);
        if (!created) ctx.Fail("unknown component type '" + typeName + "'");
        created->gameObject_ = &object;
        target = created.get();
        object.components_.push_back(std::move(created));
        object.ComponentsChanged();
    }
    if (description.contains("enabled")) {
        auto* behaviour = dynamic_cast<Behaviour*>(target);
        ctx.field = "enabled";
        if (!behaviour) ctx.Fail("only behaviours can be enabled or disabled");
        if (!description["enabled"].is_boolean()) ctx.Fail("expected true or false");
        behaviour->enabled_ = description["enabled"].get<bool>();
    }
    // While the fields are read, errors name the component too, as in "Ground (BoxCollider)". The
    // old path must come back afterwards, because the next component and the children build on it.
    std::string savedPath = ctx.objectPath;
    ctx.objectPath = savedPath + " (" + typeName + ")";
    ReadFields(target->type(), target, description, ctx, {"type", "enabled"});
    ctx.objectPath = savedPath;
}

// Fields missing from the description are left alone, so an instance keeps its template's values.
// All keys are checked first, so a misspelt one fails before anything changes; ctx.field is set
// ahead of each read to name the field at fault.
void SceneLoader::ApplyObjectFields(GameObject& object, const Json& description, LoadContext& ctx, bool isInstance) {
    static const std::vector<std::string> known = {"name", "tag", "layer", "active", "position", "rotation",
                                                   "scale", "components", "children", "prefab", "comment"};
    for (auto& [key, value] : description.items()) {
        ctx.field = key;
        if (std::find(known.begin(), known.end(), key) == known.end()) ctx.Fail("unknown object field");
    }
    Transform& t = object.transform();
    if (description.contains("tag")) {
        ctx.field = "tag";
        ValueTraits<std::string>::Read(object.tag, description["tag"], ctx);
    }
    if (description.contains("layer")) {
        ctx.field = "layer";
        const Json& layer = description["layer"];
        if (layer.is_string()) {
            int index = Layers::NameToLayer(layer.get<std::string>());
            if (index < 0) ctx.Fail("unknown layer name");
            object.layer = index;
        } else {
            // The number goes into a local first, so the object takes it only after the range
            // check: 31 is accepted, 32 and -1 fail.
            int number = object.layer;
            ValueTraits<int>::Read(number, layer, ctx);
            if (number < 0 || number > 31) ctx.Fail("a layer is a number from 0 to 31");
            object.layer = number;
        }
    }
    if (description.contains("active")) {
        ctx.field = "active";
        ValueTraits<bool>::Read(object.activeSelf_, description["active"], ctx);
    }
    if (description.contains("position")) {
        ctx.field = "position";
        ValueTraits<Vector3>::Read(t.localPosition_, description["position"], ctx);
    }
    if (description.contains("rotation")) {
        ctx.field = "rotation";
        ValueTraits<Quaternion>::Read(t.localRotation_, description["rotation"], ctx);
    }
    if (description.contains("scale")) {
        ctx.field = "scale";
        ValueTraits<Vector3>::Read(t.localScale_, description["scale"], ctx);
    }
    // RefreshPlainFrame has to follow direct writes to the three local members, as it does in
    // CloneTree; one call serves all three.
    t.RefreshPlainFrame();
    if (description.contains("components")) {
        ctx.field = "components";
        if (!description["components"].is_array()) ctx.Fail("expected a list of components");
        for (const Json& component : description["components"]) ApplyComponent(object, component, ctx, isInstance);
    }
    ctx.field.clear();
}

// Appends one object and everything below it to the forest, linking each to its parent before
// descending. ctx.objectPath is restored at the end so that siblings start from the same parent
// path. A root has depth 1, so with the limit of 100, level 100 is built and level 101 refused.
void SceneLoader::BuildObject(const Json& description, Transform* parent, ObjectForest& forest, LoadContext& ctx,
                              int depth) {
    std::string parentPath = ctx.objectPath;
    // Each level costs stack here and in every walk of the tree later (activation, search, removal).
    if (depth > kMaxNestingDepth)
        ctx.Fail(fmt::format("objects nested more than {} levels deep", kMaxNestingDepth));
    if (!description.is_object()) ctx.Fail("expected an object description");
    std::string name = "GameObject";
    if (description.contains("name")) {
        ctx.field = "name";
        ValueTraits<std::string>::Read(name, description["name"], ctx);
    }
    ctx.objectPath = ChildPath(parentPath, name);

    GameObject* object = nullptr;
    if (description.contains("prefab")) {
        ctx.field = "prefab";
        if (!description["prefab"].is_string()) ctx.Fail("expected a template path");
        GameObject& source = Assets::TemplateOrThrow(description["prefab"].get<std::string>(), &ctx);
        // CloneTree puts the root of the copy first, so front() is the object the rest of the
        // description changes. The raw pointer stays valid below, as moving the unique_ptrs does
        // not move the objects.
        auto copy = CloneTree(source);
        object = copy.front().get();
        if (!description.contains("name")) name = object->name;
        for (auto& o : copy) forest.objects.push_back(std::move(o));
    } else {
        forest.objects.push_back(std::make_unique<GameObject>(name));
        object = forest.objects.back().get();
    }
    object->name = name;
    if (parent) {
        object->transform().parent_ = parent;
        parent->children_.push_back(&object->transform());
    } else {
        forest.roots.push_back(object);
    }
    ApplyObjectFields(*object, description, ctx, description.contains("prefab"));

    if (description.contains("children")) {
        ctx.field = "children";
        if (!description["children"].is_array()) ctx.Fail("expected a list of children");
        // Children listed on an instance are built as new objects beside those the template
        // brought; they are not matched by name.
        for (const Json& child : description["children"])
            BuildObject(child, &object->transform(), forest, ctx, depth + 1);
    }
    ctx.objectPath = parentPath;
}

ObjectForest SceneLoader::ParseObjects(const Json& objects, const std::string& file) {
    ObjectForest forest;
    LoadContext ctx;
    ctx.file = file;
    ctx.findObject = [&forest](const std::string& path) { return FindInForest(forest, path, true); };
    if (!objects.is_array()) ctx.Fail("expected a list of objects");
    for (const Json& description : objects) BuildObject(description, nullptr, forest, ctx, 1);
    // Fixups wait until the last object is built, which lets a reference name an object further
    // down the file or under another root.
    for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
    return forest;
}

namespace {

// Nesting is checked on the raw text, before the parser sees it. The false argument makes
// Json::parse return a discarded value for bad input instead of throwing its own exception, so
// both failures leave as DataError.
Json ParseDataFile(const std::string& text, const std::string& file) {
    if (int line = Storage::LineNestedTooDeep(text))
        throw DataError(fmt::format("{}: line {}: arrays and objects nested more than {} levels deep", file, line,
                                    Storage::kMaxJsonNesting));
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw DataError(file + ": not valid JSON");
    return parsed;
}

}  // namespace

ObjectForest SceneLoader::ParseTemplateFile(const std::string& assetPath) {
    std::filesystem::path file = Assets::FileFor(assetPath);
    auto text = Storage::ReadTextFile(file);
    if (!text) throw DataError(file.string() + ": file not found");
    return ParseTemplateText(*text, file.string());
}

ObjectForest SceneLoader::ParseTemplateText(const std::string& text, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    Json description = ParseDataFile(text, file);
    ObjectForest forest;
    ctx.findObject = [&forest](const std::string& path) { return FindInForest(forest, path, false); };
    BuildObject(description, nullptr, forest, ctx, 1);
    for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
    // Templates are never live: their own callbacks never run.
    return forest;
}

namespace {

std::string TextField(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A variant's description of an object laid over the base's: fields replace
// fields, components are matched by type, children by name; anything the base
// lacks is added.
void OverlayObject(Json& base, const Json& overlay) {
    for (const auto& [key, value] : overlay.items()) {
        if (key == "components" && value.is_array() && base.contains(key) && base[key].is_array()) {
            for (const Json& component : value) {
                // The first component of the same type is changed, and its fields are replaced
                // whole: base {"type": "T", "a": 1, "b": [1, 2]} under {"type": "T", "b": [3]}
                // becomes {"type": "T", "a": 1, "b": [3]}.
                auto same = std::find_if(base[key].begin(), base[key].end(), [&](const Json& existing) {
                    return existing.is_object() && component.is_object() && TextField(existing, "type") == TextField(component, "type");
                });
                if (same == base[key].end() || !component.is_object()) base[key].push_back(component);
                else for (const auto& [field, fieldValue] : component.items()) (*same)[field] = fieldValue;
            }
        } else if (key == "children" && value.is_array() && base.contains(key) && base[key].is_array()) {
            for (const Json& child : value) {
                auto same = std::find_if(base[key].begin(), base[key].end(), [&](const Json& existing) {
                    return existing.is_object() && child.is_object() && TextField(existing, "name") == TextField(child, "name");
                });
                if (same == base[key].end() || !child.is_object()) base[key].push_back(child);
                else OverlayObject(*same, child);
            }
        } else {
            // Also reached when either side of "components" or "children" is not a list; a wrong
            // type is then reported later, when ApplyObjectFields or BuildObject reads it.
            base[key] = value;
        }
    }
}

// Variants of variants are allowed this deep (a loop of variants ends here).
constexpr int kDeepestVariant = 4;

// The scene's object list, with a variant ({"variantOf": "Base", "objects": [...]})
// laid over its base scene.
Json SceneObjectsFromText(const std::string& text, const std::string& file, int depth);

Json SceneObjects(const std::string& name, int depth) {
    std::filesystem::path file = Storage::AssetPath() / "scenes" / (name + ".json");
    auto text = Storage::ReadTextFile(file);
    if (!text) throw DataError(file.string() + ": scene not found");
    return SceneObjectsFromText(*text, file.string(), depth);
}

Json SceneObjectsFromText(const std::string& text, const std::string& file, int depth) {
    Json scene = ParseDataFile(text, file);
    // A file without an "objects" key is passed on whole: a bare list thus works as a scene, and
    // ParseObjects refuses whatever is not a list.
    if (!scene.is_object() || !scene.contains("objects")) return scene;
    Json objects = std::move(scene["objects"]);
    if (!scene.contains("variantOf")) return objects;
    const Json& baseName = scene["variantOf"];
    // The name becomes part of a path in SceneObjects, so separators and dots are refused to keep
    // the base inside the scenes folder: "Base" passes, "../Base" and "Base.json" do not.
    if (!baseName.is_string() || baseName.get<std::string>().empty() ||
        baseName.get<std::string>().find_first_of("/\\.") != std::string::npos)
        throw DataError(file + ": \"variantOf\" must name a scene of this folder");
    // The scene asked for has depth 0 and each base one more, so a chain may reach depth 4, but
    // the file found there must not be a variant itself.
    if (depth >= kDeepestVariant) throw DataError(file + ": variants nested too deep");
    if (!objects.is_array()) throw DataError(file + ": \"objects\" must be a list");
    Json base = SceneObjects(baseName.get<std::string>(), depth + 1);
    if (!base.is_array()) throw DataError(file + ": the base scene has no object list");
    for (const Json& overlay : objects) {
        auto same = std::find_if(base.begin(), base.end(), [&](const Json& existing) {
            return existing.is_object() && overlay.is_object() && TextField(existing, "name") == TextField(overlay, "name");
        });
        if (same == base.end() || !overlay.is_object()) base.push_back(overlay);
        else OverlayObject(*same, overlay);
    }
    return base;
}

}  // namespace

ObjectForest SceneLoader::ParseSceneText(const std::string& text, const std::string& file) {
    return ParseObjects(SceneObjectsFromText(text, file, 0), file);
}

std::optional<ObjectForest> SceneLoader::ParseScene(const std::string& name) {
    std::filesystem::path file = Storage::AssetPath() / "scenes" / (name + ".json");
    // Errors name the file of the scene asked for even when the object at fault came from its
    // base, since the lists are merged before ParseObjects sees them.
    try {
        return ParseObjects(SceneObjects(name, 0), file.string());
    } catch (const DataError& error) {
        Log::Error(error.what());
        return std::nullopt;
    }
}

// The world takes over all objects before the first root is activated, so whatever activation runs
// meets the complete set. Each root is checked only when its turn comes, as activating an earlier
// one may have changed it.
void SceneLoader::AddToWorld(World& world, ObjectForest forest) {
    for (auto& object : forest.objects) world.Adopt(std::move(object));
    for (GameObject* root : forest.roots)
        if (root->isAlive() && root->activeSelf()) world.ActivateSubtree(*root);
}

// Copying takes two passes: the recursive overload makes the objects and notes each original with
// its copy in the table, and only then are component fields remapped. Remapping during the copy
// would miss references to parts copied later, such as from a first child to the second.
std::vector<std::unique_ptr<GameObject>> SceneLoader::CloneTree(const GameObject& original) {
    RemapTable table;
    auto made = CloneTree(original, table);
    for (auto& object : made)
        for (size_t i = 1; i < object->components_.size(); ++i) {
            Component& c = *object->components_[i];
            RemapFields(c.type(), &c, table);
        }
    return made;
}

// Returns a flat list whose first entry is the copy of `original`; the parent linking below and
// BuildObject rely on that. Objects, transforms and components all enter the table, so references
// to each kind can be remapped.
std::vector<std::unique_ptr<GameObject>> SceneLoader::CloneTree(const GameObject& original, RemapTable& table) {
    std::vector<std::unique_ptr<GameObject>> made;
    auto copy = std::make_unique<GameObject>(original.name);
    copy->tag = original.tag;
    copy->layer = original.layer;
    copy->activeSelf_ = original.activeSelf_;
    Transform& t = copy->transform();
    const Transform& source = original.transform();
    t.localPosition_ = source.localPosition_;
    t.localRotation_ = source.localRotation_;
    t.localScale_ = source.localScale_;
    t.RefreshPlainFrame();
    table[&original] = copy.get();
    table[&source] = &t;
    // Starts at 1 because entry 0 is the transform, which the new GameObject already has and whose
    // values were copied above.
    for (size_t i = 1; i < original.components_.size(); ++i) {
        const Component& component = *original.components_[i];
        auto cloned = component.CloneComponent();
        cloned->gameObject_ = copy.get();
        table[&component] = cloned.get();
        copy->components_.push_back(std::move(cloned));
        copy->ComponentsChanged();
    }
    GameObject* parent = copy.get();
    made.push_back(std::move(copy));
    for (Transform* child : source.children()) {
        auto childObjects = CloneTree(child->gameObject(), table);
        Transform& childTransform = childObjects.front()->transform();
        childTransform.parent_ = &parent->transform();
        parent->transform().children_.push_back(&childTransform);
        for (auto& o : childObjects) made.push_back(std::move(o));
    }
    return made;
}

}  // namespace skirmish
