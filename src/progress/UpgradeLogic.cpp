/*
 * Carries out a gem purchase and prepares the button for the next one. A click runs the listener
 * from AddListener, which calls Upgrade with the level fixed at registration; Upgrade raises the
 * stored level, refreshes the card, and registers a new listener for the level just reached. The
 * save record holds the gems and levels, while the cards and labels only mirror it.
 */
#include "progress/UpgradeLogic.h"

#include <string>

#include "GameMetaSystem/GameMeta.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/UpgradeCharacters.h"
#include "progress/UpgradeInfo.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

SKIRMISH_FIELDS(UpgradeLogic)
SKIRMISH_REGISTER_COMPONENT(UpgradeLogic);

Text* UpgradeLogic::PriceLabel(Button& button) {
    for (Transform* child : button.transform().children())
        if (Text* label = child->gameObject().GetComponentInChildren<Text>(true)) return label;
    // No child holds a text: callers test for null and leave the price unwritten.
    return nullptr;
}

void UpgradeLogic::Upgrade(int32_t characterId, int32_t upgradeid, Text* Gems_Text, Button* btn) {
    SaveData* save = SaveData::Instance();
    // An id from a stored file may be anything: only a level that has a row
    // above it can be bought (and adding one then cannot overflow).
    auto currentRow = GameMeta::GetCharacterMeta(characterId, upgradeid);
    const int32_t nextLevel = currentRow ? upgradeid + 1 : -1;
    auto nextRow = currentRow ? GameMeta::GetCharacterMeta(characterId, nextLevel) : nullptr;
    // The price is that of the row being bought, not the current one. Having exactly the price is
    // enough: 50 gems against a price of 50 leaves 0, and the balance cannot go negative.
    if (save && nextRow && GameMeta::IsUpgradeAvailable(characterId) &&
        save->Gems >= nextRow->CharacterAttributes->GemsPrice) {
        UpgradeCharacters* screen = UpgradeCharacters::Instance();
        // There is no break, so every entry with this character id is raised, while the gems are
        // taken once, after the loop.
        for (size_t i = 0; i < save->CharacterIDs.size(); ++i) {
            if (save->CharacterIDs[i].CharacterID != characterId) continue;
            save->CharacterIDs[i].UpgradeID = nextLevel;
            // The index into the stored list is also the index of the card, so the two must stay
            // in the same order.
            if (screen && i < screen->Info.size() && screen->Info[i]) {
                screen->Info[i]->upgradeid = nextLevel;
                screen->Info[i]->UpdateData();
            }
            if (btn) {
                // The label moves one row further than the purchase: buying level id 1 shows the
                // price of id 2. With no such row the old text stays for now.
                if (auto following = GameMeta::GetCharacterMeta(characterId, nextLevel + 1))
                    if (Text* label = PriceLabel(*btn))
                        label->text = std::to_string(following->CharacterAttributes->GemsPrice);
                // The next press must buy the following level, not this one again.
                btn->onClick.actions.clear();
                btn->onClick.RemoveAllListeners();
                AddListener(*btn, characterId, nextLevel, Gems_Text, btn);
            }
        }
        save->Gems -= nextRow->CharacterAttributes->GemsPrice;
        if (Gems_Text) Gems_Text->text = std::to_string(save->Gems);
        // Asked again now that the stored level has risen, so the purchase of the last level is
        // what disables the button.
        if (btn && !GameMeta::IsUpgradeAvailable(characterId)) {
            btn->interactable = false;
            if (Text* label = PriceLabel(*btn)) label->text = "full";
        }
    }
    ZRN_SaveLoad::SaveProgress();
}

// The ids are captured by value, so a listener keeps buying the same level until it is replaced.
void UpgradeLogic::AddListener(Button& tmpBtn, int32_t characterId, int32_t upgradeid, Text* Gems_Text, Button* btn) {
    Ref<UpgradeLogic> self(this);
    Ref<Text> gemsText(Gems_Text);
    Ref<Button> button(btn);
    tmpBtn.onClick.AddListener([self, characterId, upgradeid, gemsText, button] {
        if (self) self->Upgrade(characterId, upgradeid, gemsText.get(), button.get());
    });
}

}  // namespace skirmish
