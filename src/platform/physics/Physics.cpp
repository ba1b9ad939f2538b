/*
 * Forwards queries and gravity to the PhysicsWorld of the current world, which is looked up again
 * on each call. Without a current world, queries find nothing and changes to gravity are dropped.
 * Layer pairs go straight to Layers and need no world.
 */
#include "platform/physics/Physics.h"

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace skirmish {

// For a collider attached to a body this is the body's object, which may be a parent of the
// collider's own.
GameObject* RaycastHit::gameObject() const { return transform ? &transform->gameObject() : nullptr; }

namespace {
PhysicsWorld* CurrentPhysics() {
    World* world = World::Current();
    return world ? &world->Module<PhysicsWorld>() : nullptr;
}
}  // namespace

namespace Physics {

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
             QueryTriggerInteraction triggers) {
    PhysicsWorld* physics = CurrentPhysics();
    // With no current world this returns false and leaves hit as the caller passed it.
    return physics && physics->Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Raycast(const Ray& ray, float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return Raycast(ray, ignored, maxDistance, layerMask, triggers);
}

std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, LayerMask layerMask,
                                     QueryTriggerInteraction triggers) {
    PhysicsWorld* physics = CurrentPhysics();
    return physics ? physics->OverlapSphere(centre, radius, layerMask, triggers) : std::vector<Collider*>{};
}

Vector3 gravity() {
    PhysicsWorld* physics = CurrentPhysics();
    // The fallback matches the default gravity, so callers get a usable value before a world
    // exists.
    return physics ? physics->gravity() : Vector3{0, -9.81f, 0};
}

void SetGravity(Vector3 metresPerSecondSq) {
    if (PhysicsWorld* physics = CurrentPhysics()) physics->SetGravity(metresPerSecondSq);
}

void IgnoreLayerCollision(int layerA, int layerB, bool ignore) { Layers::IgnoreCollision(layerA, layerB, ignore); }

bool GetIgnoreLayerCollision(int layerA, int layerB) { return Layers::CollisionIgnored(layerA, layerB); }

void SyncTransforms() {
    if (PhysicsWorld* physics = CurrentPhysics()) physics->SyncTransforms();
}

}  // namespace Physics
}  // namespace skirmish
