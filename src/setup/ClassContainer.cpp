/*
 * Takes character ids and upgrade levels out of the save and stores them in click listeners, so a
 * click needs no lookup in the save before the card is asked to show its character.
 */
#include "setup/ClassContainer.h"

#include "platform/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "progress/SaveData.h"
#include "setup/ShowSpecificationOfArmyMan.h"

namespace skirmish {

SKIRMISH_FIELDS(ClassContainer, ClassButtons, specification)
SKIRMISH_REGISTER_COMPONENT(ClassContainer, SKIRMISH_METHOD(ClassContainer, SetListener));

void ClassContainer::SetListener() {
    const SaveData* save = SaveData::Instance();
    if (!save) return;
    // Buttons beyond the end of the list have no character to show.
    for (size_t k = 0; k < ClassButtons.size() && k < save->CharacterIDs.size(); ++k) {
        Button* button = ClassButtons[k].get();
        if (!button) continue;
        const int32_t id = save->CharacterIDs[k].CharacterID;
        const int32_t upgrade = save->CharacterIDs[k].UpgradeID;
        Ref<ShowSpecificationOfArmyMan> card = specification;
        // The reference is copied into the listener and tested at click time, so a card that is
        // gone by then makes the click do nothing.
        button->onClick.AddListener([card, id, upgrade] {
            if (ShowSpecificationOfArmyMan* shown = card.get()) shown->ShowSpecification(id, upgrade);
        });
    }
}

}  // namespace skirmish
