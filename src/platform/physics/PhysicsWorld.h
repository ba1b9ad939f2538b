#pragma once
// The physics of one World, on Bullet: bodies, colliders, contacts and queries.
// Created on first use with world.Module<PhysicsWorld>(); components join it
// while they are enabled on an active object.
//
// Each fixed step, in order:
//   1. apply what changed since the last step: colliders and bodies that came
//      or went, settings, layers, transforms moved by code;
//   2. move requests, then forces (constant forces, wheels, AddForce);
//   3. one Bullet step of exactly fixedDeltaTime (deterministic);
//   4. simulated bodies write their pose back to their transforms;
//   5. contacts: OnTriggerEnter / OnCollisionEnter once per pair of colliders
//      that touch now and did not at the previous step.

#include <memory>
#include <vector>

#include "platform/World.h"
#include "platform/physics/Physics.h"

namespace skirmish {

class Collider;
class ConstantForce;
class Rigidbody;
class WheelCollider;

class PhysicsWorld final : public WorldModule {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The module of the current world, or null if it has none yet.
    static PhysicsWorld* Current();

    void FixedStep(float fixedDeltaTime) override;

    // ---- queries ----
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                 QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, LayerMask layerMask,
                                         QueryTriggerInteraction triggers);
    // Applies registrations, setting changes and code moves now (step 1 above).
    void SyncTransforms() { SyncScene(false); }

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 metresPerSecondSq) { gravity_ = metresPerSecondSq; }

    // ---- membership (called by the components) ----
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(ConstantForce& force);
    void Remove(ConstantForce& force);
    // A setting of the component, or its object's layer, was written.
    void SettingsWritten(const Rigidbody& body);
    void SettingsWritten(const Collider& collider);

    // ---- inspection ----
    size_t bodyCount() const;
    size_t colliderCount() const;
    // Pairs of colliders touching after the last step.
    size_t touchingPairCount() const;
    // Colliders and bodies the next sync passes over, as Bullet holds what they are.
    size_t parkedCount() const;

private:
    struct Impl;
    void DispatchContacts();
    // Step 1. Before a step, the bounds of objects Bullet keeps awake are left
    // to the step, which computes them again anyway.
    void SyncScene(bool stepFollows);
    // Queries see code moves once per frame, and new colliders at once.
    void SyncForQuery();
    World& world_;
    Vector3 gravity_{0, -9.81f, 0};
    int64_t lastSyncFrame_ = -1;
    std::unique_ptr<Impl> impl_;
};

}  // namespace skirmish
