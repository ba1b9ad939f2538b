// skirmish save path|show|reset: where the save file lives, what it holds, and
// the main menu's reset. Each starts the way the splash screen does.

#include <iostream>
#include <memory>

#include "app/Command.h"
#include "platform/Storage.h"
#include "progress/GameStartup.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish::app {

namespace {

int RunSave(const std::string& action) {
    StartUpProgress();
    const std::string path = ZRN_SaveLoad::GetSavePath();
    if (action == "path") {
        std::cout << path << "\n";
    } else if (action == "show") {
        auto text = Storage::ReadTextFile(path);
        if (!text) {
            std::cerr << "skirmish save show: cannot read " << path << "\n";
            return kExitFailed;
        }
        std::cout << *text << "\n";
    } else {
        ResetProgress();
        std::cout << "Progress reset: new game written to " << path << "\n";
    }
    return kExitOk;
}

const CommandRegistration registration{70, [](CLI::App& app, GlobalOptions&) {
    auto action = std::make_shared<std::string>();
    auto* command = app.add_subcommand("save", "Show or reset the save file");
    command->add_option("action", *action, "path: print where it is; show: print it; reset: start a new game")
        ->required()
        ->check(CLI::IsMember({"path", "show", "reset"}));
    return [action] { return RunSave(*action); };
}};

}  // namespace

}  // namespace skirmish::app
