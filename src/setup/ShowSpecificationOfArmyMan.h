#pragma once
// The statistics card of the selected character; showing a character on it
// also selects it for placing.

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class Text;

class ShowSpecificationOfArmyMan : public Behaviour {
public:
    Ref<Text> damage;
    Ref<Text> speed;
    Ref<Text> health;
    Ref<Text> damageRate;  // not written
    TemplateRef prefab_to_Instantiate;

    void ShowSpecification(int32_t characterid, int32_t upgradeid);

    SKIRMISH_COMPONENT(ShowSpecificationOfArmyMan, Behaviour)
};

}  // namespace skirmish
