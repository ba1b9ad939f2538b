#pragma once
// A character button: shows the character's icon, name, price, health and
// the player's upgrade level;
// holding it selects the character and keeps the finger from placing a unit
// until it is lifted.

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/rendering/Sprite.h"
#include "platform/ui/PointerEvents.h"
#include "units/NPCEnums.h"

namespace skirmish {

class Image;
class Text;
class ShowSpecificationOfArmyMan;

class ShowImageOnButtons : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    NPCTeams Team = NPCTeams::TeamA;
    AssetRef<Sprite> picture;
    Ref<Image> img;
    int32_t characterId = 0;
    int32_t UpgradeId = 0;
    int32_t x = 0;  // position in its panel
    Ref<Text> PriceTextBox;
    Ref<Text> Health;
    Ref<Text> Name;
    Ref<Text> Level;  // "Level 2" for upgrade id 1
    Ref<GameObject> Highlighter;
    std::vector<Ref<GameObject>> Siblings;
    // The statistics card. A selection made here is shown on it and completes
    // the game state's placing data through it, so both selection paths leave
    // the same six fields.
    Ref<ShowSpecificationOfArmyMan> Specification;

private:
    bool _pressed = false;
    bool Once = false;
    // This button has switched battlefield touches off and owes switching them back on.
    bool holdsTouches_ = false;

public:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& pointer) override;
    void OnPointerUp(PointerEventData& pointer) override;

    // Writes the character into the icon and labels. Called when the button
    // starts and by the panel manager as soon as it has filled the button in,
    // so a panel shown later never draws a frame of empty buttons.
    void ShowCharacter();
    // Selects this button's character for placing.
    void Onclick();
    // Inverts the placement controller's battlefield-touch switch.
    void ToogleUI();

    bool isPressed() const { return _pressed; }

    SKIRMISH_COMPONENT(ShowImageOnButtons, Behaviour)
};

}  // namespace skirmish
