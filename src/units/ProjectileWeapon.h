#pragma once
// Marks a scene object as a projectile weapon; it has no behaviour.

#include "platform/Component.h"

namespace skirmish {

class ProjectileWeapon : public Behaviour {
public:
    SKIRMISH_COMPONENT(ProjectileWeapon, Behaviour)
};

}  // namespace skirmish
