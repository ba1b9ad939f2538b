#pragma once
// The second selection path: one class button per entry of the player's
// upgrade list, each showing its character on the statistics card.

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class Button;
class ShowSpecificationOfArmyMan;

class ClassContainer : public Behaviour {
public:
    std::vector<Ref<Button>> ClassButtons;
    Ref<ShowSpecificationOfArmyMan> specification;

    // Binds button k to the card with entry k's character and upgrade level as they are now.
    void SetListener();

    SKIRMISH_COMPONENT(ClassContainer, Behaviour)
};

}  // namespace skirmish
