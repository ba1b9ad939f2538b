#pragma once
// Hooks that scene data subscribes to (effects, sounds, counters); each is a
// parameterless event raised by the unit's behaviours.

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"

namespace skirmish {

class NPCEvents : public Behaviour {
public:
    Event OnStartSearching;  // a target search begins
    Event OnStartAttacking;  // every attack tick
    Event OnRecieveDamage;   // every hit taken, also on a dying unit
    Event OnDead;            // the death sequence begins

    SKIRMISH_COMPONENT(NPCEvents, Behaviour)
};

}  // namespace skirmish
