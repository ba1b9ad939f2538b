#pragma once
// Components and behaviours. A component belongs to exactly one game object;
// a behaviour is a component with an enabled flag, the frame callbacks, timed
// routines and delayed calls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Reflection.h"
#include "platform/Routine.h"

namespace skirmish {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object {
public:
    static const TypeInfo& StaticType() {
        static const TypeInfo info{"Component", nullptr, {}};
        return info;
    }
    virtual const TypeInfo& type() const = 0;
    // A copy of this component (fields copied, run-time state fresh), for cloning.
    virtual std::unique_ptr<Component> CloneComponent() const = 0;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    // The world the owner lives in; null for template (asset) objects.
    World* world() const;
    const std::string& name() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

protected:
    Component() = default;
    Component(const Component&) : Object() {}
    Component& operator=(const Component&) { return *this; }

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    // The object's layer was written (components that hand it to another system listen).
    virtual void OnObjectLayerChanged() {}
    GameObject* gameObject_ = nullptr;
};

class Behaviour : public Component {
public:
    static const TypeInfo& StaticType() {
        static const TypeInfo info{"Behaviour", &Component::StaticType(), {}};
        return info;
    }

    bool enabled() const { return enabled_; }
    // Enabling calls OnEnable (and schedules Start if it never ran), disabling
    // calls OnDisable, both only while the object is active. Routines keep running.
    void SetEnabled(bool value);
    // OnEnable ran without a matching OnDisable: only in a world (a copy starts
    // without it, and leaving the world calls OnDisable first).
    bool isActiveAndEnabled() const { return enabledCalled_; }

    // ---- callbacks (all empty by default) ----
    // The empty FixedUpdate, Update and LateUpdate tell the frame loop that this
    // type does not use them, so it stops visiting the behaviour for them; an
    // override must therefore not call them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    // Pooled objects: after each spawn from a pool and before each return to it.
    virtual void OnSpawned() {}
    virtual void OnDespawned() {}

    // ---- timed routines and delayed calls ----
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();
    size_t runningRoutineCount() const { return routines_.size(); }

    // Calls `call` after `delaySeconds` of scaled game time.
    void Invoke(std::function<void()> call, float delaySeconds);
    template <typename T>
    void Invoke(void (T::*method)(), float delaySeconds) {
        T* self = static_cast<T*>(this);
        Invoke([self, method] { (self->*method)(); }, delaySeconds);
    }
    // Calls `call` after `delaySeconds`, then every `repeatSeconds`.
    void InvokeRepeating(std::function<void()> call, float delaySeconds, float repeatSeconds);
    template <typename T>
    void InvokeRepeating(void (T::*method)(), float delaySeconds, float repeatSeconds) {
        T* self = static_cast<T*>(this);
        InvokeRepeating([self, method] { (self->*method)(); }, delaySeconds, repeatSeconds);
    }
    void CancelInvoke();
    bool IsInvoking() const;

    bool hasStarted() const { return started_; }

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}
    Behaviour& operator=(const Behaviour&) { return *this; }

private:
    friend class World;
    friend class RoutineScheduler;
    friend class GameObject;
    friend class SceneLoader;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    // World::FrameCallback bits of the frame callbacks this type leaves empty.
    uint8_t emptyFrameCallbacks_ = 0;
    void NoteEmptyFrameCallback(uint8_t callbackBit);
    size_t worldSlot_ = SIZE_MAX;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace skirmish
