#pragma once
// Runs the built `skirmish` command and collects what it printed and its exit code.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Storage.h"

namespace skirmish::testing {

struct CommandResult {
    // Stays -1 when the command did not exit normally, for example when a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line, its output collected in `scratch`.
inline CommandResult RunProgram(const std::string& commandLine, const std::filesystem::path& scratch) {
    const auto outFile = scratch / "command.out";
    const auto errFile = scratch / "command.err";
    std::string line = commandLine + " >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
    int status = std::system(line.c_str());
    CommandResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Storage::ReadTextFile(outFile).value_or("");
    result.err = Storage::ReadTextFile(errFile).value_or("");
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

inline CommandResult RunSkirmish(const std::string& arguments, const std::filesystem::path& scratch) {
    return RunProgram(std::string("'") + SKIRMISH_BINARY + "' " + arguments, scratch);
}

}  // namespace skirmish::testing
