#pragma once
// Advertising, analytics and promotion hooks. The game calls them at fixed
// points of its flow; this build has no advertising or analytics service, so
// they record what was asked (for tests and the debug log) and do nothing else.

#include <string>
#include <vector>

namespace skirmish {

struct AnalyticsEvent {
    std::string name;
    std::string parameter;
    std::string value;
};

namespace Hooks {
void SendAnalyticsEvent(const std::string& name, const std::string& parameter, const std::string& value);
// Interstitial advert with a sequence id and a placement label; never shown here.
void ShowInterstitial(int sequenceId, const std::string& placement);
void ShowBanner(bool visible);
// A rewarded video; with no advertising service it is never watched, so no reward is paid.
bool ShowRewardedVideo(const std::string& placement);
const std::vector<AnalyticsEvent>& SentEvents();
const std::vector<std::string>& RequestedAdverts();
}  // namespace Hooks

}  // namespace skirmish
