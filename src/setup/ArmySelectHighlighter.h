#pragma once
// One team's row of army buttons: the pressed button gets the highlight frame
// and its army becomes the team's army in the game state.

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "units/NPCEnums.h"

namespace skirmish {

class ArmySelectHighlighter : public Behaviour {
public:
    Ref<Transform> Army;  // the highlight frame
    NPCTeams Team = NPCTeams::TeamA;
    Vector3 vec;          // where the frame sits inside the pressed button

    // Action of the row's buttons: 1 Skeletons, 2 Goblins, 3 Knights, 4 Orcs,
    // 5 Barbarian, 6 HighElves; any other number only moves the highlight.
    void OnClick(int32_t i);

    SKIRMISH_COMPONENT(ArmySelectHighlighter, Behaviour)
};

}  // namespace skirmish
