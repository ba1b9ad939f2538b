/*
 * Hands its own game object to the engine's destroy call; retreating units use it to remove their
 * marker.
 */
#include "units/DestroyObject.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(DestroyObject)
SKIRMISH_REGISTER_COMPONENT(DestroyObject, SKIRMISH_METHOD(DestroyObject, DestroyItself));

void DestroyObject::DestroyItself() { Destroy(gameObject()); }

}  // namespace skirmish
