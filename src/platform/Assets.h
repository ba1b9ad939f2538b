#pragma once
// The asset store: authored data under assets/, loaded once by path and kept
// for the life of the process (reset with the process context in tests).
//
// - Templates: "prefabs/Swordsman" -> assets/prefabs/Swordsman.json, an object
//   tree that is cloned into the world with World::Instantiate.
// - Typed assets (materials, sprites, sounds, animation controllers, ...):
//   AssetRef<T>, loaded by T::LoadAsset(json, ctx); in files either
//   {"asset": "materials/knight_body_Edit"} or the bare path string. A bare
//   name without a folder is looked up in T::AssetFolder.
// - Resources: named JSON documents under assets/Resources/ ("GameMeta").

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/Reflection.h"

namespace skirmish {

class GameObject;

namespace Assets {

// The template at `path`, loaded on first use; null (with one error logged
// naming the file, object and field) if it is missing or bad.
GameObject* Template(const std::string& path);
// The same, throwing DataError instead of logging (used inside other loads).
GameObject& TemplateOrThrow(const std::string& path, LoadContext* outer);

// The JSON document assets/Resources/<name>.json, or nothing.
std::optional<Json> LoadResourceJson(const std::string& name);

std::filesystem::path FileFor(const std::string& path);
void Clear();

// Typed asset cache; used through AssetRef<T>.
std::shared_ptr<const void> LoadTyped(std::type_index type, const std::string& path, LoadContext* outer,
                                      std::shared_ptr<const void> (*load)(const Json&, LoadContext&));
// Registers an asset made in code (generated sounds, built-in materials).
void Provide(std::type_index type, const std::string& path, std::shared_ptr<const void> asset);

}  // namespace Assets

template <typename T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::shared_ptr<const T> asset, std::string path) : asset_(std::move(asset)), path_(std::move(path)) {}

    // Loads (or finds) the asset at `path`; empty with an error logged if it is missing or bad.
    static AssetRef Load(const std::string& path, LoadContext* outer = nullptr) {
        std::string full = ResolvePath(path);
        auto raw = Assets::LoadTyped(typeid(T), full, outer, [](const Json& j, LoadContext& ctx) {
            return std::static_pointer_cast<const void>(T::LoadAsset(j, ctx));
        });
        return AssetRef(std::static_pointer_cast<const T>(raw), raw ? full : std::string());
    }
    static void Provide(const std::string& path, std::shared_ptr<const T> asset) {
        Assets::Provide(typeid(T), ResolvePath(path), asset);
    }
    static std::string ResolvePath(const std::string& path) {
        if constexpr (requires { T::AssetFolder; }) {
            if (path.find('/') == std::string::npos) return std::string(T::AssetFolder) + "/" + path;
        }
        return path;
    }

    const T* get() const { return asset_.get(); }
    const T* operator->() const { return asset_.get(); }
    const T& operator*() const { return *asset_; }
    explicit operator bool() const { return asset_ != nullptr; }
    const std::string& path() const { return path_; }
    // The file name part of the path: "materials/knight_body_Edit" -> "knight_body_Edit".
    std::string name() const {
        auto slash = path_.rfind('/');
        return slash == std::string::npos ? path_ : path_.substr(slash + 1);
    }
    bool operator==(const AssetRef& other) const { return asset_ == other.asset_; }

private:
    std::shared_ptr<const T> asset_;
    std::string path_;
};

template <typename T>
struct ValueTraits<AssetRef<T>> {
    static void Read(AssetRef<T>& ref, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            ref = {};
            return;
        }
        std::string path;
        if (j.is_string()) path = j.get<std::string>();
        else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) path = j["asset"].get<std::string>();
        else ctx.Fail("expected an asset path");
        ref = AssetRef<T>::Load(path, &ctx);
    }
    static Json Write(const AssetRef<T>& ref) { return ref ? Json(ref.path()) : Json(nullptr); }
    static void Remap(AssetRef<T>&, const RemapTable&) {}
};

// A reference to a template by path, resolved on first use (so a record can
// name a template that is loaded only when something is cloned from it).
// In files: {"asset": "prefabs/units/Swordsman"} or the bare path string.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string path) : path_(std::move(path)) {}
    explicit TemplateRef(GameObject& loaded);

    // The template, loading it on first use; null (with one error logged) if it is missing or bad.
    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty() && !resolved_; }
    bool operator==(const TemplateRef& other) const { return path_ == other.path_ && get() == other.get(); }

private:
    std::string path_;
    mutable Ref<GameObject> resolved_;
    mutable bool failed_ = false;
};

template <>
struct ValueTraits<TemplateRef> {
    static void Read(TemplateRef& ref, const Json& j, LoadContext& ctx);
    static Json Write(const TemplateRef& ref) { return ref.path().empty() ? Json(nullptr) : Json(ref.path()); }
    static void Remap(TemplateRef&, const RemapTable&) {}
};

}  // namespace skirmish
