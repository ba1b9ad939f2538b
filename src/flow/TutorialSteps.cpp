#include "flow/TutorialSteps.h"

#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "flow/GameTutorial.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(TutorialSteps, Tutorial, Steps)
SKIRMISH_REGISTER_COMPONENT(TutorialSteps);

bool TutorialSteps::HasHappened(TutorialEvent event) {
    const GameManager& game = GameManager::Instance();
    switch (event) {
        case TutorialEvent::CharacterChosen:
            return static_cast<bool>(game.Prefab_to_Instantiate);
        case TutorialEvent::UnitPlaced: {
            const NPCManager* manager = NPCManager::Instance();
            return manager && manager->TeamACount > 0;
        }
        case TutorialEvent::BattleStarted:
            return game.BattleStarted;
    }
    return false;
}

void TutorialSteps::Update() {
    // The tutorial sets the time scale back to 1 when it takes a step: no step
    // is told while the game is paused or frozen behind a dialog, so taking
    // one never unpauses the game.
    if (!Tutorial || world()->time.timeScale <= 0) return;
    for (size_t i = 0; i < Steps.size(); ++i)
        if (HasHappened(Steps[i])) Tutorial->ShowInstruction(static_cast<int32_t>(i) + 1);
}

}  // namespace skirmish
