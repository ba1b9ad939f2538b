#pragma once
// Short-lived effects (sparks, blood, explosions) that live in the projectile
// pool hand themselves back a fixed while after every spawn, so whoever spawned
// them never has to remember to.

#include "platform/Component.h"

namespace skirmish {

class DespawnItself : public Behaviour {
public:
    static constexpr float LifetimeSeconds = 2.5f;

    void OnSpawned() override;

    SKIRMISH_COMPONENT(DespawnItself, Behaviour)
};

}  // namespace skirmish
