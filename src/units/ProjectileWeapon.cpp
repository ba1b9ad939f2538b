/*
 * Registers ProjectileWeapon, with no fields, so it can serve as a marker.
 */
#include "units/ProjectileWeapon.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(ProjectileWeapon)
SKIRMISH_REGISTER_COMPONENT(ProjectileWeapon);

}  // namespace skirmish
