/*
 * Walks the character catalogue once and turns the entries of one army into a column of buttons
 * copied from a template. While doing so it records which catalogue entry each button stands for,
 * so the caller can match buttons and characters by position in the two lists.
 */
#include "setup/InstantiateButtons.h"

#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/RectTransform.h"

namespace skirmish {

SKIRMISH_FIELDS(InstantiateButtons, classType, Team, Prefab, index, Instantiated, spacing)
SKIRMISH_REGISTER_COMPONENT(InstantiateButtons);

std::vector<GameObject*> InstantiateButtons::InitiateObjects() {
    GameMetaList = GameMeta::GetMetaList();
    std::vector<GameObject*> buttons;
    if (!Prefab || (Team != NPCTeams::TeamA && Team != NPCTeams::TeamB)) return buttons;
    const GameManager& game = GameManager::Instance();
    const ArmyType army = Team == NPCTeams::TeamA ? game.ArmyA : game.ArmyB;
    const RectTransform* templateRect = Prefab->GetComponent<RectTransform>();
    // With matching entries at 0, 2 and 5, index receives 0, 2, 5 and the default spacing puts the
    // third button 120 units below the template.
    for (size_t k = 0; k < GameMetaList.size(); ++k) {
        if (!GameMetaList[k] || GameMetaList[k]->Army != army) continue;
        GameObject& button = world()->Instantiate(*Prefab, &transform(), false);
        // Named after its character, so a script or a reader finds it by name.
        button.name = GameMetaList[k]->CharacterName;
        // Switched on explicitly, so the template itself may stay inactive.
        button.SetActive(true);
        if (auto* rect = button.GetComponent<RectTransform>(); rect && templateRect)
            rect->anchoredPosition = templateRect->anchoredPosition + spacing * static_cast<float>(buttons.size());
        buttons.push_back(&button);
        index.push_back(static_cast<int32_t>(k));
    }
    Instantiated.clear();
    for (GameObject* button : buttons) Instantiated.emplace_back(button);
    return buttons;
}

}  // namespace skirmish
