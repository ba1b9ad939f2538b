/*
 * On each spawn, schedules its own delayed return to the projectile pool; without a world it does
 * nothing.
 */
#include "units/DespawnItself.h"

#include "platform/ComponentRegistry.h"
#include "platform/ObjectPool.h"

namespace skirmish {

SKIRMISH_FIELDS(DespawnItself)
SKIRMISH_REGISTER_COMPONENT(DespawnItself);

void DespawnItself::OnSpawned() {
    if (World* w = world()) w->Module<PoolManager>().Pool("Projectiles").Despawn(transform(), LifetimeSeconds);
}

}  // namespace skirmish
