#pragma once
// The battle statistics as `battle` and `campaign` print them: the same JSON
// members and the same table, so a script that reads one reads the other.

#include <string>

#include "battle/BattleSetup.h"
#include "platform/Reflection.h"

namespace skirmish::app {

// Adds "teams", "decidingUnit" and "characters" to `out`. `teamBArmy` is the
// name shown for team B's army ("generated" for a campaign's enemy).
void AddStatisticsJson(OrderedJson& out, const BattleResult& result, const std::string& teamBArmy);

// The deciding unit's line, the team totals and one row per character.
std::string StatisticsTable(const BattleResult& result, const std::string& teamBArmy);

}  // namespace skirmish::app
