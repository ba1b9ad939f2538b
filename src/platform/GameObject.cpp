/*
 * Builds an object around its Transform and keeps the links between components and their owner.
 * Changes of activation and new components are reported to the World if there is one; on a
 * template the same calls change only the object itself.
 */
#include "platform/GameObject.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

Transform& Component::transform() const { return gameObject_->transform(); }
// Gives null for a component not yet attached, whereas the other two accessors need an owner.
World* Component::world() const { return gameObject_ ? gameObject_->world() : nullptr; }
const std::string& Component::name() const { return gameObject_->name; }

GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {
    auto transform = std::make_unique<Transform>();
    transform_ = transform.get();
    // The transform does not pass through Attach, so its owner link is set here.
    transform_->gameObject_ = this;
    components_.push_back(std::move(transform));
    ComponentsChanged();
    layer.Watch(this);
}

void GameObject::OnWatchedWrite() {
    for (auto& component : components_) component->OnObjectLayerChanged();
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform last.
    while (!components_.empty()) components_.pop_back();
}

bool GameObject::activeInHierarchy() const {
    // Climbs to the root and stops at the first inactive object.
    for (const GameObject* go = this; go;
         go = go->transform_->parent() ? &go->transform_->parent()->gameObject() : nullptr)
        if (!go->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Compared before and after the write: under an inactive parent both are false, so the flag
    // changes but the world is not told.
    bool wasActive = activeInHierarchy();
    activeSelf_ = value;
    bool nowActive = activeInHierarchy();
    if (world_ && wasActive != nowActive) world_->OnActivationChanged(*this, nowActive);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // The owner link and list entry are in place before the world hears of the component.
    component->gameObject_ = this;
    // Taken before the move, which empties the pointer.
    Component& attached = *component;
    components_.push_back(std::move(component));
    ComponentsChanged();
    if (world_) world_->OnComponentAttached(*this, attached);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto component = ComponentRegistry::Create(typeName);
    if (!component) return nullptr;
    Component* added = component.get();
    Attach(std::move(component));
    return added;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    // Follows each component's base types too, so "Behaviour" finds the first component derived
    // from it.
    for (auto& c : components_)
        for (const TypeInfo* type = &c->type(); type; type = type->base)
            if (type->name == typeName) return c.get();
    return nullptr;
}

}  // namespace skirmish
