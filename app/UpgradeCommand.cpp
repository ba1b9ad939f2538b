// skirmish upgrade NAME: one press of that character's button on the upgrade
// screen, through UpgradeLogic, on the saved progress.

#include <iostream>
#include <memory>

#include "GameMetaSystem/GameMeta.h"
#include "app/Command.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progress/GameStartup.h"
#include "progress/SaveData.h"
#include "progress/UpgradeLogic.h"

namespace skirmish::app {

namespace {

// Buys one upgrade level for a named character by pressing the real upgrade logic, then reports
// what changed. FindCharacter turns the name into an id, which is the record's position in the
// catalogue list; the first match wins and -1 means none. RunUpgrade builds just enough of the
// upgrade screen for the press, and judges success by comparing the saved level and gems before
// and after it. The exit code is 0 only if the level rose.
int FindCharacter(const std::string& name) {
    const auto& records = GameMeta::GetMetaList();
    for (size_t id = 0; id < records.size(); ++id)
        if (records[id]->CharacterName == name) return static_cast<int>(id);
    return -1;
}

int RunUpgrade(const std::string& name) {
    // Checked before the start-up, which writes the save file: bad input changes nothing.
    const int characterId = FindCharacter(name);
    if (characterId < 0) {
        std::cerr << "skirmish upgrade: no character named \"" << name << "\" (see skirmish catalogue)\n";
        return kExitUsage;
    }
    StartUpProgress();
    SaveData& save = *SaveData::Instance();
    // Stays -1 when the save has no entry for this character, which is reported below as having no
    // upgrades.
    int upgradeId = -1;
    for (const auto& entry : save.CharacterIDs)
        if (entry.CharacterID == characterId) upgradeId = entry.UpgradeID;

    // The card's pieces the press touches: the button with its price label and the gem counter.
    World world;
    GameObject& screen = world.CreateGameObject("UpgradeScreen");
    auto& logic = screen.AddComponent<UpgradeLogic>();
    GameObject& buttonObject = world.CreateGameObject("Button", &screen.transform());
    auto& button = buttonObject.AddComponent<Button>();
    world.CreateGameObject("Price", &buttonObject.transform()).AddComponent<Text>();
    auto& gemsText = world.CreateGameObject("Gems", &screen.transform()).AddComponent<Text>();

    // Copied as a number, because the press may change the gem count that the save holds.
    const int gemsBefore = save.Gems;
    logic.Upgrade(characterId, upgradeId, &gemsText, &button);
    // Starts at the old level, so a press that changes nothing compares as equal. The save is
    // fetched again through Instance() and not through the earlier reference.
    int upgradeAfter = upgradeId;
    for (const auto& entry : SaveData::Instance()->CharacterIDs)
        if (entry.CharacterID == characterId) upgradeAfter = entry.UpgradeID;

    const int gemsAfter = SaveData::Instance()->Gems;
    // The price shown is the drop in gems, not the listed price: going from 500 to 380 prints 120.
    // The note about the last level depends on whether the button is still interactable after the
    // press.
    if (upgradeAfter > upgradeId) {
        auto meta = GameMeta::GetCharacterMeta(characterId, upgradeAfter);
        std::cout << "Bought " << EnumName(meta->CharacterAttributes->UpgradeLevel) << " of " << name << " for "
                  << (gemsBefore - gemsAfter) << " gems" << (button.interactable ? "" : " (now at its last level)")
                  << "\n";
    } else if (upgradeId < 0) {
        std::cout << "Not bought: " << name << " has no upgrades\n";
    } else if (!GameMeta::IsUpgradeAvailable(characterId)) {
        std::cout << "Not bought: " << name << " is at its last level\n";
    } else {
        // An entry exists and a further level is available, so the refusal is explained by the
        // price of the level after the current one.
        auto next = GameMeta::GetCharacterMeta(characterId, upgradeId + 1);
        std::cout << "Not bought: " << EnumName(next->CharacterAttributes->UpgradeLevel) << " of " << name
                  << " costs " << next->CharacterAttributes->GemsPrice << " gems\n";
    }
    std::cout << "Gems: " << gemsAfter << "\n";
    return upgradeAfter > upgradeId ? kExitOk : kExitFailed;
}

const CommandRegistration registration{80, [](CLI::App& app, GlobalOptions&) {
    auto name = std::make_shared<std::string>();
    auto* command = app.add_subcommand("upgrade", "Buy the next upgrade level of a character with gems");
    command->add_option("name", *name, "The character's name, as `skirmish catalogue` lists it")->required();
    return [name] { return RunUpgrade(*name); };
}};

}  // namespace

}  // namespace skirmish::app
