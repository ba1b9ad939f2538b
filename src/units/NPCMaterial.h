#pragma once
// Marks a part of a unit and remembers the unit it belongs to.

#include "platform/Component.h"

namespace skirmish {

class NPCBehaviour;

class NPCMaterial : public Behaviour {
public:
    void Start() override;

private:
    Ref<NPCBehaviour> NPC_Main;

    SKIRMISH_COMPONENT(NPCMaterial, Behaviour)
};

}  // namespace skirmish
