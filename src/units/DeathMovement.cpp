#include "units/DeathMovement.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(DeathMovement)
SKIRMISH_REGISTER_COMPONENT(DeathMovement);

void DeathMovement::Awake() { Destroy(gameObject(), LifetimeSeconds); }

void DeathMovement::Update() {
    // Frame-time scaled, so the remains sink the same distance at any frame rate.
    transform().Translate(Vector3::down() * world()->time.deltaTime);
}

}  // namespace skirmish
