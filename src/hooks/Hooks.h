#pragma once
// Advertising, analytics and store hooks: the game calls these at fixed
// points of its flow and never talks to a service itself. Each call goes to
// the provider in office (LocalHookProvider unless another is installed) and
// is also kept in a record that tests and the debug log read. Every call
// returns at once; none of them fails on an empty setting.

#include <memory>
#include <string>
#include <vector>

#include "hooks/HookProvider.h"

namespace skirmish {

namespace Hooks {

// ---- the provider ----
// Installs `provider` in place of the local one (null puts the local one back).
void SetProvider(std::unique_ptr<HookProvider> provider);
HookProvider& Provider();
// The start of the services after the consent question; analytics events
// sent before it stay in the record only.
void StartServices(bool consentGiven);

// ---- analytics ----
// Every call site passes the event name as the parameter name too.
void SendAnalyticsEvent(const std::string& name, const std::string& parameter, const std::string& value);
// The player's choice (preference "Analytics", on unless switched off);
// while off, events are neither handed to the provider nor written.
bool AnalyticsEnabled();
void SetAnalyticsEnabled(bool enabled);

// ---- adverts ----
// Interstitial advert with a sequence id and a placement label. While the
// game state's SessionAd is set no advert reaches the provider.
void ShowInterstitial(int sequenceId, const std::string& placement);
void ShowBanner(bool visible, const std::string& placement = "");
// A rewarded video: true only when one was watched to the end, so the caller pays.
bool IsRewardedVideoAvailable();
bool ShowRewardedVideo(const std::string& placement);

// ---- store pages ----
void SetStorePageAddress(StorePage page, const std::string& address);
// The page's address, empty when none is configured.
std::string StorePageAddress(StorePage page);
// Opens the page in the system browser; false when it has no (usable) address.
bool OpenStorePage(StorePage page);

// ---- what was asked, in order (the most recent 10,000 of each) ----
const std::vector<AnalyticsEvent>& SentEvents();
// "interstitial <id> <placement>", "banner shown", "banner hidden", "rewarded <placement>".
const std::vector<std::string>& RequestedAdverts();
}  // namespace Hooks

}  // namespace skirmish
