/*
 * Answers the game's service calls with only the debug log and one local file. StartServices sets
 * the two flags that LogEvent tests, so an event logged before it, or after consent was refused,
 * is dropped and not queued. Advert calls change no state, and both store page accessors reach
 * their array through the same bounds check.
 */
#include "hooks/LocalHookProvider.h"

#include <chrono>
#include <fstream>

#include <fmt/chrono.h>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace skirmish {

namespace {

// UTC to the millisecond, e.g. 2026-12-23T23:41:07.215Z.
std::string TimeStamp() {
    using namespace std::chrono;
    // Both parts come from one clock reading, so the milliseconds belong to the printed second:
    // 07.215 less the truncated 07 leaves 215.
    auto now = time_point_cast<milliseconds>(system_clock::now());
    auto seconds = time_point_cast<std::chrono::seconds>(now);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03d}Z", seconds, static_cast<int>((now - seconds).count()));
}

size_t PageIndex(StorePage page) {
    auto index = static_cast<size_t>(page);
    // A value outside the array shares slot 0, for reading and writing alike. The 3 must match the
    // size of storePages_.
    return index < 3 ? index : 0;
}

}  // namespace

std::filesystem::path LocalHookProvider::EventFilePath() { return Storage::PersistentDataPath() / EventFileName; }

void LocalHookProvider::StartServices(bool consentGiven) {
    started_ = true;
    consentGiven_ = consentGiven;
    Log::Debug("hooks: local services started ({})", consentGiven ? "consent given" : "consent refused");
}

void LocalHookProvider::LogEvent(const AnalyticsEvent& event) {
    // Nothing is kept about a player who has not agreed (or not been asked yet).
    if (!started_ || !consentGiven_) return;
    OrderedJson line;
    line["time"] = TimeStamp();
    line["name"] = event.name;
    line["value"] = event.value;
    // Opened anew for each event, in append mode, so earlier lines are kept.
    std::ofstream out(EventFilePath(), std::ios::app | std::ios::binary);
    out << line.dump() << '\n';
    // Flushing first makes a failed write show in the test below; a failed open shows there too.
    out.flush();
    if (!out && !warnedAboutFile_) {
        warnedAboutFile_ = true;
        Log::Warning("Cannot write the analytics file {}", EventFilePath().string());
    }
}

void LocalHookProvider::ShowInterstitial(int32_t sequenceId, const std::string& placement) {
    Log::Debug("advert: no interstitial for sequence {} at \"{}\" (no advertising service)", sequenceId, placement);
}

void LocalHookProvider::ShowBanner(bool visible, const std::string& placement) {
    Log::Debug("advert: no banner to {} at \"{}\" (no advertising service)", visible ? "show" : "hide", placement);
}

bool LocalHookProvider::ShowRewardedVideo(const std::string& placement) {
    Log::Debug("advert: no rewarded video at \"{}\" (no advertising service)", placement);
    return false;
}

std::string LocalHookProvider::StorePageAddress(StorePage page) const { return storePages_[PageIndex(page)]; }

void LocalHookProvider::SetStorePageAddress(StorePage page, const std::string& address) {
    storePages_[PageIndex(page)] = address;
}

}  // namespace skirmish
