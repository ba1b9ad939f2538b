#pragma once
// A scene object: name, tag, physics layer, active flag, one Transform and a
// list of components. The World owns every live object; template objects
// (loaded from data files, cloned to make live ones) belong to the asset store
// and have no world.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"
#include "platform/Watched.h"

namespace skirmish {

class GameObject final : public Object, private WriteListener {
public:
    explicit GameObject(std::string objectName = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Watched<int> layer = 0;  // 0..31; its components hear of every change

    Transform& transform() const { return *transform_; }
    World* world() const { return world_; }
    bool isTemplate() const { return world_ == nullptr; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent active.
    bool activeInHierarchy() const;
    // Activation changes call OnEnable/OnDisable (and Awake/Start the first time)
    // on every behaviour of the subtree that becomes active or inactive.
    void SetActive(bool value);
    bool CompareTag(std::string_view otherTag) const { return tag == otherTag; }
    // Kept when a new scene is loaded (root objects only).
    bool keptAcrossLoads() const { return keptAcrossLoads_; }

    // Watches this object's removal: from now on removing it, or one of its
    // components, raises World::WatchedRemovals(), so a cache of plain pointers
    // into watched objects stays valid while that count stays the same.
    void WatchRemoval() { removalWatched_ = true; }

    // ---- components ----
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added to or removed from this object, and never
    // comes back to an earlier value (of any object): a component found by a lookup
    // here is still the one the lookup would find while this stays the same.
    uint64_t componentsVersion() const { return componentsVersion_; }
    // Asks for the line holding the object's transform and world links (a hint for
    // walks over thousands of objects; nothing is read).
    void PrefetchLinks() const { __builtin_prefetch(&transform_); }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }
    // By registered type name; null for an unknown name.
    Component* AddComponent(std::string_view typeName);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        return found;
    }
    Component* GetComponent(std::string_view typeName) const;
    // This object first, then its descendants depth first; inactive ones only if asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
        if (auto* found = GetComponent<T>()) return found;
        for (Transform* child : transform_->children()) {
            GameObject& go = child->gameObject();
            if (!includeInactive && !go.activeSelf()) continue;
            if (auto* found = go.GetComponentInChildren<T>(includeInactive)) return found;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    // This object first, then its parents.
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* go = this; go;
             go = go->transform_->parent() ? &go->transform_->parent()->gameObject() : nullptr)
            if (auto* found = go->GetComponent<T>()) return found;
        return nullptr;
    }

private:
    friend class World;
    friend class Transform;
    friend class Behaviour;
    friend class SceneLoader;
    void OnWatchedWrite() override;  // the layer
    void Attach(std::unique_ptr<Component> component);
    template <typename T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeSelf_) return;
        for (auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        for (Transform* child : transform_->children())
            child->gameObject().CollectInChildren<T>(found, includeInactive);
    }

    void ComponentsChanged() { componentsVersion_ = ++componentChanges_; }

    std::vector<std::unique_ptr<Component>> components_;
    uint64_t componentsVersion_ = 0;
    inline static uint64_t componentChanges_ = 0;
    Transform* transform_ = nullptr;
    World* world_ = nullptr;
    bool activeSelf_ = true;
    bool keptAcrossLoads_ = false;
    bool removalPending_ = false;
    bool removalWatched_ = false;  // never copied
    size_t worldSlot_ = SIZE_MAX;
};

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace skirmish
