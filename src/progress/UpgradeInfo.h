#pragma once
// One character card of the upgrade screen: the character's name, the
// statistics of its current level, the level itself and its portrait.

#include <cstdint>

#include "platform/Component.h"

namespace skirmish {

class Text;
class Image;

class UpgradeInfo : public Behaviour {
public:
    int32_t characterId = 0;
    int32_t upgradeid = 0;
    bool tmp = false;
    Ref<Text> TroopName;
    Ref<Text> Health;
    Ref<Text> Damage;
    Ref<Text> Speed;
    Ref<Image> Icon;
    Ref<Text> Level;  // "Level 2" for upgrade id 1

    // Name, statistics and portrait from the catalogue.
    void Start() override;
    // Statistics and portrait of (characterId, upgradeid); the name stays.
    void UpdateData();

    SKIRMISH_COMPONENT(UpgradeInfo, Behaviour)
};

}  // namespace skirmish
