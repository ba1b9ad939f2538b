#pragma once
// Fills a results panel's count labels from the battle manager when the panel
// is shown: each team's starting strength, the enemies it killed and the units
// it lost.

#include "platform/Component.h"

namespace skirmish {

class Text;

class ResultsCounts : public Behaviour {
public:
    Ref<Text> TotalTeamA;
    Ref<Text> KilledTeamA;
    Ref<Text> DeadTeamA;
    Ref<Text> TotalTeamB;
    Ref<Text> KilledTeamB;
    Ref<Text> DeadTeamB;

    void OnEnable() override;

    SKIRMISH_COMPONENT(ResultsCounts, Behaviour)
};

}  // namespace skirmish
