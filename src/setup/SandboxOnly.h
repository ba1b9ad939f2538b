#pragma once
// Keeps a set-up control out of a campaign level, where team B is the
// level's own army and the player chooses nothing for it.

#include "platform/Component.h"

namespace skirmish {

class SandboxOnly : public Behaviour {
public:
    // Outside sandbox mode the object hides itself as soon as it wakes.
    void Awake() override;

    SKIRMISH_COMPONENT(SandboxOnly, Behaviour)
};

}  // namespace skirmish
