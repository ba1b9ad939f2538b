/*
 * Appends each request, in call order, to one of two lists in a per-process record, which the last
 * two functions expose for reading. Analytics events also go to the debug log; advert requests do
 * not.
 */
#include "hooks/Hooks.h"

#include "platform/Log.h"
#include "platform/ProcessContext.h"

namespace skirmish {

namespace {
struct HookRecord {
    std::vector<AnalyticsEvent> events;
    std::vector<std::string> adverts;
};
HookRecord& Record() { return ProcessContext::Get<HookRecord>(); }
}  // namespace

namespace Hooks {

void SendAnalyticsEvent(const std::string& name, const std::string& parameter, const std::string& value) {
    Record().events.push_back({name, parameter, value});
    Log::Debug("analytics: {} {}={}", name, parameter, value);
}

void ShowInterstitial(int sequenceId, const std::string& placement) {
    // Sequence 3 at placement "menu" is recorded as "interstitial 3 menu".
    Record().adverts.push_back("interstitial " + std::to_string(sequenceId) + " " + placement);
}

void ShowBanner(bool visible) { Record().adverts.push_back(visible ? "banner shown" : "banner hidden"); }

bool ShowRewardedVideo(const std::string& placement) {
    Record().adverts.push_back("rewarded " + placement);
    return false;
}

// Returns the live list, not a copy: later events show up in it, and adding one can invalidate
// iterators held by the caller.
const std::vector<AnalyticsEvent>& SentEvents() { return Record().events; }
const std::vector<std::string>& RequestedAdverts() { return Record().adverts; }

}  // namespace Hooks

}  // namespace skirmish
