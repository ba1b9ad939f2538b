// skirmish: the game and its headless tools in one command.

#include <algorithm>
#include <iostream>

#include "app/Command.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "platform/WorkerPool.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish::app {

// Collects the registered commands, parses the command line and runs the one chosen. The list is a
// local static, so it exists on first use, whichever file's registration runs first during static
// initialisation. main sorts it, lets each entry add its subcommand, and parses; parsing merely
// stores the chosen runner in run. ApplyGlobalOptions then sets log level, folders, seed and
// threads before the runner starts, and WithProgressKept has the last word on the exit code.
std::vector<CommandSpec>& Commands() {
    static std::vector<CommandSpec> commands;
    return commands;
}

bool ApplyGlobalOptions(const GlobalOptions& options) {
    LogLevel level;
    if (!Log::ParseLevel(options.logLevel, level)) {
        std::cerr << "skirmish: --log-level must be one of debug, info, warning, error, off\n";
        return false;
    }
    Log::SetLevel(level);
    // Tells --data-dir "" from no --data-dir at all: the first is an error, the second leaves the
    // default folder in place.
    if (options.dataDirGiven && options.dataDir.empty()) {
        std::cerr << "skirmish: --data-dir must name a folder\n";
        return false;
    }
    if (!options.dataDir.empty()) Storage::SetPersistentDataPath(options.dataDir);
    if (!options.assetsDir.empty()) Storage::SetAssetPath(options.assetsDir);
    if (options.seedGiven) Random::InitState(options.seed);
    if (options.threads > 0) WorkerPool::SetSharedThreads(options.threads);
    return true;
}

namespace {

void SayWaiting(const std::string& folder) {
    std::cerr << "skirmish: waiting for another skirmish that uses the data folder " << folder << "\n";
}

// A command that got to its end but could not keep the player's progress has failed.
int WithProgressKept(int code) {
    auto failure = ZRN_SaveLoad::Failure();
    // Bad input keeps its own code; any other result, kExitOk included, becomes kExitFailed once
    // saving has failed.
    if (!failure || code == kExitUsage) return code;
    // The diagnostic log has said it already unless it is silenced.
    if (Log::GetLevel() > LogLevel::Error) std::cerr << "skirmish: " << *failure << "\n";
    return kExitFailed;
}

}  // namespace

}  // namespace skirmish::app

int main(int argc, char** argv) {
    using namespace skirmish::app;
    CLI::App app{"Skirmish: two armies meet on a field and fight until one side is gone.", "skirmish"};
    app.set_version_flag("--version", std::string("skirmish ") + SKIRMISH_VERSION);
    app.require_subcommand(1);
    // Lets global options follow the command name, as in "skirmish upgrade NAME --seed 7".
    // Subcommands inherit this when they are created, so it must precede the setup loop.
    app.fallthrough();

    GlobalOptions options;
    app.add_option_function<std::string>(
        "--data-dir",
        [&](const std::string& folder) {
            options.dataDir = folder;
            options.dataDirGiven = true;
        },
                   "Folder for the save file and preferences (default: $SKIRMISH_DATA_DIR or "
                   "$XDG_DATA_HOME/skirmish)");
    app.add_option("--assets", options.assetsDir, "Folder of the game's authored data (default: the built-in assets)");
    app.add_option("--log-level", options.logLevel, "Diagnostic log level: debug, info, warning, error, off")
        ->default_val("info");
    app.add_option_function<std::string>(
        "--seed",
        [&](const std::string& text) {
            // The throw ends up in the catch around app.parse, so a bad seed exits as a usage
            // error.
            if (!skirmish::Random::ParseSeed(text, options.seed))
                throw CLI::ValidationError("--seed", "must be a whole number from 0 to 18446744073709551615, not \"" +
                                                         text + "\"");
            options.seedGiven = true;
        },
        "Seed of the random generator, 0 to 18446744073709551615 (printed when not given)");
    app.add_option("--threads", options.threads,
                   "Threads a battle's physics may share its work among, 1 to 64; the results are the same "
                   "for any count (default: $SKIRMISH_THREADS, or the usable cores up to 4)")
        ->check(CLI::Range(1, 64));

    auto& commands = Commands();
    // Stable, so commands of equal order, such as snapshot and upgrade at 80, stay in the order
    // they registered.
    std::stable_sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.order < b.order; });
    std::function<int()> run;
    for (auto& command : commands) {
        auto runner = command.setup(app, options);
        // back() is the subcommand that setup has just added, so a setup must add its own command
        // last. The callback only remembers the runner, since the global options are not applied
        // yet during the parse.
        app.get_subcommands({}).back()->callback([&run, runner] { run = runner; });
    }

    // Name an unknown command plainly instead of "a subcommand is required".
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') {
            // These options take the next word as their value: in "--seed 7 upgrade" the 7 is
            // skipped and upgrade is checked. "--seed=7" is one word and skips nothing more. A new
            // global option with a value belongs in this list, or its value is taken for a
            // command.
            if (word == "--data-dir" || word == "--assets" || word == "--log-level" || word == "--seed" ||
                word == "--threads")
                ++i;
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
        // exit prints the help, version or error text and returns 0 for --help and --version.
        int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }
    if (!ApplyGlobalOptions(options)) return kExitUsage;
    // Calling an empty std::function would throw.
    if (!run) return kExitUsage;
    // Read, change, write: two processes on one data folder would each write
    // back what they read and lose the other's change. Taken when the command
    // first touches progress (bad input never waits), held to the end.
    skirmish::Storage::LockDataFolderOnFirstUse(SayWaiting);
    return WithProgressKept(run());
}
