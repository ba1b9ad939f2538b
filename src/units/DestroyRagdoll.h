#pragma once
// Carried by ragdoll templates: a short while after the ragdoll appears its
// push is taken off, and a little later all its colliders are switched off so
// the body stops taking part in the fight's physics.

#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace skirmish {

class ConstantForce;
class Collider;

class DestroyRagdoll : public Behaviour {
public:
    Ref<ConstantForce> force;       // the push acting on the ragdoll
    float DestroyTime = 1;          // seconds until the colliders are switched off
    float DestroyTimeForForce = 0.5f;  // seconds until `force` is removed

private:
    std::vector<Ref<Collider>> coll;

public:
    void Awake() override;

private:
    Routine RemoveForce(float time);
    Routine RemoveForceOnObject(float time);

    SKIRMISH_COMPONENT(DestroyRagdoll, Behaviour)
};

}  // namespace skirmish
