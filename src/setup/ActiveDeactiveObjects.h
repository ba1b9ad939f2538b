#pragma once
// A small panel swapper: one panel makes way for the next and comes back.

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class ActiveDeactiveObjects : public Behaviour {
public:
    // Hides this object and shows `NextPanel`.
    void ShowPanel(GameObject* NextPanel);
    // Shows this object again and hides `NextPanel`.
    void HidePanel(GameObject* NextPanel);

    SKIRMISH_COMPONENT(ActiveDeactiveObjects, Behaviour)
};

}  // namespace skirmish
