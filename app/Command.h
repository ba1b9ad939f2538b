#pragma once
// The `skirmish` command's subcommands register themselves here, one source
// file each, so adding a command touches nothing else.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace skirmish::app {

// Options every subcommand shares.
struct GlobalOptions {
    std::string dataDir;
    bool dataDirGiven = false;
    std::string assetsDir;
    std::string logLevel = "info";
    uint64_t seed = 0;
    bool seedGiven = false;
    int threads = 0;  // 0: the worker pool's default
};

// Exit codes: 0 success, 1 the work failed, 2 bad input (nothing was run).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CommandSpec {
    int order;  // position in the help listing
    // Adds the subcommand to `app`; the returned function runs it and gives the exit code.
    std::function<std::function<int()>(CLI::App& app, GlobalOptions& options)> setup;
};

std::vector<CommandSpec>& Commands();

struct CommandRegistration {
    CommandRegistration(int order, decltype(CommandSpec::setup) setup) { Commands().push_back({order, std::move(setup)}); }
};

// Applies the global options (data folder, assets, log level, seed). Every
// subcommand calls it first. Returns false after printing a message if one is bad.
bool ApplyGlobalOptions(const GlobalOptions& options);

}  // namespace skirmish::app
