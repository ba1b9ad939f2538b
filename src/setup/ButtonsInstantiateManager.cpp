#include "setup/ButtonsInstantiateManager.h"

#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "progress/SaveData.h"
#include "setup/InstantiateButtons.h"
#include "setup/ShowImageOnButtons.h"

namespace skirmish {

SKIRMISH_FIELDS(ButtonsInstantiateManager, AllPanels, Objs, indices, b, c)
SKIRMISH_REGISTER_COMPONENT(ButtonsInstantiateManager);

namespace {

// The player's upgrade level of a character. Epic characters have no entry in
// the upgrade list and are shown at level one, as are characters of a save
// that has not been synchronised with the catalogue yet.
int32_t UpgradeLevelOf(int32_t characterId) {
    const SaveData* save = SaveData::Instance();
    if (!save) return 0;
    for (const CharacterIdentification& entry : save->CharacterIDs)
        if (entry.CharacterID == characterId) return entry.UpgradeID;
    return 0;
}

}  // namespace

void ButtonsInstantiateManager::Awake() {
    const auto& catalogue = GameMeta::GetMetaList();
    for (const Ref<InstantiateButtons>& panelRef : AllPanels) {
        InstantiateButtons* panel = panelRef.get();
        if (!panel) continue;
        const std::vector<GameObject*> buttons = panel->InitiateObjects();
        Objs.assign(buttons.begin(), buttons.end());
        indices = panel->index;
        for (size_t n = 0; n < buttons.size() && n < indices.size(); ++n) {
            // The entry is looked up by character id rather than by position:
            // the list has no entries for epic characters.
            b = indices[n];
            c = UpgradeLevelOf(b);
            auto* button = buttons[n]->GetComponent<ShowImageOnButtons>();
            if (!button) continue;
            if (b >= 0 && static_cast<size_t>(b) < catalogue.size() && catalogue[b])
                button->picture = panel->Team == NPCTeams::TeamA ? catalogue[b]->IconA : catalogue[b]->IconB;
            button->Team = panel->Team;
            button->characterId = b;
            button->UpgradeId = c;
            button->x = static_cast<int32_t>(n);
            button->Siblings = Objs;
            button->ShowCharacter();
        }
    }
}

}  // namespace skirmish
