#pragma once
// The phone's back key (Escape on a keyboard) for a scene whose controller
// has no back handling of its own: each press runs the bound actions (the
// battle scene opens its pause menu with them).

#include "platform/Component.h"
#include "platform/Event.h"

namespace skirmish {

class BackKey : public Behaviour {
public:
    Event onBack;

    void Update() override;

    SKIRMISH_COMPONENT(BackKey, Behaviour)
};

}  // namespace skirmish
