#pragma once
// Scene queries and world-wide physics settings of the current world:
//   RaycastHit hit;
//   if (Physics::Raycast(ray, hit, 100.0f, LayerMask::GetMask({"TeamB"}))) ...
//   for (Collider* c : Physics::OverlapSphere(centre, radius, mask)) ...
// Queries see every enabled collider: ones added since the last physics step at
// once, code moves from the first query of each frame on (SyncTransforms forces it).

#include <limits>
#include <vector>

#include "platform/Layers.h"
#include "platform/Math.h"

namespace skirmish {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Whether a query reports trigger colliders. They are reported unless asked otherwise.
enum class QueryTriggerInteraction { Collide, Ignore };

// One ray hit. The pointers stay valid until the end of the frame.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider is attached to, if any
    Transform* transform = nullptr;  // the body's transform, or the collider's for a static collider
    GameObject* gameObject() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards the one receiving the callback
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;  // negative while penetrating
};

// What OnCollisionEnter receives: everything about the other side of the contact.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other collider's body, if any
    Transform* transform = nullptr;
    std::vector<ContactPoint> contacts;
    // Velocity of the other side relative to this side, from just before the step.
    Vector3 relativeVelocity;
};

namespace Physics {
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

// The closest hit along the ray within maxDistance on the layers in layerMask.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
             LayerMask layerMask = LayerMask::Everything(),
             QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
bool Raycast(const Ray& ray, float maxDistance = Infinity, LayerMask layerMask = LayerMask::Everything(),
             QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
// One entry per collider whose shape reaches into the sphere, in the order the
// colliders were created (oldest first).
std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, LayerMask layerMask = LayerMask::Everything(),
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

// (0, -9.81, 0) unless changed.
Vector3 gravity();
void SetGravity(Vector3 metresPerSecondSq);

// Colliders on these two layers pass through each other (and fire no callbacks).
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);

// Pushes transforms moved by code to the physics world now (queries do this themselves).
void SyncTransforms();
}  // namespace Physics

}  // namespace skirmish
