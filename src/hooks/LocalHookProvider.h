#pragma once
// The provider used when no service is plugged in: no adverts (requests are
// written to the debug log with their placement and return at once), no
// rewarded videos (never available, never paid), analytics appended to
// "events.jsonl" in the persistent data folder (one JSON object a line: time,
// name, value) once the services were started with the player's consent, and
// store pages taken from the scene's settings.

#include <array>
#include <filesystem>

#include "hooks/HookProvider.h"

namespace skirmish {

class LocalHookProvider : public HookProvider {
public:
    static constexpr const char* EventFileName = "events.jsonl";

    void StartServices(bool consentGiven) override;
    void LogEvent(const AnalyticsEvent& event) override;
    void ShowInterstitial(int32_t sequenceId, const std::string& placement) override;
    void ShowBanner(bool visible, const std::string& placement) override;
    bool RewardedVideoAvailable() const override { return false; }
    bool ShowRewardedVideo(const std::string& placement) override;
    std::string StorePageAddress(StorePage page) const override;
    void SetStorePageAddress(StorePage page, const std::string& address) override;

    static std::filesystem::path EventFilePath();

private:
    bool started_ = false;
    bool consentGiven_ = false;
    bool warnedAboutFile_ = false;
    std::array<std::string, 3> storePages_;
};

}  // namespace skirmish
