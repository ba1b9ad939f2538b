/*
 * Keeps a running record per unit of a battle and folds the records into rows per character and
 * totals per team. Muster fills units_ from both rosters, with indexById_ mapping each unit's ID
 * to its place there. RecordHit and RecordDeath find their units through that map and update them
 * in place, so anything reported before a muster is dropped. Summary changes nothing and works its
 * result out anew from the records at each call.
 */
#include "battle/BattleStatistics.h"

#include <algorithm>
#include <cctype>

#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "battle/NPCManager.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"
#include "units/PlaneParking.h"

namespace skirmish {

namespace {

std::string CharacterName(int32_t characterId) {
    const auto& catalogue = GameMeta::GetMetaList();
    // The ID is used directly as an index into the catalogue. A negative ID, one past the end or
    // an empty slot gives an empty name, which Muster replaces with the object's own name.
    if (characterId < 0 || static_cast<size_t>(characterId) >= catalogue.size() || !catalogue[characterId]) return {};
    return catalogue[characterId]->CharacterName;
}

// A carrier's planes are named after their slot and their carrier ("Plane2 #81"): the kind is the part before.
std::string PlaneKindName(std::string name) {
    // "Plane2 #81" is cut to "Plane2", then loses its trailing digits and becomes "Plane". A name
    // with nothing left, such as "12 #3", falls back to "Plane".
    if (const auto mark = name.find(" #"); mark != std::string::npos) name.erase(mark);
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name.empty() ? std::string("Plane") : name;
}

// Returns a reference into the caller's summary, so what is added through it lands in the result.
TeamStatistics& TeamOf(BattleStatisticsSummary& summary, NPCTeams team) {
    return NPCManager::IsPlayerNPC(team) ? summary.teamA : summary.teamB;
}

}  // namespace

void BattleStatistics::Muster(const NPCManager& manager) {
    units_.clear();
    indexById_.clear();
    decidingVictim_ = 0;
    std::vector<const NPCBehaviour*> ships;
    for (const std::vector<NPCs>* roster : {&manager.TeamA_NPC, &manager.TeamB_NPC})
        for (const NPCs& entry : *roster) {
            const NPCBehaviour* unit = entry.AI.get();
            // An ID already listed keeps its first record, so a unit met twice is counted once.
            if (!unit || indexById_.count(unit->ID)) continue;
            UnitRecord record;
            record.id = unit->ID;
            record.team = unit->Team;
            record.characterId = unit->CharacterId;
            record.name = CharacterName(unit->CharacterId);
            if (record.name.empty()) record.name = unit->gameObject().name;
            if (const NPCBehaviourType* type = unit->GetBehaviouType()) record.kind = type->Type;
            if (record.kind == NPCTypes::Ships) ships.push_back(unit);
            // Taken before the push, so the size is the very index the new record is about to get.
            indexById_[record.id] = units_.size();
            units_.push_back(std::move(record));
        }
    // A carrier's planes report their carrier's character; their parkings say which they are.
    for (const NPCBehaviour* ship : ships) {
        // This waits for a second pass because a plane may stand before or after its ship in the
        // rosters. By now units_ no longer grows, so the pointers from Find stay valid. Each ship
        // in the list was recorded above, so carrier is not null.
        const UnitRecord* carrier = Find(ship->ID);
        for (const PlaneParking* parking : ship->gameObject().GetComponentsInChildren<PlaneParking>(true)) {
            const NPCBehaviour* plane = parking->PlaneToParkBehaviour.get();
            UnitRecord* record = plane ? Find(plane->ID) : nullptr;
            // Skips planes that were not mustered, and a parking that points back at the ship
            // itself, which would otherwise be renamed as its own plane.
            if (!record || record == carrier) continue;
            record->carrier = carrier->name;
            record->name = PlaneKindName(plane->gameObject().name);
        }
    }
}

BattleStatistics::UnitRecord* BattleStatistics::Find(int32_t id) {
    const auto it = indexById_.find(id);
    return it == indexById_.end() ? nullptr : &units_[it->second];
}

const BattleStatistics::UnitRecord* BattleStatistics::Find(int32_t id) const {
    const auto it = indexById_.find(id);
    return it == indexById_.end() ? nullptr : &units_[it->second];
}

void BattleStatistics::RecordHit(int32_t sourceID, const NPCBehaviour& victim, float healthLost, bool killing) {
    UnitRecord* hurt = Find(victim.ID);
    if (!hurt) return;  // not a unit of this battle (a showcase fight, or no muster yet)
    hurt->damageTaken += healthLost;
    // The victim's loss is booked even when the source is unknown, so the damage taken in a battle
    // can add up to more than the damage dealt.
    UnitRecord* source = sourceID != 0 ? Find(sourceID) : nullptr;
    if (source) source->damageDealt += healthLost;
    if (killing) {
        hurt->killedBy = source ? source->id : 0;
        if (source) ++source->kills;
    }
}

void BattleStatistics::RecordDeath(const NPCBehaviour& unit, const NPCManager& manager) {
    UnitRecord* record = Find(unit.ID);
    if (!record) return;
    record->alive = false;
    // Set once per muster: if the other team is emptied later too, the first deciding death
    // stands.
    if (decidingVictim_ == 0 && (manager.TeamACount == 0 || manager.TeamBCount == 0)) decidingVictim_ = record->id;
}

BattleStatisticsSummary BattleStatistics::Summary() const {
    BattleStatisticsSummary summary;
    summary.teamA.team = NPCTeams::TeamA;
    summary.teamB.team = NPCTeams::TeamB;
    for (const NPCTeams team : {NPCTeams::TeamA, NPCTeams::TeamB})
        for (const UnitRecord& unit : units_) {
            if (unit.team != team) continue;
            // Planes carry their carrier's characterId, so name and carrier are part of the key;
            // without them planes would merge into the ship's row. Carriers are compared by name:
            // two ships of one character with three "Plane" units each give a ship row with 2
            // placed and a plane row with 6.
            auto row = std::find_if(summary.characters.begin(), summary.characters.end(), [&](const auto& c) {
                return c.team == team && c.characterId == unit.characterId && c.carrier == unit.carrier &&
                       c.name == unit.name;
            });
            if (row == summary.characters.end()) {
                CharacterStatistics fresh;
                fresh.team = team;
                fresh.characterId = unit.characterId;
                fresh.name = unit.name;
                fresh.carrier = unit.carrier;
                fresh.kind = unit.kind;
                summary.characters.push_back(fresh);
                // The push may have moved the rows in memory, so the iterator is taken afresh.
                row = summary.characters.end() - 1;
            }
            TeamStatistics& totals = TeamOf(summary, team);
            for (auto* counts : {&row->placed, &totals.placed}) ++*counts;
            if (unit.alive)
                for (auto* counts : {&row->alive, &totals.alive}) ++*counts;
            row->kills += unit.kills;
            totals.kills += unit.kills;
            row->damageDealt += unit.damageDealt;
            totals.damageDealt += unit.damageDealt;
            row->damageTaken += unit.damageTaken;
            totals.damageTaken += unit.damageTaken;
        }
    if (const UnitRecord* victim = Find(decidingVictim_)) {
        summary.decided = true;
        summary.decidingVictim = victim->name;
        // With no killer on record, the death is put down to the victim's own team.
        if (const UnitRecord* killer = Find(victim->killedBy)) {
            summary.decidingTeam = killer->team;
            summary.decidingUnit = killer->name;
        } else {
            summary.decidingTeam = victim->team;
        }
    }
    return summary;
}

}  // namespace skirmish
