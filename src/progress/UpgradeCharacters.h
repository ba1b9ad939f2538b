#pragma once
// The upgrade screen: one card per catalogue character, each with a button
// that buys the character's next level with gems.

#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"

namespace skirmish {

class Button;
class Text;
class UpgradeInfo;
class UpgradeLogic;

class UpgradeCharacters : public Behaviour {
public:
    std::vector<Ref<Button>> ClassButtons;  // filled at start, in card order
    std::vector<Ref<UpgradeInfo>> Info;     // filled at start, in card order
    Ref<UpgradeLogic> upgrade;
    Ref<GameObject> parent;  // the container that lays the cards out
    TemplateRef Prefab;      // a card: an UpgradeInfo and a button whose first child label shows the price
    float offset = 0;
    Ref<Text> GemsText;

    // The first screen that became active.
    static UpgradeCharacters* Instance();

    void Awake() override;
    void Start() override;
    // Prices, click actions and "MAX" labels from the player's upgrade list.
    void SetListener();

    SKIRMISH_COMPONENT(UpgradeCharacters, Behaviour)

private:
    void CreateCards();
};

}  // namespace skirmish
