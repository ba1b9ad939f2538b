#pragma once
// Private to the physics folder: the Bullet objects behind bodies and
// colliders. Components hold these handles only while they take part in a
// physics world; copies never share them.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace skirmish {

class PhysicsWorld;

namespace physics_detail {

inline btVector3 ToBullet(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBullet(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBullet(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// What a Bullet collision object stands for (its user pointer): either one
// collider (static or trigger) or a body's compound, whose child i is children[i].
struct ObjectRecord {
    Rigidbody* body = nullptr;  // the body it moves with, if any
    Collider* collider = nullptr;
    const std::vector<Collider*>* children = nullptr;
    int layer = 0;
    // The layers of the colliders this object stands for, one bit each.
    uint32_t layerBits = 1;
    // A trigger notices only objects with a collider on one of these layers.
    uint32_t noticedLayers = 0xFFFFFFFFu;
    bool isTrigger = false;
    bool staticOrKinematic = true;

    Collider* ColliderAt(int childIndex) const {
        if (collider) return collider;
        if (!children || childIndex < 0 || static_cast<size_t>(childIndex) >= children->size()) return nullptr;
        return (*children)[static_cast<size_t>(childIndex)];
    }
};

struct BodyHandle {
    PhysicsWorld* world = nullptr;
    size_t slot = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigidBody;
    Transform* transform = nullptr;  // the body's own, written back at every step
    ObjectRecord record;
    std::vector<Collider*> children;  // solid colliders: the compound's children, in order
    std::vector<Collider*> attached;  // every collider that moves with this body
    bool shapeDirty = true;
    bool inWorld = false;
    bool motionRestored = false;

    // Settings as last handed to Bullet.
    bool appliedKinematic = false;
    float appliedMass = 0;
    float appliedDrag = -1;
    float appliedAngularDrag = -1;
    bool appliedUseGravity = true;
    Vector3 appliedGravity;
    RigidbodyConstraints appliedConstraints = RigidbodyConstraints::None;
    int appliedLayer = 0;
    Vector3 appliedCenterOfMass;  // local
    Vector3 autoCenterOfMass;     // local, from the colliders

    uint64_t syncedVersion = 0;  // transform chain version Bullet's pose came from
    Vector3 preStepVelocity;
};

struct ColliderHandle {
    PhysicsWorld* world = nullptr;
    size_t slot = 0;
    const Transform* transform = nullptr;  // the collider's own, read at every sync
    Rigidbody* owner = nullptr;
    bool needsResolve = true;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static and trigger colliders only
    ObjectRecord record;
    bool built = false;
    ColliderShape builtShape;
    Vector3 builtScale;
    bool builtTrigger = false;
    int appliedLayer = 0;
    uint32_t appliedTriggerLayers = 0xFFFFFFFFu;
    uint64_t syncedRelativeVersion = 0;  // chain version below the owner (whole chain when static)
    uint64_t syncedFullVersion = 0;
};

}  // namespace physics_detail
}  // namespace skirmish
