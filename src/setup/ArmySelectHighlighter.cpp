/*
 * Handles a press in a row of army buttons: it moves the highlight frame into the pressed button,
 * then stores the chosen army in the shared GameManager for this row's team.
 */
#include "setup/ArmySelectHighlighter.h"

#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/EventSystem.h"

namespace skirmish {

SKIRMISH_FIELDS(ArmySelectHighlighter, Army, Team, vec)
SKIRMISH_REGISTER_COMPONENT(ArmySelectHighlighter, SKIRMISH_METHOD(ArmySelectHighlighter, OnClick));

void ArmySelectHighlighter::OnClick(int32_t i) {
    if (Army) {
        Army->gameObject().SetActive(true);
        if (GameObject* pressed = EventSystem::Of(*world()).currentSelectedGameObject()) {
            // The frame's position is set after the parent because vec is relative to the pressed
            // button.
            Army->SetParent(&pressed->transform(), false);
            Army->SetLocalPosition(vec);
        }
    }
    ArmyType army;
    switch (i) {
        case 1: army = ArmyType::Skeletons; break;
        case 2: army = ArmyType::Goblins; break;
        case 3: army = ArmyType::Knights; break;
        case 4: army = ArmyType::Orcs; break;
        case 5: army = ArmyType::Barbarian; break;
        case 6: army = ArmyType::HighElves; break;
        default: return;
    }
    GameManager& game = GameManager::Instance();
    // A team other than TeamA or TeamB changes neither army.
    if (Team == NPCTeams::TeamA) game.ArmyA = army;
    else if (Team == NPCTeams::TeamB) game.ArmyB = army;
}

}  // namespace skirmish
