/*
 * Fills one character button from the catalogue and turns presses into a selection. The pointer
 * handlers only set _pressed and Once; the next Update acts on them and clears Once. A press flips
 * the spawner's touch switch and selects the character, a release flips the switch again.
 * holdsTouches_ flips along with the spawner's switch, which is how OnDisable knows whether this
 * button still has touches off.
 */
#include "setup/ShowImageOnButtons.h"

#include <fmt/format.h>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "setup/NPCSpawner.h"
#include "setup/ShowSpecificationOfArmyMan.h"

namespace skirmish {

SKIRMISH_FIELDS(ShowImageOnButtons, Team, picture, img, characterId, UpgradeId, x, PriceTextBox, Health, Name,
                Level, Highlighter, Siblings, Specification, _pressed, Once)
SKIRMISH_REGISTER_COMPONENT(ShowImageOnButtons, SKIRMISH_METHOD(ShowImageOnButtons, Onclick),
                            SKIRMISH_METHOD(ShowImageOnButtons, ToogleUI));

void ShowImageOnButtons::Start() { ShowCharacter(); }

void ShowImageOnButtons::ShowCharacter() {
    if (img) img->sprite = picture;
    std::shared_ptr<CharacterMeta> meta = GameMeta::GetCharacterMeta(characterId, UpgradeId);
    // Without a catalogue row the labels keep their old text, though the icon has already been
    // set.
    if (!meta || !meta->CharacterAttributes) return;
    if (PriceTextBox) PriceTextBox->text = std::to_string(meta->CharacterAttributes->CoinsPrice);
    if (Health) Health->text = fmt::format("{}", meta->CharacterAttributes->Health);
    if (Name) Name->text = meta->CharacterName;
    if (Level) Level->text = fmt::format("Level {}", UpgradeId + 1);
}

void ShowImageOnButtons::OnPointerDown(PointerEventData&) {
    _pressed = true;
    Once = true;
}

void ShowImageOnButtons::OnPointerUp(PointerEventData&) {
    _pressed = false;
    Once = true;
}

void ShowImageOnButtons::Update() {
    if (_pressed && Once) {
        ToogleUI();
        Onclick();
        // Clearing Once keeps a button that is still held from toggling and selecting again in the
        // next frame.
        Once = false;
    } else if (!_pressed && Once) {
        ToogleUI();
        Once = false;
    }
}

void ShowImageOnButtons::OnDisable() {
    // A button hidden while held never hears its release; without this the
    // battlefield would stay deaf to touches for the rest of the set-up.
    if (holdsTouches_) ToogleUI();
    _pressed = false;
    Once = false;
}

void ShowImageOnButtons::ToogleUI() {
    if (NPCSpawner* spawner = NPCSpawner::Instance()) {
        spawner->ToggleUI();
        holdsTouches_ = !holdsTouches_;
    }
}

void ShowImageOnButtons::Onclick() {
    GameManager& game = GameManager::Instance();
    const auto& catalogue = GameMeta::GetMetaList();
    // The catalogue is indexed directly below, so the id is range-checked first; an empty slot is
    // refused as well.
    if (characterId < 0 || static_cast<size_t>(characterId) >= catalogue.size() || !catalogue[characterId]) return;
    game.Prefab_to_Instantiate = catalogue[characterId]->Prefab;
    game.MetaOfPlayer = GameMeta::GetCharacterMeta(characterId, UpgradeId);
    // The card called next does not write the team, so it is set here; the card adds id, price and
    // level.
    game.PlacingTeam = Team;
    if (ShowSpecificationOfArmyMan* card = Specification.get()) card->ShowSpecification(characterId, UpgradeId);
    // The siblings go dark first, so this button ends up lit even if it is listed among them.
    for (const Ref<GameObject>& sibling : Siblings)
        if (sibling)
            if (auto* button = sibling->GetComponent<ShowImageOnButtons>(); button && button->Highlighter)
                button->Highlighter->SetActive(false);
    if (Highlighter) Highlighter->SetActive(true);
}

}  // namespace skirmish
