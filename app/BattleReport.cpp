/*
 * Turns one BattleResult into a report, as JSON members for scripts or as a text table for a
 * terminal. Both public functions read the same tallies and statistics and change only their own
 * output, so neither depends on the other having run. Team A's army name is taken from the result,
 * while team B's is handed in by the caller. The JSON rounds damage to one decimal before storing
 * it; the table leaves that to its format strings.
 */
#include "app/BattleReport.h"

#include <fmt/format.h>

#include <cmath>

namespace skirmish::app {

namespace {

// Health points to one decimal: the sums of single-precision hits carry no more.
double RoundedDamage(double damage) { return std::round(damage * 10.0) / 10.0; }

// Head counts come from the tally, kills and damage from the totals, so the caller must pass a
// pair that belongs to the same team.
OrderedJson TeamJson(const TeamTally& tally, const TeamStatistics& totals, const std::string& army) {
    OrderedJson t;
    t["army"] = army;
    t["start"] = tally.start;
    t["alive"] = tally.alive;
    t["kills"] = totals.kills;
    t["damageDealt"] = RoundedDamage(totals.damageDealt);
    t["damageTaken"] = RoundedDamage(totals.damageTaken);
    return t;
}

}  // namespace

void AddStatisticsJson(OrderedJson& out, const BattleResult& result, const std::string& teamBArmy) {
    const BattleStatisticsSummary& statistics = result.statistics;
    out["teams"]["TeamA"] = TeamJson(result.teamA, statistics.teamA, EnumName(result.teamA.army));
    out["teams"]["TeamB"] = TeamJson(result.teamB, statistics.teamB, teamBArmy);
    // Null is written first so the key exists even when nothing was decided. The assignments below
    // turn that null into an object.
    out["decidingUnit"] = nullptr;
    if (statistics.decided) {
        out["decidingUnit"]["team"] = EnumName(statistics.decidingTeam);
        out["decidingUnit"]["character"] = statistics.decidingUnit;
        out["decidingUnit"]["lastDeath"] = statistics.decidingVictim;
    }
    // Created as an array up front, so a battle without rows prints [] and not null.
    out["characters"] = OrderedJson::array();
    for (const CharacterStatistics& row : statistics.characters) {
        OrderedJson c;
        c["team"] = EnumName(row.team);
        c["name"] = row.name;
        // Optional member: readers must expect rows without "cameWith".
        if (!row.carrier.empty()) c["cameWith"] = row.carrier;
        c["kind"] = EnumName(row.kind);
        c["start"] = row.placed;
        c["alive"] = row.alive;
        c["kills"] = row.kills;
        c["damageDealt"] = RoundedDamage(row.damageDealt);
        c["damageTaken"] = RoundedDamage(row.damageTaken);
        out["characters"].push_back(c);
    }
}

std::string StatisticsTable(const BattleResult& result, const std::string& teamBArmy) {
    const BattleStatisticsSummary& statistics = result.statistics;
    std::string out;
    if (statistics.decided)
        out += statistics.decidingUnit.empty()
                   ? fmt::format("Deciding death: the last {} fell by its own hand\n", statistics.decidingVictim)
                   : fmt::format("Deciding unit: {} of {}, who killed the last {}\n", statistics.decidingUnit,
                                 EnumName(statistics.decidingTeam), statistics.decidingVictim);
    // The widths add up to 59 columns and must match those in the row format below. A longer value
    // is not cut; it pushes the rest of its row to the right.
    out += fmt::format("\n{:<7}{:<12}{:>6}{:>7}{:>7}{:>10}{:>10}\n", "Team", "Army", "Start", "Alive", "Kills", "Dealt",
                       "Taken");
    const struct {
        const TeamTally& tally;
        const TeamStatistics& totals;
        std::string army;
    } teams[] = {{result.teamA, statistics.teamA, EnumName(result.teamA.army)}, {result.teamB, statistics.teamB, teamBArmy}};
    for (const auto& team : teams)
        out += fmt::format("{:<7}{:<12}{:>6}{:>7}{:>7}{:>10.1f}{:>10.1f}\n", EnumName(team.totals.team), team.army,
                           team.tally.start, team.tally.alive, team.totals.kills, team.totals.damageDealt,
                           team.totals.damageTaken);
    out += fmt::format("\n{:<7}{:<14}{:<21}{:>6}{:>7}{:>7}{:>10}{:>10}  {}\n", "Team", "Character", "Kind", "Start",
                       "Alive", "Kills", "Dealt", "Taken", "Note");
    // The note brings its own two leading spaces, matching the gap in the header, so a row without
    // a carrier ends right after its last number.
    for (const CharacterStatistics& row : statistics.characters)
        out += fmt::format("{:<7}{:<14}{:<21}{:>6}{:>7}{:>7}{:>10.1f}{:>10.1f}{}\n", EnumName(row.team), row.name,
                           EnumName(row.kind), row.placed, row.alive, row.kills, row.damageDealt, row.damageTaken,
                           row.carrier.empty() ? "" : "  came with its " + row.carrier);
    return out;
}

}  // namespace skirmish::app
