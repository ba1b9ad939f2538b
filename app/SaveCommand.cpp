// skirmish save path|show|reset: where the save file lives, what it holds, and
// the main menu's reset. `path` and `show` only look: they write nothing.
// `reset` starts the way the splash screen does, then resets.

#include <iostream>
#include <memory>

#include "app/Command.h"
#include "platform/Storage.h"
#include "progress/GameStartup.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish::app {

namespace {

int ShowSave(const std::string& path) {
    Storage::FileRead file = Storage::ReadFile(path);
    if (file.status == Storage::ReadStatus::Missing) {
        std::cerr << "skirmish save show: no save file yet at " << path << " (the first start writes one)\n";
        return kExitFailed;
    }
    if (file.status != Storage::ReadStatus::Read) {
        std::cerr << "skirmish save show: cannot read " << path << ": " << file.error << "\n";
        return kExitFailed;
    }
    std::cout << file.text << "\n";
    return kExitOk;
}

int RunSave(const std::string& action) {
    const std::string path = ZRN_SaveLoad::GetSavePath();
    if (action == "path") {
        std::cout << path << "\n";
        return kExitOk;
    }
    if (action == "show") return ShowSave(path);
    // A save that cannot be read is left alone, even by a reset: it may be the player's only copy.
    if (!StartUpProgress() || !ResetProgress()) return kExitFailed;
    std::cout << "Progress reset: new game written to " << path << "\n";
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
