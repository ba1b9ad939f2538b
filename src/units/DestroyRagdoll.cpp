#include "units/DestroyRagdoll.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConstantForce.h"
#include "units/DeathMovement.h"

namespace skirmish {

SKIRMISH_FIELDS(DestroyRagdoll, force, DestroyTime, DestroyTimeForForce, coll)
SKIRMISH_REGISTER_COMPONENT(DestroyRagdoll);

void DestroyRagdoll::Awake() {
    coll.clear();
    StartRoutine(RemoveForce(DestroyTime));
    StartRoutine(RemoveForceOnObject(DestroyTimeForForce));
    // Gathered after the routines start but long before either wakes up.
    for (Collider* collider : GetComponentsInChildren<Collider>()) coll.emplace_back(collider);
}

Routine DestroyRagdoll::RemoveForce(float time) {
    co_await WaitForSeconds{time};
    for (const Ref<Collider>& collider : coll)
        if (collider) collider->SetEnabled(false);
    // Nothing holds it up any more: it sinks and goes like other remains instead of falling for ever.
    if (!GetComponent<DeathMovement>()) gameObject().AddComponent<DeathMovement>();
}

Routine DestroyRagdoll::RemoveForceOnObject(float time) {
    co_await WaitForSeconds{time};
    // Destroys only the force component; the ragdoll object stays.
    if (ConstantForce* push = force.get()) Destroy(*push);
}

}  // namespace skirmish
