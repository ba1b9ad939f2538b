#pragma once
// A loose body (a thrown turret, a broken part) that stops colliding once it
// touches the burying layer and then drifts slowly down through whatever it
// touched, out of sight.

#include "platform/Component.h"

namespace skirmish {

class TurretBurry : public Behaviour {
public:
    void OnCollisionEnter(const Collision& collision) override;

    SKIRMISH_COMPONENT(TurretBurry, Behaviour)
};

}  // namespace skirmish
