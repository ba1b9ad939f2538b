/*
 * Passes the game's analytics, advert and store requests to one replaceable provider and keeps a
 * record of events and advert requests. The provider, the record and the analytics switch live
 * together in one HookRecord fetched through ProcessContext. Events and adverts are recorded first
 * and only then checked against consent, the player's setting or SessionAd, so the record also
 * holds requests that were held back.
 */
#include "hooks/Hooks.h"

#include <optional>

#include "flow/GameManager.h"
#include "hooks/LocalHookProvider.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "platform/SystemBrowser.h"

namespace skirmish {

namespace {

constexpr const char* kAnalyticsPreference = "Analytics";

struct HookRecord {
    // Never null: it starts as the local provider, and SetProvider replaces null with a new local
    // one. Provider() depends on this when it dereferences.
    std::unique_ptr<HookProvider> provider = std::make_unique<LocalHookProvider>();
    std::optional<bool> analyticsEnabled;  // read from the preferences on first use
    bool servicesStarted = false;
    std::vector<AnalyticsEvent> events;
    std::vector<std::string> adverts;
};
HookRecord& Record() { return ProcessContext::Get<HookRecord>(); }

// The record keeps the most recent requests only, so a long session cannot grow it without bound.
constexpr size_t kRecordLimit = 10000;
// At 10000 entries the oldest 1000 go at once, leaving 9001 after the new one is added. Removing a
// block spares shifting the whole vector on every later call.
template <typename T>
void Keep(std::vector<T>& record, T entry) {
    if (record.size() >= kRecordLimit) record.erase(record.begin(), record.begin() + kRecordLimit / 10);
    record.push_back(std::move(entry));
}

}  // namespace

namespace Hooks {

void SetProvider(std::unique_ptr<HookProvider> provider) {
    // The previous provider is destroyed here, so a reference taken from Provider() must not be
    // kept across this call.
    Record().provider = provider ? std::move(provider) : std::make_unique<LocalHookProvider>();
}

HookProvider& Provider() { return *Record().provider; }

void StartServices(bool consentGiven) {
    Record().servicesStarted = true;
    Provider().StartServices(consentGiven);
}

void SendAnalyticsEvent(const std::string& name, const std::string& parameter, const std::string& value) {
    // Keep always appends last, even after trimming, so events.back() below is this very event.
    Keep(Record().events, AnalyticsEvent{name, parameter, value});
    Log::Debug("analytics: {} {}={}", name, parameter, value);
    // Before the consent question nothing reaches a service.
    if (Record().servicesStarted && AnalyticsEnabled()) Provider().LogEvent(Record().events.back());
}

bool AnalyticsEnabled() {
    auto& enabled = Record().analyticsEnabled;
    // A preference that was never written reads as 1, so analytics starts switched on. Later calls
    // use the cached value.
    if (!enabled) enabled = PlayerPrefs::GetInt(kAnalyticsPreference, 1) != 0;
    return *enabled;
}

void SetAnalyticsEnabled(bool enabled) {
    // Both copies are written: the cached one takes effect at once, and the preference is what a
    // fresh record reads.
    Record().analyticsEnabled = enabled;
    PlayerPrefs::SetInt(kAnalyticsPreference, enabled ? 1 : 0);
}

void ShowInterstitial(int sequenceId, const std::string& placement) {
    Keep(Record().adverts, "interstitial " + std::to_string(sequenceId) + " " + placement);
    // A session marked advert-free gets none, whatever the provider.
    if (GameManager::Instance().SessionAd) return;
    Provider().ShowInterstitial(sequenceId, placement);
}

void ShowBanner(bool visible, const std::string& placement) {
    Keep(Record().adverts, std::string(visible ? "banner shown" : "banner hidden"));
    // Only showing is blocked; a request to hide still reaches the provider, so a banner already
    // up can be taken down.
    if (visible && GameManager::Instance().SessionAd) return;
    Provider().ShowBanner(visible, placement);
}

bool IsRewardedVideoAvailable() { return Provider().RewardedVideoAvailable(); }

bool ShowRewardedVideo(const std::string& placement) {
    Keep(Record().adverts, "rewarded " + placement);
    if (!Provider().RewardedVideoAvailable()) return false;
    return Provider().ShowRewardedVideo(placement);
}

void SetStorePageAddress(StorePage page, const std::string& address) { Provider().SetStorePageAddress(page, address); }

std::string StorePageAddress(StorePage page) { return Provider().StorePageAddress(page); }

bool OpenStorePage(StorePage page) {
    std::string address = StorePageAddress(page);
    if (address.empty()) {
        Log::Debug("store: no address for the {} page", EnumName(page));
        return false;
    }
    LinkResult result = SystemBrowser::Open(address);
    // Recorded counts as success just like Opened; any other result returns false.
    return result == LinkResult::Opened || result == LinkResult::Recorded;
}

// Both functions return the live vectors, so a later request may move or drop entries; copy what
// must last.
const std::vector<AnalyticsEvent>& SentEvents() { return Record().events; }
const std::vector<std::string>& RequestedAdverts() { return Record().adverts; }

}  // namespace Hooks

}  // namespace skirmish
