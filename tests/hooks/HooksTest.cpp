// The local hooks: the analytics file, adverts that are never shown, rewarded
// offers that are never made, store pages opened the safe way, and a
// provider that can be replaced without the game noticing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "flow/GameManager.h"
#include "hooks/Hooks.h"
#include "hooks/LocalHookProvider.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/SystemBrowser.h"
#include "progress/ProgressFixture.h"

namespace skirmish {
namespace {

using testing::ProgressTest;

// Exercises the hook calls through their traces: the event file, the list of sent events, the list
// of requested adverts, the log and the list of opened addresses. A call goes to Hooks, which
// passes it to the current provider or holds it back, depending on consent, the analytics switch
// and the session's advert flag. The event file is read back here one JSON value per line.
// Services have to be started with consent before an event reaches that file, and a reset of the
// process context needs the data path set again.
std::vector<Json> EventFileLines() {
    std::vector<Json> lines;
    // A file that was never created leaves the stream failed, so the loop does not run and the
    // result is empty. The tests that expect nothing to be written rely on this.
    std::ifstream in(LocalHookProvider::EventFilePath());
    // With exceptions off, a malformed line becomes a discarded value and still counts towards the
    // size.
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line, nullptr, false));
    return lines;
}

class HooksTest : public ProgressTest {};

TEST_F(HooksTest, EventsAreAppendedToTheEventFileOnceThePlayerHasAgreed) {
    // Sent before StartServices, this event is kept in the record but stays out of the file: three
    // recorded, two written.
    Hooks::SendAnalyticsEvent("before_consent", "before_consent", "x");
    Hooks::StartServices(true);
    Hooks::SendAnalyticsEvent("main_menu_started", "main_menu_started", "started");
    Hooks::SendAnalyticsEvent("main_menu_closed", "main_menu_closed", "closed");

    auto lines = EventFileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "main_menu_started");
    EXPECT_EQ(lines[0]["value"], "started");
    EXPECT_EQ(lines[1]["name"], "main_menu_closed");
    // An ISO 8601 UTC time to the millisecond: 2026-12-23T23:41:07.215Z.
    std::string time = lines[0]["time"];
    // Ten characters of date, the T at index 10, eight of time, a point with three digits and the
    // Z add up to 24.
    EXPECT_EQ(time.size(), 24u);
    EXPECT_EQ(time.back(), 'Z');
    EXPECT_EQ(time[10], 'T');
    // Every event is in the record, whatever reached the file.
    ASSERT_EQ(Hooks::SentEvents().size(), 3u);
    EXPECT_EQ(Hooks::SentEvents()[0].parameter, "before_consent");
}

TEST_F(HooksTest, NothingIsWrittenWithoutConsentOrWithAnalyticsSwitchedOff) {
    Hooks::StartServices(false);
    Hooks::SendAnalyticsEvent("refused", "refused", "1");
    EXPECT_TRUE(EventFileLines().empty());

    // The reset plays the part of a restart, while the files in dataDir stay. The path is set
    // again before any hook is used, so preferences and events go to the same folder.
    ProcessContext::Reset();
    Storage::SetPersistentDataPath(dataDir);
    Hooks::SetAnalyticsEnabled(false);
    Hooks::StartServices(true);
    Hooks::SendAnalyticsEvent("switched_off", "switched_off", "1");
    EXPECT_TRUE(EventFileLines().empty());

    // The choice outlives the process, in the preferences.
    ProcessContext::Reset();
    Storage::SetPersistentDataPath(dataDir);
    EXPECT_FALSE(Hooks::AnalyticsEnabled());
    Hooks::SetAnalyticsEnabled(true);
    Hooks::StartServices(true);
    Hooks::SendAnalyticsEvent("switched_on", "switched_on", "1");
    // Exactly one line also shows that the refused and switched-off events were not held back and
    // written later.
    EXPECT_EQ(EventFileLines().size(), 1u);
}

TEST_F(HooksTest, AdvertsAreLoggedWithTheirPlacementAndRewardedVideosNeverPay) {
    LogCapture log;
    // The lines checked below are logged at Debug, so the level has to be lowered before the
    // calls.
    Log::SetLevel(LogLevel::Debug);
    Hooks::ShowInterstitial(3, "Level Selection");
    Hooks::ShowBanner(true, "Main Menu");
    EXPECT_FALSE(Hooks::IsRewardedVideoAvailable());
    EXPECT_FALSE(Hooks::ShowRewardedVideo("Upgrades"));
    Log::SetLevel(LogLevel::Off);

    // Asking whether a video is available leaves no entry, but asking to show one does, even
    // though it returns false. The banner's placement appears in the log alone.
    EXPECT_EQ(Hooks::RequestedAdverts(),
              (std::vector<std::string>{"interstitial 3 Level Selection", "banner shown", "rewarded Upgrades"}));
    EXPECT_TRUE(log.Contains(LogLevel::Debug, "advert: no interstitial for sequence 3 at \"Level Selection\" (no advertising service)"));
    EXPECT_TRUE(log.Contains(LogLevel::Debug, "advert: no banner to show at \"Main Menu\" (no advertising service)"));
}

TEST_F(HooksTest, TheRecordKeepsTheMostRecentRequestsOnly) {
    for (int i = 0; i < 10050; ++i) Hooks::SendAnalyticsEvent("e" + std::to_string(i), "e", "v");
    EXPECT_LE(Hooks::SentEvents().size(), 10000u);
    // Any length from 8001 to 10000 passes, which leaves room for dropping old entries in batches
    // instead of one at a time.
    EXPECT_GT(Hooks::SentEvents().size(), 8000u);
    EXPECT_EQ(Hooks::SentEvents().back().name, "e10049");
}

TEST_F(HooksTest, StorePagesOpenOnlyWhenTheyHaveAnAddress) {
    EXPECT_FALSE(Hooks::OpenStorePage(StorePage::RateUs));
    Hooks::SetStorePageAddress(StorePage::RateUs, "https://example.com/rate");
    // Setting this address raises no error here; the refusal comes when the page is opened, and
    // the request list stays without it.
    Hooks::SetStorePageAddress(StorePage::Store, "file:///etc/passwd");
    EXPECT_TRUE(Hooks::OpenStorePage(StorePage::RateUs));
    EXPECT_FALSE(Hooks::OpenStorePage(StorePage::Store));
    EXPECT_EQ(SystemBrowser::Requests(), std::vector<std::string>{"https://example.com/rate"});
}

// A provider plugged in later: the game's calls reach it unchanged.
class RecordingProvider : public HookProvider {
public:
    // Points to the test's own vector and does not own it, so the vector must be alive whenever a
    // recorded call arrives.
    std::vector<std::string>* calls;
    explicit RecordingProvider(std::vector<std::string>* record) : calls(record) {}
    void StartServices(bool consent) override { calls->push_back(consent ? "start yes" : "start no"); }
    void LogEvent(const AnalyticsEvent& event) override { calls->push_back("event " + event.name); }
    void ShowInterstitial(int32_t id, const std::string& placement) override {
        calls->push_back("interstitial " + std::to_string(id) + " " + placement);
    }
    void ShowBanner(bool visible, const std::string&) override { calls->push_back(visible ? "banner" : "no banner"); }
    // The rewarded and store page methods answer without recording, so the test sees them through
    // return values and not in the list.
    bool RewardedVideoAvailable() const override { return true; }
    bool ShowRewardedVideo(const std::string&) override { return true; }
    std::string StorePageAddress(StorePage) const override { return "https://store.example/page"; }
    void SetStorePageAddress(StorePage, const std::string&) override {}
};

TEST_F(HooksTest, AnotherProviderTakesEveryCall) {
    std::vector<std::string> calls;
    Hooks::SetProvider(std::make_unique<RecordingProvider>(&calls));
    Hooks::StartServices(true);
    Hooks::SendAnalyticsEvent("e", "e", "v");
    Hooks::ShowInterstitial(1, "Main Menu");
    EXPECT_TRUE(Hooks::ShowRewardedVideo("Main Menu"));
    EXPECT_TRUE(Hooks::OpenStorePage(StorePage::MoreGames));
    // From here on adverts are stopped before the provider. Otherwise the list would also hold
    // "interstitial 2 Level Selection" and "banner".
    GameManager::Instance().SessionAd = true;  // an advert-free session
    Hooks::ShowInterstitial(2, "Level Selection");
    Hooks::ShowBanner(true, "Main Menu");
    EXPECT_EQ(calls, (std::vector<std::string>{"start yes", "event e", "interstitial 1 Main Menu"}));
    EXPECT_TRUE(EventFileLines().empty());
}

struct AddressCase {
    const char* address;
    bool accepted;
};

TEST(SystemBrowserTest, AcceptsOnlyPlainWebAddresses) {
    // The accepted rows show that http and https both pass and that the scheme's case does not
    // matter. The others lack a host, use another scheme or none, or contain a space or line
    // break.
    const AddressCase cases[] = {
        {"https://example.com/privacy", true},  {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/A?b=c#d", true},  {"", false},
        {"https://", false},                    {"https:///path", false},
        {"file:///etc/passwd", false},          {"javascript:alert(1)", false},
        {"--help", false},                      {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},   {"ftp://example.com", false},
        {"example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemBrowser::IsWebAddress(c.address), c.accepted) << c.address;
    // The address is well formed but 2120 characters long, 20 of prefix and 2100 of path, so its
    // length alone is the reason to refuse it.
    EXPECT_FALSE(SystemBrowser::IsWebAddress("https://example.com/" + std::string(2100, 'a')));
}

TEST(SystemBrowserTest, HeadlessRunsRecordTheRequestAndRejectTheRest) {
    EXPECT_EQ(SystemBrowser::Open("https://example.com/terms"), LinkResult::Recorded);
    EXPECT_EQ(SystemBrowser::Open("sh -c 'rm -rf ~'"), LinkResult::Rejected);
    EXPECT_EQ(SystemBrowser::Requests(), std::vector<std::string>{"https://example.com/terms"});
}

// With a window up the browser is started without a shell: a stand-in
// xdg-open on the PATH receives the address as its one argument, exactly as
// written, whatever shell syntax it holds.
TEST_F(HooksTest, TheBrowserGetsTheAddressAsItsOnlyArgument) {
    const std::filesystem::path bin = dataDir / "bin", received = dataDir / "received.txt";
    std::filesystem::create_directories(bin);
    {
        // The inner block closes the stream before the script is run; until then its text may be
        // unwritten and the system may refuse to execute it.
        std::ofstream fake(bin / "xdg-open");
        // The script writes the argument count and the first argument to a .part file and then
        // renames it, so the waiting loop cannot read half a result.
        fake << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << received.string() << ".part\"\nmv \""
             << received.string() << ".part\" \"" << received.string() << "\"\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    SystemBrowser::SetLaunchesBrowser(true);
    // A shell would run the touch command and leave a file named pwned. ${IFS} takes the place of
    // a space, which the address check would refuse.
    const std::string address = "https://example.com/$(touch${IFS}pwned);`id`&x=1|y";
    EXPECT_EQ(SystemBrowser::Open(address), LinkResult::Opened);
    setenv("PATH", oldPath.c_str(), 1);

    std::string text;
    // The script runs in its own process, so the result is polled for, 500 times 10 ms or about
    // five seconds at most.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = Storage::ReadTextFile(received).value_or("");
    }
    EXPECT_EQ(text, "1\n" + address + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

}  // namespace
}  // namespace skirmish
