/*
 * Schedules the object's removal when it wakes and moves it down frame by frame until then.
 * LeaveSimulation stands apart: it strips physics and animation from a hierarchy that stays in the
 * scene, and needs no DeathMovement on it.
 */
#include "units/DeathMovement.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace skirmish {

SKIRMISH_FIELDS(DeathMovement)
SKIRMISH_REGISTER_COMPONENT(DeathMovement);

void DeathMovement::Awake() { Destroy(gameObject(), LifetimeSeconds); }

void DeathMovement::Update() {
    // Frame-time scaled, so the remains sink the same distance at any frame rate.
    transform().Translate(Vector3::down() * world()->time.deltaTime);
}

void DeathMovement::LeaveSimulation(GameObject& remains, float afterSeconds) {
    World* world = remains.world();
    // The world does the delayed removal, so remains outside a world are left as they are.
    if (!world) return;
    for (Collider* collider : remains.GetComponentsInChildren<Collider>(true)) world->Destroy(*collider, afterSeconds);
    for (Rigidbody* body : remains.GetComponentsInChildren<Rigidbody>(true)) world->Destroy(*body, afterSeconds);
    for (Animator* animator : remains.GetComponentsInChildren<Animator>(true)) world->Destroy(*animator, afterSeconds);
}

}  // namespace skirmish
