// skirmish: the game and its headless tools in one command.

#include <algorithm>
#include <iostream>

#include "app/Command.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Storage.h"

namespace skirmish::app {

// Collects the subcommands, parses the command line and runs the chosen one. Registrations in
// other files fill the list behind Commands() before main starts; it is a function-local static,
// so it exists at first use whatever order those files initialise in. Parsing only remembers which
// runner was chosen, so that main can apply the global options before any subcommand does its
// work.
std::vector<CommandSpec>& Commands() {
    static std::vector<CommandSpec> commands;
    return commands;
}

bool ApplyGlobalOptions(const GlobalOptions& options) {
    LogLevel level;
    // Checked before anything is applied, so a bad level leaves the paths and the random generator
    // unchanged.
    if (!Log::ParseLevel(options.logLevel, level)) {
        std::cerr << "skirmish: --log-level must be one of debug, info, warning, error, off\n";
        return false;
    }
    Log::SetLevel(level);
    if (!options.dataDir.empty()) Storage::SetPersistentDataPath(options.dataDir);
    if (!options.assetsDir.empty()) Storage::SetAssetPath(options.assetsDir);
    if (options.seedGiven) Random::InitState(options.seed);
    return true;
}

}  // namespace skirmish::app

int main(int argc, char** argv) {
    using namespace skirmish::app;
    CLI::App app{"Skirmish: two armies meet on a field and fight until one side is gone.", "skirmish"};
    app.set_version_flag("--version", std::string("skirmish ") + SKIRMISH_VERSION);
    app.require_subcommand(1);
    // Lets global options follow the subcommand, as in "skirmish battle --seed 5". Subcommands
    // inherit this setting when they are created, so it must come before the setup calls below.
    app.fallthrough();

    GlobalOptions options;
    app.add_option("--data-dir", options.dataDir,
                   "Folder for the save file and preferences (default: $SKIRMISH_DATA_DIR or "
                   "$XDG_DATA_HOME/skirmish)");
    app.add_option("--assets", options.assetsDir, "Folder of the game's authored data (default: the built-in assets)");
    app.add_option("--log-level", options.logLevel, "Diagnostic log level: debug, info, warning, error, off")
        ->default_val("info");
    app.add_option_function<uint64_t>(
        "--seed",
        [&](const uint64_t& seed) {
            options.seed = seed;
            options.seedGiven = true;
        },
        "Seed of the random generator (printed when not given)");

    auto& commands = Commands();
    // Commands with equal order numbers, such as save and script at 70, keep the order in which
    // they registered.
    std::stable_sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.order < b.order; });
    std::function<int()> run;
    for (auto& command : commands) {
        auto runner = command.setup(app, options);
        // back() is the subcommand that setup has just added, so each setup must add exactly one.
        // The callback fires inside parse and therefore stores the runner without calling it.
        app.get_subcommands({}).back()->callback([&run, runner] { run = runner; });
    }

    // Name an unknown command plainly instead of "a subcommand is required".
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') {
            // Steps over the value too, so that in "--seed 5 battle" the 5 is not taken for a
            // command. The form "--seed=5" is a single word and needs no extra step. A new global
            // option that takes a value must be added here.
            if (word == "--data-dir" || word == "--assets" || word == "--log-level" || word == "--seed") ++i;
            continue;
        }
        auto named = app.get_subcommands([&](const CLI::App* command) { return command->check_name(word); });
        if (named.empty()) {
            std::cerr << "skirmish: unknown command '" << word << "'\nRun with --help for the list of commands.\n";
            return kExitUsage;
        }
        break;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version requests also arrive as exceptions, with code 0; all other parser codes
        // become 2.
        int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }
    if (!ApplyGlobalOptions(options)) return kExitUsage;
    return run ? run() : kExitUsage;
}
