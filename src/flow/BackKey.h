#pragma once
// The phone's back key (Escape on a keyboard) for a scene whose controller
// has no back handling of its own: each press runs the bound actions, or,
// while `Dialog` is shown, the ones that close it (the battle scene opens its
// pause menu with the first and resumes with the second).

#include "platform/Component.h"
#include "platform/Event.h"

namespace skirmish {

class BackKey : public Behaviour {
public:
    Event onBack;
    Ref<GameObject> Dialog;
    Event onBackWhileDialogShown;

    void Update() override;

    SKIRMISH_COMPONENT(BackKey, Behaviour)
};

}  // namespace skirmish
