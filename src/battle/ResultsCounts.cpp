/*
 * Reads the battle manager once each time it is enabled, so numbers that change while the panel is
 * open appear only at the next enable.
 */
#include "battle/ResultsCounts.h"

#include <string>

#include "battle/NPCManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/ui/Text.h"

namespace skirmish {

SKIRMISH_FIELDS(ResultsCounts, TotalTeamA, KilledTeamA, DeadTeamA, TotalTeamB, KilledTeamB, DeadTeamB)
SKIRMISH_REGISTER_COMPONENT(ResultsCounts);

namespace {
void Write(const Ref<Text>& label, int32_t value) {
    if (label) label->text = std::to_string(value);
}
}  // namespace

void ResultsCounts::OnEnable() {
    const NPCManager* manager = NPCManager::Instance();
    if (!manager) return;
    // One team's losses are the other's kills: totals 10 and 8 with 7 and 3 left give A 3 dead and
    // 5 killed.
    const int32_t lostA = manager->TeamATotal - manager->TeamACount;
    const int32_t lostB = manager->TeamBTotal - manager->TeamBCount;
    Write(TotalTeamA, manager->TeamATotal);
    Write(KilledTeamA, lostB);
    Write(DeadTeamA, lostA);
    Write(TotalTeamB, manager->TeamBTotal);
    Write(KilledTeamB, lostA);
    Write(DeadTeamB, lostB);
}

}  // namespace skirmish
