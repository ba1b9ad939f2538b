/*
 * Signs the component up with the world's PhysicsWorld while it is enabled.
 */
#include "platform/physics/ConstantForce.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace skirmish {

SKIRMISH_FIELDS(ConstantForce, force, relativeForce, torque, relativeTorque)
SKIRMISH_REGISTER_COMPONENT(ConstantForce);

void ConstantForce::OnEnable() {
    if (World* w = world()) w->Module<PhysicsWorld>().Add(*this);
}

void ConstantForce::OnDisable() {
    // Uses FindModule and checks for null, so disabling does nothing when there is no physics
    // module.
    if (World* w = world())
        if (auto* physics = w->FindModule<PhysicsWorld>()) physics->Remove(*this);
}

}  // namespace skirmish
