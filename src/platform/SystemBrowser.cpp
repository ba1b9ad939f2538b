/*
 * Checks a web address, records it and, when launching is switched on, hands it to the desktop's
 * opener as a separate process. Open runs these steps in that order, so a rejected address leaves
 * no trace beyond a log warning. The launch switch and the request list sit together in one
 * BrowserState fetched through ProcessContext, which the setters and getters at the end also use.
 */
#include "platform/SystemBrowser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "platform/Log.h"
#include "platform/ProcessContext.h"

extern char** environ;

namespace skirmish {

namespace {

struct BrowserState {
    bool launches = false;
    std::vector<std::string> requests;
};
BrowserState& State() { return ProcessContext::Get<BrowserState>(); }

constexpr size_t kLongestAddress = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Starts xdg-open with the address as its only argument, its output sent
// to /dev/null; a thread reaps it so no zombie stays behind and nothing waits.
bool LaunchBrowser(const std::string& address) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so both strings are local copies that stay alive until
    // the spawn call returns.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH and returns the error number itself instead of setting errno.
    int error = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    // The thread outlives this call, so it captures the process id by value.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

}  // namespace

namespace SystemBrowser {

bool IsWebAddress(std::string_view address) {
    if (address.empty() || address.size() > kLongestAddress) return false;
    size_t hostStart = 0;
    if (StartsWithNoCase(address, "https://")) hostStart = 8;
    else if (StartsWithNoCase(address, "http://")) hostStart = 7;
    else return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as signed chars they would be negative
    // and count as control characters.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    // A host must follow: "https://" alone or "https:///path" opens nothing sensible.
    return hostStart < address.size() && address[hostStart] != '/' && address[hostStart] != '?' &&
           address[hostStart] != '#';
}

LinkResult Open(const std::string& address) {
    if (!IsWebAddress(address)) {
        Log::Warning("Not opening \"{}\": only http and https addresses are opened", address);
        return LinkResult::Rejected;
    }
    // Recorded before the launch is tried, so an address whose launch fails is listed too.
    State().requests.push_back(address);
    if (!State().launches) {
        Log::Info("Link requested: {}", address);
        return LinkResult::Recorded;
    }
    if (!LaunchBrowser(address)) {
        Log::Warning("Cannot start the system browser (xdg-open) for {}", address);
        return LinkResult::Failed;
    }
    return LinkResult::Opened;
}

void SetLaunchesBrowser(bool launches) { State().launches = launches; }
bool LaunchesBrowser() { return State().launches; }
const std::vector<std::string>& Requests() { return State().requests; }

}  // namespace SystemBrowser

}  // namespace skirmish
