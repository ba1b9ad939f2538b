#pragma once
// Makes a dead unit's remains sink one world unit per second and removes them
// after eight seconds.

#include "platform/Component.h"

namespace skirmish {

class DeathMovement : public Behaviour {
public:
    static constexpr float LifetimeSeconds = 8;

    void Awake() override;
    void Update() override;

    SKIRMISH_COMPONENT(DeathMovement, Behaviour)
};

}  // namespace skirmish
