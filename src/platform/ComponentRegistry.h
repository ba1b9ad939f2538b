/*
 * Turns typed constructors and member functions into callables that need only a name and a Json
 * value. The registration macro runs Register during static initialization, which stores the
 * type's factory and methods in the table behind Add. A caller then uses Create to get an
 * instance, or FindMethod to get a MethodInfo whose call casts the component back to its type and
 * converts the argument.
 */
#pragma once
// Component types by name, for data files ("type": "NPCBehaviour") and for
// actions bound in data ({"component": ..., "method": ...}).
//
//   SKIRMISH_REGISTER_COMPONENT(ZRNDemo,
//       SKIRMISH_METHOD(ZRNDemo, TaskComplete),
//       SKIRMISH_METHOD(ZRNDemo, GameLoose))

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"

namespace skirmish {

struct ComponentType {
    // Must be set before Add, which reads the name through it to form the key.
    const TypeInfo* type = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<MethodInfo> methods;
};

class ComponentRegistry {
public:
    template <typename T>
    static bool Register(std::vector<MethodInfo> methods = {}) {
        Add(ComponentType{&T::StaticType(), [] { return std::make_unique<T>(); }, std::move(methods)});
        return true;
    }
    static void Add(ComponentType type);
    static const ComponentType* Find(std::string_view name);
    static std::unique_ptr<Component> Create(std::string_view name);
    // Searches the type and its bases for a bindable operation.
    static const MethodInfo* FindMethod(const TypeInfo& type, std::string_view method);
    static std::vector<std::string> Names();
};

namespace detail {
// A value of the wrong kind does not throw but gives false, zero or an empty string: for an int,
// 2.7 becomes 2 and "2" becomes 0. bool is tested first because it also counts as arithmetic.
template <typename T>
T ArgumentAs(const Json& argument) {
    if constexpr (std::is_same_v<T, bool>) return argument.is_boolean() ? argument.get<bool>() : false;
    else if constexpr (std::is_arithmetic_v<T>) return argument.is_number() ? argument.get<T>() : T{};
    else if constexpr (std::is_same_v<T, std::string>) return argument.is_string() ? argument.get<std::string>() : std::string{};
    else return T{};
}
}  // namespace detail

template <typename T>
MethodInfo MakeMethod(std::string name, void (T::*method)()) {
    // The cast is unchecked, so the component must really be a T; looking the method up through
    // the component's own type() ensures that.
    return {std::move(name), [method](Component& c, const Json&) { (static_cast<T&>(c).*method)(); }};
}
template <typename T, typename A>
MethodInfo MakeMethod(std::string name, void (T::*method)(A)) {
    using Arg = std::decay_t<A>;
    // Arg drops const and reference, so a const std::string& parameter is converted as a
    // std::string.
    return {std::move(name), [method](Component& c, const Json& argument) {
                (static_cast<T&>(c).*method)(detail::ArgumentAs<Arg>(argument));
            }};
}

#define SKIRMISH_METHOD(Type, method) ::skirmish::MakeMethod<Type>(#method, &Type::method)
// The variable exists so that its initializer runs Register. Type becomes part of its name, so it
// must be a plain identifier without a namespace.
#define SKIRMISH_REGISTER_COMPONENT(Type, ...)                                                        \
    [[maybe_unused]] static const bool SK_CAT(skirmishRegistered_, Type) =                             \
        ::skirmish::ComponentRegistry::Register<Type>({__VA_ARGS__})

}  // namespace skirmish
