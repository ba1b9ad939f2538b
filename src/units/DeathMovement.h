#pragma once
// Makes a dead unit's remains sink one world unit per second and removes them
// after eight seconds.

#include "platform/Component.h"

namespace skirmish {
class GameObject;
}

namespace skirmish {

class DeathMovement : public Behaviour {
public:
    static constexpr float LifetimeSeconds = 8;

    void Awake() override;
    void Update() override;

    // Remains that stay in the scene but that nothing can fight any more
    // (hidden by a ragdoll, or an aircraft's hull) leave the physics and the
    // animation `afterSeconds` from now: their colliders, bodies and animators go.
    static void LeaveSimulation(GameObject& remains, float afterSeconds);

    SKIRMISH_COMPONENT(DeathMovement, Behaviour)
};

}  // namespace skirmish
