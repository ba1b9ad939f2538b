/*
 * Builds the upgrade screen in Start: CreateCards makes one card for each catalogue entry, then
 * SetListener fills the cards from the player's upgrade list. Both work by one shared index:
 * position i in ClassButtons, in Info and, where an entry exists, in the save record's
 * CharacterIDs stands for the same card. UpgradeLogic relies on this when it refreshes a card
 * after a purchase.
 */
#include "progress/UpgradeCharacters.h"

#include <string>

#include "GameMetaSystem/GameMeta.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/UpgradeInfo.h"
#include "progress/UpgradeLogic.h"

namespace skirmish {

namespace {
struct UpgradeScreenInstance {
    Ref<UpgradeCharacters> screen;
};
}  // namespace

SKIRMISH_FIELDS(UpgradeCharacters, ClassButtons, Info, upgrade, parent, Prefab, offset, GemsText)
SKIRMISH_REGISTER_COMPONENT(UpgradeCharacters);

UpgradeCharacters* UpgradeCharacters::Instance() { return ProcessContext::Get<UpgradeScreenInstance>().screen.get(); }

void UpgradeCharacters::Awake() {
    auto& slot = ProcessContext::Get<UpgradeScreenInstance>().screen;
    // The first screen keeps the slot; a later one takes it only when the reference is empty.
    if (!slot) slot = Ref<UpgradeCharacters>(this);
}

void UpgradeCharacters::Start() {
    CreateCards();
    if (GemsText && SaveData::Instance()) GemsText->text = std::to_string(SaveData::Instance()->Gems);
    SetListener();
}

void UpgradeCharacters::CreateCards() {
    GameObject* card = Prefab.get();
    if (!card || !world()) {
        Log::Error("UpgradeCharacters has no card template in the inspector !");
        return;
    }
    Transform* container = parent ? &parent->transform() : nullptr;
    const size_t characterCount = GameMeta::GetMetaList().size();
    GameObject* previous = nullptr;
    for (size_t a = 0; a < characterCount; ++a) {
        // The first card keeps the placement Instantiate gives it; each later one is created at
        // the previous card's position.
        GameObject& created = previous ? world()->Instantiate(*card, previous->transform().position(),
                                                              Quaternion::identity(), container)
                                       : world()->Instantiate(*card, container);
        // Added even when the card lacks the component, so that both lists keep the same
        // positions.
        ClassButtons.emplace_back(created.GetComponentInChildren<Button>(true));
        Info.emplace_back(created.GetComponentInChildren<UpgradeInfo>(true));
        previous = &created;
    }
}

// Adds listeners without removing earlier ones, so it expects freshly created cards.
void UpgradeCharacters::SetListener() {
    SaveData* save = SaveData::Instance();
    // Without a save record there are no entries, so the cards are hidden like those of characters
    // without an entry.
    const size_t entries = save ? save->CharacterIDs.size() : 0;
    for (size_t i = 0; i < Info.size(); ++i) {
        // Epic characters have no upgrade entry: their cards stay hidden.
        if (i >= entries) {
            if (Info[i]) Info[i]->gameObject().SetActive(false);
            continue;
        }
        const int32_t b = save->CharacterIDs[i].CharacterID;
        const int32_t c = save->CharacterIDs[i].UpgradeID;
        if (Button* button = i < ClassButtons.size() ? ClassButtons[i].get() : nullptr) {
            Text* label = UpgradeLogic::PriceLabel(*button);
            if (GameMeta::IsUpgradeAvailable(b)) {
                // The label shows the price of the level to buy: at upgrade id 0 it is the price
                // in row 1.
                if (auto next = GameMeta::GetCharacterMeta(b, c + 1); next && label)
                    label->text = std::to_string(next->CharacterAttributes->GemsPrice);
                if (upgrade) upgrade->AddListener(*button, b, c, GemsText.get(), button);
            } else {
                button->interactable = false;
                if (label) label->text = "MAX";
            }
        }
        if (Info[i]) {
            Info[i]->characterId = b;
            Info[i]->upgradeid = c;
        }
    }
}

}  // namespace skirmish
