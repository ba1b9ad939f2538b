#pragma once
// Who did what in a battle: per unit the damage it dealt and took and the
// enemies it killed, credited to the unit whose blow, projectile, explosion
// or beam did the damage (a projectile remembers its shooter, so a shot that
// lands after its shooter died still counts for it). The battle manager
// musters every registered unit when the battle starts; the damage rule and
// the death sequences report to it. Lives in the world, so a scene reload
// keeps it; every muster starts it afresh.
//
//   BattleStatistics& statistics = world.Module<BattleStatistics>();
//   BattleStatisticsSummary summary = statistics.Summary();   // per character, per team, the deciding unit

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/World.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCBehaviour;
class NPCManager;

// One row per team and character; a carrier's planes have their own row,
// with `carrier` naming the character they came with.
struct CharacterStatistics {
    NPCTeams team = NPCTeams::TeamA;
    int32_t characterId = 0;
    std::string name;
    std::string carrier;  // empty unless the units came with a carrier
    NPCTypes kind = NPCTypes::Melee;
    int32_t placed = 0;
    int32_t alive = 0;
    int32_t kills = 0;
    double damageDealt = 0;
    double damageTaken = 0;
};

struct TeamStatistics {
    NPCTeams team = NPCTeams::TeamA;
    int32_t placed = 0;
    int32_t alive = 0;
    int32_t kills = 0;
    double damageDealt = 0;
    double damageTaken = 0;
};

struct BattleStatisticsSummary {
    std::vector<CharacterStatistics> characters;  // per team, in roster order of first appearance
    TeamStatistics teamA;
    TeamStatistics teamB;
    // The killer of the death that left a team without units; `decided` is
    // false while no team is wiped out. A deciding death without a killer (a
    // kamikaze unit's own shot) leaves the unit name empty.
    bool decided = false;
    NPCTeams decidingTeam = NPCTeams::TeamA;
    std::string decidingUnit;
    std::string decidingVictim;
};

class BattleStatistics : public WorldModule {
public:
    explicit BattleStatistics(World&) {}

    // Every unit in both rosters, as the battle starts.
    void Muster(const NPCManager& manager);
    // A hit that took `healthLost` from `victim` (what it actually lost, so
    // blows on a dying unit count nothing); `killing` when it brought the
    // victim's health to zero. `sourceID` is the ID of the unit whose weapon
    // did it, 0 for none known.
    void RecordHit(int32_t sourceID, const NPCBehaviour& victim, float healthLost, bool killing);
    // The unit has left its roster (its death sequence); `manager`'s counts
    // already leave it out, so the first death that empties a team decides.
    void RecordDeath(const NPCBehaviour& unit, const NPCManager& manager);

    BattleStatisticsSummary Summary() const;
    bool Mustered() const { return !units_.empty(); }

private:
    struct UnitRecord {
        int32_t id = 0;
        NPCTeams team = NPCTeams::TeamA;
        int32_t characterId = 0;
        std::string name;
        std::string carrier;
        NPCTypes kind = NPCTypes::Melee;
        bool alive = true;
        int32_t kills = 0;
        double damageDealt = 0;
        double damageTaken = 0;
        int32_t killedBy = 0;
    };
    UnitRecord* Find(int32_t id);
    const UnitRecord* Find(int32_t id) const;

    std::vector<UnitRecord> units_;
    std::map<int32_t, size_t> indexById_;
    int32_t decidingVictim_ = 0;
};

}  // namespace skirmish
