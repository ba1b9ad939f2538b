#pragma once
// What an advertising, analytics and store service does for the game. The
// game never talks to a service directly: it calls the functions in Hooks.h,
// which hand the requests to the provider in office. The default provider
// (LocalHookProvider) needs no network and no third-party library; a real one
// implements this interface and is installed with Hooks::SetProvider, and no
// game code changes.

#include <cstdint>
#include <string>

#include "platform/Reflection.h"

namespace skirmish {

struct AnalyticsEvent {
    std::string name;
    std::string parameter;
    std::string value;
};

// The pages a store action opens.
enum class StorePage : int32_t { RateUs = 0, MoreGames = 1, Store = 2 };
SKIRMISH_ENUM(StorePage, RateUs, MoreGames, Store)

class HookProvider {
public:
    virtual ~HookProvider() = default;

    // After the consent question: whether the player agreed.
    virtual void StartServices(bool consentGiven) = 0;
    // One analytics event (only called while analytics is switched on).
    virtual void LogEvent(const AnalyticsEvent& event) = 0;
    // Advert requests; each returns at once, shown or not.
    virtual void ShowInterstitial(int32_t sequenceId, const std::string& placement) = 0;
    virtual void ShowBanner(bool visible, const std::string& placement) = 0;
    // A rewarded video: whether one could be shown now, and showing it. True
    // only once the player has watched it to the end (the caller then pays).
    virtual bool RewardedVideoAvailable() const = 0;
    virtual bool ShowRewardedVideo(const std::string& placement) = 0;
    // The address of a store page; empty when there is none.
    virtual std::string StorePageAddress(StorePage page) const = 0;
    virtual void SetStorePageAddress(StorePage page, const std::string& address) = 0;
};

}  // namespace skirmish
