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
#include "progress/ZRN_SaveLoad.h"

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

// The character's upgrade id as the upgrade test reads it: its first entry
// (a save may hold two); -1 without one.
int32_t CurrentUpgrade(int32_t characterId) {
    for (const auto& entry : SaveData::Instance()->CharacterIDs)
        if (entry.CharacterID == characterId) return entry.UpgradeID;
    return -1;
}

int RunUpgrade(const std::string& name) {
    // Checked before the start-up, which writes the save file: bad input changes nothing.
    const int characterId = FindCharacter(name);
    if (characterId < 0) {
        std::cerr << "skirmish upgrade: no character named \"" << name << "\" (see skirmish catalogue)\n";
        return kExitUsage;
    }
    // The save could not be read or written: buying on top of a new game would replace the player's progress.
    if (!StartUpProgress()) return kExitFailed;
    SaveData& save = *SaveData::Instance();
    const int32_t upgradeId = CurrentUpgrade(characterId);

    // The card's pieces the press touches: the button with its price label and the gem counter.
    World world;
    GameObject& screen = world.CreateGameObject("UpgradeScreen");
    auto& logic = screen.AddComponent<UpgradeLogic>();
    GameObject& buttonObject = world.CreateGameObject("Button", &screen.transform());
    auto& button = buttonObject.AddComponent<Button>();
    world.CreateGameObject("Price", &buttonObject.transform()).AddComponent<Text>();
    auto& gemsText = world.CreateGameObject("Gems", &screen.transform()).AddComponent<Text>();

    const int gemsBefore = save.Gems;
    logic.Upgrade(characterId, upgradeId, &gemsText, &button);
    if (ZRN_SaveLoad::Failure()) return kExitFailed;  // bought in memory only: the player has not got it
    const int32_t upgradeAfter = CurrentUpgrade(characterId);

    const int gemsAfter = SaveData::Instance()->Gems;
    auto meta = GameMeta::GetCharacterMeta(characterId, upgradeAfter);
    if (upgradeAfter > upgradeId && meta) {
        std::cout << "Bought " << EnumName(meta->CharacterAttributes->UpgradeLevel) << " of " << name << " for "
                  << (gemsBefore - gemsAfter) << " gems" << (button.interactable ? "" : " (now at its last level)")
                  << "\n";
    } else if (upgradeId < 0) {
        std::cout << "Not bought: " << name << " has no upgrades\n";
    } else if (!GameMeta::IsUpgradeAvailable(characterId)) {
        std::cout << "Not bought: " << name << " is at its last level\n";
    } else if (auto next = GameMeta::GetCharacterMeta(characterId, upgradeId + 1)) {
        std::cout << "Not bought: " << EnumName(next->CharacterAttributes->UpgradeLevel) << " of " << name
                  << " costs " << next->CharacterAttributes->GemsPrice << " gems\n";
    } else {
        std::cout << "Not bought: " << name << " has no level above " << upgradeId << "\n";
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
