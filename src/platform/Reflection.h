#pragma once
// Reflection: every component and plain record declares its fields once, by
// their exact names, and that one declaration serves the data-file loader,
// cloning (reference remapping), the inspector and tests.
//
//   // header
//   struct CharacterAttribute { UpgradeLevels UpgradeLevel{}; float Health = 0; ...
//       SKIRMISH_RECORD(CharacterAttribute) };
//   class NPCMaterial : public Behaviour { ...
//       SKIRMISH_COMPONENT(NPCMaterial, Behaviour) };
//   enum class NPCTeams : int32_t { TeamA = 0, TeamB = 1 };
//   SKIRMISH_ENUM(NPCTeams, TeamA, TeamB)
//   // source file, where the field types are complete
//   SKIRMISH_FIELDS(CharacterAttribute, UpgradeLevel, Health, ...)
//   SKIRMISH_FIELDS(NPCMaterial, NPC_Main)
//
// A field's kind is told by its C++ type through ValueTraits<T>: numbers,
// bools, strings, reflected enums (written by member name), vectors,
// rotations (Euler degrees in files), colours, Ref<T>, AssetRef<T>, lists,
// arrays and nested records. Other headers add traits for their own types.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Preprocessor.h"
#include "platform/Ref.h"

namespace skirmish {

class Component;
class GameObject;

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// What went wrong in a data file, as one message naming the file, the object
// path and the field.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// State of one data-file load: where we are (for messages) and the reference
// fix-ups that run once the whole tree exists.
struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string field;
    // Finds an object by its path inside the tree being loaded.
    std::function<GameObject*(const std::string& path)> findObject;
    std::vector<std::function<void()>> fixups;

    [[noreturn]] void Fail(const std::string& reason) const;
    std::string Where() const;
};

// Maps every object of a cloned hierarchy to its copy.
using RemapTable = std::unordered_map<const Object*, Object*>;

// Resolves {"ref": path, "component": type} inside the tree being loaded, or
// {"asset": path} to a template; `accepts` picks the object, its transform
// or one of its components. Defined in Serialization.cpp.
Object* ResolveReferenceTarget(LoadContext& ctx, const Json& value, bool (*accepts)(const Object*));
std::string DescribeObject(const Object* object);

template <typename T, typename Enable = void>
struct ValueTraits;  // Read(T&, const Json&, LoadContext&), Write(const T&) -> Json, Remap(T&, const RemapTable&)

// ---- type information -------------------------------------------------------

struct FieldInfo {
    const char* name;
    void (*read)(void* object, const Json& value, LoadContext& ctx);
    Json (*write)(const void* object);
    void (*remap)(void* object, const RemapTable& table);
};

// An operation that data (button click actions, event lists) may call by name,
// with no argument or one JSON argument.
struct MethodInfo {
    std::string name;
    std::function<void(Component& component, const Json& argument)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;

    // Searches this type, then its bases.
    const FieldInfo* FindField(std::string_view fieldName) const {
        for (const TypeInfo* type = this; type; type = type->base)
            for (const FieldInfo& field : type->fields)
                if (fieldName == field.name) return &field;
        return nullptr;
    }
    template <typename F>
    void ForEachField(F&& visit) const {
        if (base) base->ForEachField(visit);
        for (const FieldInfo& field : fields) visit(field);
    }
};

template <typename M>
struct MemberPointerTraits;
template <typename C, typename F>
struct MemberPointerTraits<F C::*> {
    using Class = C;
    using Field = F;
};

template <auto Member>
FieldInfo MakeField(const char* name) {
    using Traits = MemberPointerTraits<decltype(Member)>;
    using Class = typename Traits::Class;
    using Field = typename Traits::Field;
    return FieldInfo{
        name,
        [](void* object, const Json& value, LoadContext& ctx) {
            ValueTraits<Field>::Read(static_cast<Class*>(object)->*Member, value, ctx);
        },
        [](const void* object) -> Json { return ValueTraits<Field>::Write(static_cast<const Class*>(object)->*Member); },
        [](void* object, const RemapTable& table) {
            ValueTraits<Field>::Remap(static_cast<Class*>(object)->*Member, table);
        },
    };
}

// Reads a JSON object into a reflected value field by field; every key must
// name a field (a misspelt key is an error, not a silent default).
void ReadFields(const TypeInfo& type, void* object, const Json& value, LoadContext& ctx,
                std::initializer_list<std::string_view> ignoredKeys = {});
Json WriteFields(const TypeInfo& type, const void* object);
void RemapFields(const TypeInfo& type, void* object, const RemapTable& table);

#define SK_MAKE_FIELD(Type, field) ::skirmish::MakeField<&Type::field>(#field)

template <typename T>
const TypeInfo* BaseTypeInfoOf() {
    if constexpr (requires { typename T::Super; }) return &T::Super::StaticType();
    else return nullptr;
}

// In a plain record's body: declares its type information.
#define SKIRMISH_RECORD(Type) \
public:                       \
    static const ::skirmish::TypeInfo& StaticType();

// In a component's body: declares its type information and its cloning.
#define SKIRMISH_COMPONENT(Type, Base)                                           \
public:                                                                           \
    using Super = Base;                                                           \
    static const ::skirmish::TypeInfo& StaticType();                              \
    const ::skirmish::TypeInfo& type() const override { return StaticType(); }    \
    std::unique_ptr<::skirmish::Component> CloneComponent() const override {      \
        return std::make_unique<Type>(*this);                                     \
    }

// In the source file (where every field's type is complete): the fields of a
// record or component, by their exact names, in order.
#define SKIRMISH_FIELDS(Type, ...)                                                                  \
    const ::skirmish::TypeInfo& Type::StaticType() {                                                 \
        static const ::skirmish::TypeInfo info{                                                      \
            #Type, ::skirmish::BaseTypeInfoOf<Type>(), {__VA_OPT__(SK_FOR_EACH(SK_MAKE_FIELD, Type, __VA_ARGS__))}}; \
        return info;                                                                                 \
    }

template <typename T>
concept ReflectedRecord = requires { T::StaticType(); } && !std::is_base_of_v<Component, T>;

// ---- enumerations -------------------------------------------------------------

struct EnumInfo {
    const char* name;
    std::vector<std::pair<std::string_view, int32_t>> members;
    std::string_view NameOf(int32_t value) const {
        for (auto& [memberName, memberValue] : members)
            if (memberValue == value) return memberName;
        return {};
    }
    bool ValueOf(std::string_view memberName, int32_t& value) const {
        for (auto& [name_, memberValue] : members)
            if (name_ == memberName) {
                value = memberValue;
                return true;
            }
        return false;
    }
};

#define SK_ENUM_ENTRY(Type, member) {#member, static_cast<int32_t>(Type::member)}
// Declares the member names of an enumeration; place it in the enum's namespace.
#define SKIRMISH_ENUM(Type, ...)                                                                   \
    inline const ::skirmish::EnumInfo& SkirmishEnumInfo(Type) {                                     \
        static const ::skirmish::EnumInfo info{#Type, {SK_FOR_EACH(SK_ENUM_ENTRY, Type, __VA_ARGS__)}}; \
        return info;                                                                                \
    }

template <typename E>
concept ReflectedEnum = std::is_enum_v<E> && requires(E e) { SkirmishEnumInfo(e); };

template <ReflectedEnum E>
const EnumInfo& EnumInfoOf() {
    return SkirmishEnumInfo(E{});
}
// The member name, or the number as text for a value without a member.
template <ReflectedEnum E>
std::string EnumName(E value) {
    auto name = EnumInfoOf<E>().NameOf(static_cast<int32_t>(value));
    return name.empty() ? std::to_string(static_cast<int32_t>(value)) : std::string(name);
}
template <ReflectedEnum E>
bool EnumFromName(std::string_view name, E& value) {
    int32_t raw = 0;
    if (!EnumInfoOf<E>().ValueOf(name, raw)) return false;
    value = static_cast<E>(raw);
    return true;
}

// ---- value traits ---------------------------------------------------------------

template <>
struct ValueTraits<bool> {
    static void Read(bool& v, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("expected true or false");
        v = j.get<bool>();
    }
    static Json Write(const bool& v) { return v; }
    static void Remap(bool&, const RemapTable&) {}
};

template <typename T>
struct ValueTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number()) ctx.Fail("expected a number");
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) ctx.Fail("expected a whole number");
        }
        v = j.get<T>();
    }
    static Json Write(const T& v) { return v; }
    static void Remap(T&, const RemapTable&) {}
};

template <>
struct ValueTraits<std::string> {
    static void Read(std::string& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_string()) ctx.Fail("expected a string");
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
    static void Remap(std::string&, const RemapTable&) {}
};

template <typename E>
struct ValueTraits<E, std::enable_if_t<ReflectedEnum<E>>> {
    static void Read(E& v, const Json& j, LoadContext& ctx) {
        if (j.is_number_integer()) {
            // A number stands for the member of that value; any other number is no member at all.
            const int64_t raw = j.get<int64_t>();
            if (raw < INT32_MIN || raw > INT32_MAX || EnumInfoOf<E>().NameOf(static_cast<int32_t>(raw)).empty())
                ctx.Fail(std::string(std::to_string(raw)) + " is not a member of " + EnumInfoOf<E>().name);
            v = static_cast<E>(static_cast<int32_t>(raw));
            return;
        }
        if (!j.is_string() || !EnumFromName(j.get<std::string>(), v))
            ctx.Fail(std::string("expected a member of ") + EnumInfoOf<E>().name);
    }
    static Json Write(const E& v) { return EnumName(v); }
    static void Remap(E&, const RemapTable&) {}
};

// Fixed-size float tuples: [x, y, z] and the like.
void ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t minCount, size_t maxCount);

template <>
struct ValueTraits<Vector2> {
    static void Read(Vector2& v, const Json& j, LoadContext& ctx) { ReadFloats(j, ctx, &v.x, 2, 2); }
    static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
    static void Remap(Vector2&, const RemapTable&) {}
};
template <>
struct ValueTraits<Vector3> {
    static void Read(Vector3& v, const Json& j, LoadContext& ctx) {
        float xyz[3];
        ReadFloats(j, ctx, xyz, 3, 3);
        v = {xyz[0], xyz[1], xyz[2]};
    }
    static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Remap(Vector3&, const RemapTable&) {}
};
// Rotations are Euler angles in degrees in files.
template <>
struct ValueTraits<Quaternion> {
    static void Read(Quaternion& q, const Json& j, LoadContext& ctx) {
        float euler[3];
        ReadFloats(j, ctx, euler, 3, 3);
        q = Quaternion::Euler(euler[0], euler[1], euler[2]);
    }
    static Json Write(const Quaternion& q) {
        Vector3 e = q.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
    static void Remap(Quaternion&, const RemapTable&) {}
};
// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct ValueTraits<Color> {
    static void Read(Color& c, const Json& j, LoadContext& ctx);
    static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Remap(Color&, const RemapTable&) {}
};
template <>
struct ValueTraits<Rect> {
    static void Read(Rect& r, const Json& j, LoadContext& ctx) { ReadFloats(j, ctx, &r.x, 4, 4); }
    static Json Write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
    static void Remap(Rect&, const RemapTable&) {}
};

template <typename T>
struct ValueTraits<Ref<T>> {
    static void Read(Ref<T>& ref, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            ref.reset();
            return;
        }
        if (!j.is_object() || (!j.contains("ref") && !j.contains("asset")))
            ctx.Fail("expected null, {\"ref\": path} or {\"asset\": path}");
        // Objects later in the file may be the target: resolve once the tree exists.
        Ref<T>* target = &ref;
        ctx.fixups.push_back([target, j, &ctx, objectPath = ctx.objectPath, field = ctx.field]() {
            ctx.objectPath = objectPath;
            ctx.field = field;
            Object* found = ResolveReferenceTarget(ctx, j, [](const Object* o) {
                return dynamic_cast<const T*>(o) != nullptr;
            });
            *target = Ref<T>(dynamic_cast<T*>(found));
        });
    }
    static Json Write(const Ref<T>& ref) {
        if (!ref) return nullptr;
        return DescribeObject(ref.get());
    }
    static void Remap(Ref<T>& ref, const RemapTable& table) {
        auto it = table.find(static_cast<const Object*>(ref.storedPointer()));
        if (it != table.end()) ref = Ref<T>(static_cast<T*>(it->second));
    }
};

template <typename T>
struct ValueTraits<std::vector<T>> {
    static void Read(std::vector<T>& list, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            list.clear();
            return;
        }
        if (!j.is_array()) ctx.Fail("expected a list");
        // Size first: deferred reference fix-ups hold element addresses.
        list.clear();
        list.resize(j.size());
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
            ValueTraits<T>::Read(list[i], j[i], ctx);
        }
        ctx.field = field;
    }
    static Json Write(const std::vector<T>& list) {
        Json out = Json::array();
        for (const T& item : list) out.push_back(ValueTraits<T>::Write(item));
        return out;
    }
    static void Remap(std::vector<T>& list, const RemapTable& table) {
        for (T& item : list) ValueTraits<T>::Remap(item, table);
    }
};

template <typename T, size_t N>
struct ValueTraits<std::array<T, N>> {
    static void Read(std::array<T, N>& list, const Json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() != N) ctx.Fail("expected a list of " + std::to_string(N) + " values");
        std::string field = ctx.field;
        for (size_t i = 0; i < N; ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
            ValueTraits<T>::Read(list[i], j[i], ctx);
        }
        ctx.field = field;
    }
    static Json Write(const std::array<T, N>& list) {
        Json out = Json::array();
        for (const T& item : list) out.push_back(ValueTraits<T>::Write(item));
        return out;
    }
    static void Remap(std::array<T, N>& list, const RemapTable& table) {
        for (T& item : list) ValueTraits<T>::Remap(item, table);
    }
};

template <typename T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<ReflectedRecord<T>>> {
    // A shared record (a catalogue row shared by its views): null or the record's fields.
    static void Read(std::shared_ptr<T>& record, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            record.reset();
            return;
        }
        record = std::make_shared<T>();
        ValueTraits<T>::Read(*record, j, ctx);
    }
    static Json Write(const std::shared_ptr<T>& record) {
        return record ? ValueTraits<T>::Write(*record) : Json(nullptr);
    }
    static void Remap(std::shared_ptr<T>&, const RemapTable&) {}
};

template <typename T>
struct ValueTraits<T, std::enable_if_t<ReflectedRecord<T>>> {
    static void Read(T& record, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.Fail(std::string("expected an object of ") + T::StaticType().name);
        ReadFields(T::StaticType(), &record, j, ctx);
    }
    static Json Write(const T& record) { return WriteFields(T::StaticType(), &record); }
    static void Remap(T& record, const RemapTable& table) { RemapFields(T::StaticType(), &record, table); }
};

}  // namespace skirmish
