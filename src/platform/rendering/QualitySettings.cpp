#include "platform/rendering/QualitySettings.h"

#include "platform/Log.h"
#include "platform/ProcessContext.h"

namespace skirmish {

SKIRMISH_FIELDS(QualityLevel, name, shadows, shadowResolution, shadowDistance, antiAliasing)

namespace {

struct QualityState {
    int index = 3;  // "High" until the game applies the player's choice
};

}  // namespace

namespace QualitySettings {

const std::vector<QualityLevel>& levels() {
    // The game uses 0, 2 and 4 (its three steps); the others exist for the
    // platform's own scale and tooling. The shadow maps are sized for a
    // software rasteriser at 60 frames a second: the map covers only the
    // part of the field the camera looks at, so 1024 texels over 90 world
    // units still give a unit a shadow a dozen texels wide.
    static const std::vector<QualityLevel> table{
        {"Very Low", false, 0, 0, 0},   {"Low", false, 0, 0, 0},          {"Medium", true, 1024, 50, 0},
        {"High", true, 1024, 70, 2},    {"Very High", true, 1024, 90, 4}, {"Ultra", true, 2048, 150, 8},
    };
    return table;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const QualityLevel& level : levels()) out.push_back(level.name);
    return out;
}

int GetQualityLevel() { return ProcessContext::Get<QualityState>().index; }

void SetQualityLevel(int index) {
    if (index < 0 || index >= static_cast<int>(levels().size())) {
        Log::Warning("Quality level {} does not exist; keeping level {}", index, GetQualityLevel());
        return;
    }
    ProcessContext::Get<QualityState>().index = index;
}

const QualityLevel& current() { return levels()[static_cast<size_t>(GetQualityLevel())]; }

}  // namespace QualitySettings

}  // namespace skirmish
