#pragma once
// Base of the collider components. A collider belongs to the nearest enabled
// Rigidbody on its object or above it; without one it is static. A trigger
// collider reports overlaps (OnTriggerEnter) instead of pushing bodies apart.

#include <memory>

#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Math.h"
#include "platform/Watched.h"

namespace skirmish {

class Rigidbody;

namespace physics_detail {
struct ColliderHandle;
struct Access;
}

// The shape a collider asks the physics world for, in the collider's local space
// (before the object's scale).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Wheel };
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 size{1, 1, 1};  // boxes
    float radius = 0.5f;    // spheres, capsules, wheels
    float height = 2.0f;    // capsules: end to end, caps included
    int direction = 1;      // capsules: 0 = x, 1 = y, 2 = z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Behaviour, private WriteListener {
public:
    static const TypeInfo& StaticType();
    using Super = Behaviour;

    ~Collider() override;

    Watched<bool> isTrigger = false;
    // The layers a trigger reports: objects on other layers are never tested
    // against it. Set by the code that knows who can use the trigger; not
    // stored in data files.
    Watched<LayerMask> triggerLayers = LayerMask::Everything();
    // The one body a trigger reports, when only one can use it: no other body
    // is tested against it. Read when a pair forms (set it before the trigger
    // takes part in a step); not copied to clones, not stored in data files.
    Ref<Rigidbody> triggerBody;

    // World-space box around the collider.
    Bounds bounds() const;
    // The enabled Rigidbody this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();
    // Settings are copied; the copy gets its own simulation object.
    Collider(const Collider& other);
    // Settings (every field its shape is made of is a Watched one) tell this
    // collider when they are written; a kind of collider watches its own.
    virtual void WatchShapeSettings() {}
    WriteListener* settingsListener() { return this; }

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    // A setting or the object's layer was written: the physics world looks at this collider again.
    void OnWatchedWrite() override;
    void OnObjectLayerChanged() override { OnWatchedWrite(); }
    void WatchSettings();
    bool parked_ = false;  // set while the physics world passes over this collider (and possibly longer)
    std::unique_ptr<physics_detail::ColliderHandle> handle_;  // never copied
};

}  // namespace skirmish
