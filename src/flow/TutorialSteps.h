#pragma once
// The scene events of a tutorial level: each frame it tells the level's
// `GameTutorial` which of its steps the player has done so far (a character
// chosen, a unit placed, the battle started). The tutorial takes only the step
// it waits for, so telling it every done step every frame is safe, and a step
// done while its panel was not yet shown counts the moment the panel appears.

#include <vector>

#include "platform/Component.h"

namespace skirmish {

class GameTutorial;

// What the player must have done for one tutorial step.
enum class TutorialEvent : int32_t {
    CharacterChosen = 0,  // a character is selected for placing
    UnitPlaced = 1,       // team A has at least one unit on the field
    BattleStarted = 2,    // the play button has started the battle
};
SKIRMISH_ENUM(TutorialEvent, CharacterChosen, UnitPlaced, BattleStarted)

class TutorialSteps : public Behaviour {
public:
    Ref<GameTutorial> Tutorial;
    std::vector<TutorialEvent> Steps;  // step n (1-based) is done when Steps[n - 1] holds

    void Update() override;

    // Whether the player has done what `event` asks, in the scene running now.
    static bool HasHappened(TutorialEvent event);

    SKIRMISH_COMPONENT(TutorialSteps, Behaviour)
};

}  // namespace skirmish
