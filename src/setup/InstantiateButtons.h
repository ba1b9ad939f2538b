#pragma once
// One panel of character buttons: a button for every character of the army
// chosen for the panel's team, in catalogue order.

#include <memory>
#include <vector>

#include "GameMetaSystem/GameMetaEnums.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "units/NPCEnums.h"

namespace skirmish {

struct GameMetaData;

class InstantiateButtons : public Behaviour {
public:
    // The class the panel stands for (it filters nothing). ("type" is taken by
    // the component's type information.)
    CharacterTypes classType = CharacterTypes::Melee;
    NPCTeams Team = NPCTeams::TeamA;
    Ref<GameObject> Prefab;  // the character-button template

private:
    std::vector<std::shared_ptr<GameMetaData>> GameMetaList;

public:
    std::vector<int32_t> index;  // catalogue index of each button, in button order
    std::vector<Ref<GameObject>> Instantiated;
    // Each further button sits this far (canvas units) from the one before,
    // starting where the template sits.
    Vector2 spacing{0, -60};

    // Creates the panel's buttons and returns them in order.
    std::vector<GameObject*> InitiateObjects();

    SKIRMISH_COMPONENT(InstantiateButtons, Behaviour)
};

}  // namespace skirmish
