#pragma once
// Opens web addresses in the system browser. Only plain http and https
// addresses are accepted, and the browser is started without a shell
// (xdg-open with the address as its one argument), so no address can run a
// command or pass options. Headless runs (the default) open nothing: they
// record the request, which tests and scripts read.

#include <string>
#include <string_view>
#include <vector>

namespace skirmish {

enum class LinkResult { Opened, Recorded, Rejected, Failed };

namespace SystemBrowser {
// True for an http:// or https:// address with a host and no spaces or
// control characters, at most 2048 bytes long.
bool IsWebAddress(std::string_view address);
// Opens (or, headless, records) `address`; Rejected with a warning for
// anything that is not a web address, Failed when the browser could not be
// started. Never waits for the browser.
LinkResult Open(const std::string& address);
// Whether Open starts the browser (a window is up) or only records.
void SetLaunchesBrowser(bool launches);
bool LaunchesBrowser();
// Every accepted address, in order (opened or recorded).
const std::vector<std::string>& Requests();
}  // namespace SystemBrowser

}  // namespace skirmish
