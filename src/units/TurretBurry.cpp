/*
 * On contact with the burying layer, switches off the object's collider and leaves its body to a
 * tiny downward force instead of gravity.
 */
#include "units/TurretBurry.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace skirmish {

SKIRMISH_FIELDS(TurretBurry)
SKIRMISH_REGISTER_COMPONENT(TurretBurry);

namespace {
// Next to nothing: the body keeps drifting down without ever speeding up much.
constexpr float BuriedMass = 0.00000001f;
constexpr Vector3 BuriedSinkForce{0, -0.00000001f, 0};
}  // namespace

void TurretBurry::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || collision.gameObject->layer != Layers::Burry) return;
    Rigidbody* body = GetComponent<Rigidbody>();
    // The body is held kinematic while its collider goes, so forces do not move it in between; it
    // is released below with gravity already replaced by next to no mass.
    if (body) body->isKinematic = true;
    if (Collider* own = GetComponent<Collider>()) own->SetEnabled(false);
    if (body) {
        body->isKinematic = false;
        body->useGravity = false;
        body->mass = BuriedMass;
    }
    gameObject().AddComponent<ConstantForce>().force = BuriedSinkForce;
}

}  // namespace skirmish
