/*
 * Keeps one table of component types by name, filled by registration and read later to create
 * components and to resolve bound methods.
 */
#include "platform/ComponentRegistry.h"

#include <map>

#include "platform/GameObject.h"

namespace skirmish {

namespace {
// Built on first use, because registrations run during static initialization, whose order across
// source files is not fixed.
std::map<std::string, ComponentType, std::less<>>& Types() {
    static std::map<std::string, ComponentType, std::less<>> types;
    return types;
}
}  // namespace

// A later registration under the same name replaces the earlier one.
void ComponentRegistry::Add(ComponentType type) { Types()[type.type->name] = std::move(type); }

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    const ComponentType* type = Find(name);
    return type ? type->create() : nullptr;
}

const MethodInfo* ComponentRegistry::FindMethod(const TypeInfo& type, std::string_view method) {
    // Derived types come first, so their method wins over a base method of the same name; an
    // unregistered type is passed over and the walk goes on.
    for (const TypeInfo* t = &type; t; t = t->base) {
        const ComponentType* registered = Find(t->name);
        if (!registered) continue;
        for (const MethodInfo& m : registered->methods)
            if (m.name == method) return &m;
    }
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, type] : Types()) names.push_back(name);
    return names;
}

}  // namespace skirmish
