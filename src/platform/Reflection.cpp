/*
 * Moves data between JSON and objects through their TypeInfo, and resolves references to scene
 * objects, templates and components. ReadFields walks the JSON keys, while WriteFields and
 * RemapFields walk the type's fields, each leaving the conversion to the FieldInfo. LoadContext
 * carries the current file, object and field along, so that an error raised deep in a nested read
 * can say where it happened.
 */
#include "platform/Reflection.h"

#include <algorithm>
#include <cstdio>

#include "platform/Assets.h"
#include "platform/GameObject.h"

namespace skirmish {

std::string LoadContext::Where() const {
    std::string where = file.empty() ? std::string("<data>") : file;
    if (!objectPath.empty()) where += ": object '" + objectPath + "'";
    if (!field.empty()) where += ": field '" + field + "'";
    return where;
}

// Always throws, so code after a failed check can rely on the condition it tested.
void LoadContext::Fail(const std::string& reason) const { throw DataError(Where() + ": " + reason); }

void ReadFields(const TypeInfo& type, void* object, const Json& value, LoadContext& ctx,
                std::initializer_list<std::string_view> ignoredKeys) {
    // Nested reads extend the path: inside field "a", key "b" is reported as "a.b". The outer name
    // is put back at the end so that later errors name the right field.
    std::string outerField = ctx.field;
    std::string prefix = outerField.empty() ? std::string() : outerField + ".";
    for (auto& [key, fieldValue] : value.items()) {
        if (std::find(ignoredKeys.begin(), ignoredKeys.end(), key) != ignoredKeys.end()) continue;
        ctx.field = prefix + key;
        const FieldInfo* field = type.FindField(key);
        // Unknown keys are errors, so a misspelt name is not silently dropped; keys handled
        // elsewhere must be passed in ignoredKeys.
        if (!field) ctx.Fail("no such field on " + type.name);
        field->read(object, fieldValue, ctx);
    }
    ctx.field = outerField;
}

Json WriteFields(const TypeInfo& type, const void* object) {
    Json out = Json::object();
    type.ForEachField([&](const FieldInfo& field) { out[field.name] = field.write(object); });
    return out;
}

void RemapFields(const TypeInfo& type, void* object, const RemapTable& table) {
    type.ForEachField([&](const FieldInfo& field) { field.remap(object, table); });
}

// The buffer must have room for maxCount floats. Only as many as the list holds are written, so
// the caller's values in the remaining slots survive as defaults.
void ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t minCount, size_t maxCount) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        ctx.Fail(minCount == maxCount ? "expected a list of " + std::to_string(minCount) + " numbers"
                                      : "expected a list of " + std::to_string(minCount) + " to " +
                                            std::to_string(maxCount) + " numbers");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) ctx.Fail("expected numbers only");
        out[i] = j[i].get<float>();
    }
}

void ValueTraits<Color>::Read(Color& c, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string hex = j.get<std::string>();
        // Alpha starts at 255 so that the short form is opaque: "#ff8000" becomes about (1, 0.502,
        // 0, 1).
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = hex.size() == 7 || hex.size() == 9;
        ok = ok && hex[0] == '#';
        if (ok && hex.size() == 7) ok = std::sscanf(hex.c_str() + 1, "%02x%02x%02x", &r, &g, &b) == 3;
        if (ok && hex.size() == 9) ok = std::sscanf(hex.c_str() + 1, "%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
        if (!ok) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    // With three numbers the preset alpha of 1 remains. List values are used as they are, not
    // divided by 255.
    float rgba[4] = {1, 1, 1, 1};
    ReadFloats(j, ctx, rgba, 3, 4);
    c = {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::string DescribeObject(const Object* object) {
    if (!object) return "null";
    if (auto* go = dynamic_cast<const GameObject*>(object)) return "'" + go->name + "'";
    if (auto* c = dynamic_cast<const Component*>(object)) return c->type().name + " of '" + c->gameObject().name + "'";
    return "object " + std::to_string(object->GetInstanceID());
}

Object* ResolveReferenceTarget(LoadContext& ctx, const Json& value, bool (*accepts)(const Object*)) {
    GameObject* object = nullptr;
    std::string where;
    if (value.contains("asset")) {
        if (!value["asset"].is_string()) ctx.Fail("expected a template path");
        where = value["asset"].get<std::string>();
        object = &Assets::TemplateOrThrow(where, &ctx);
    } else {
        if (!value["ref"].is_string()) ctx.Fail("expected a path");
        where = value["ref"].get<std::string>();
        // An unset findObject is treated like a failed lookup and ends in the same error.
        object = ctx.findObject ? ctx.findObject(where) : nullptr;
        if (!object) ctx.Fail("no object at '" + where + "'");
    }
    std::string componentName;
    if (value.contains("component")) {
        if (!value["component"].is_string()) ctx.Fail("expected a component type name");
        componentName = value["component"].get<std::string>();
    }
    // Without a component name the object itself is tried first, then its components in order; the
    // first one accepted wins.
    if (componentName.empty() && accepts(object)) return object;
    for (auto& component : object->components()) {
        bool nameMatches = componentName.empty();
        // Climbs the base types, so naming a base also finds a component of a derived type. An
        // empty name matches at once and leaves the choice to accepts.
        for (const TypeInfo* t = &component->type(); t && !nameMatches; t = t->base)
            nameMatches = t->name == componentName;
        if (nameMatches && accepts(component.get())) return component.get();
    }
    ctx.Fail("'" + where + "' has no " + (componentName.empty() ? std::string("matching component") : componentName));
}

}  // namespace skirmish
