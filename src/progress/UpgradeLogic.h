#pragma once
// Buys character upgrades with gems: one press of a card's button buys the
// level above the one the button was set up for.

#include <cstdint>

#include "platform/Component.h"

namespace skirmish {

class Button;
class Text;

class UpgradeLogic : public Behaviour {
public:
    // Buys the level above `upgradeid` if the character can still rise and
    // the player has the gems; saves on every press, bought or not.
    void Upgrade(int32_t characterId, int32_t upgradeid, Text* Gems_Text, Button* btn);
    // A click on `tmpBtn` then calls Upgrade with these values.
    void AddListener(Button& tmpBtn, int32_t characterId, int32_t upgradeid, Text* Gems_Text, Button* btn);

    // The label showing a button's price: the first text among its children.
    static Text* PriceLabel(Button& button);

    SKIRMISH_COMPONENT(UpgradeLogic, Behaviour)
};

}  // namespace skirmish
