#pragma once
// The battle manager of a battle scene: the two team rosters and the target
// search every unit uses, the set-up phase (grids, play button), the start of
// the battle, the per-frame drive of every unit's mover, and the decision
// when a death ends the battle.

#include <cstdint>
#include <limits>
#include <vector>

#include "battle/PopUpInfo.h"
#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/rendering/Material.h"
#include "units/NPCEnums.h"

namespace skirmish {

class NPCBehaviour;
class NPCBehaviourType;
class NPCStateManager;
class NPCMovement;
class NPCSpawner;
class ActiveDeactiveBattleStarted;
class MarkerManager;
class BoxCollider;
class Button;
class Text;

// One row of a team's material table: the material a unit kind wears.
struct NPCMaterials {
    NPCTypes Type = NPCTypes::Melee;
    AssetRef<Material> NPCMaterial;
    SKIRMISH_RECORD(NPCMaterials)
};

class NPCManager : public Behaviour {
public:
    // ---- rosters ----
    std::vector<NPCs> TeamA_NPC;
    std::vector<NPCs> TeamB_NPC;
    std::vector<Ref<NPCStateManager>> TeamA_NPCManager;
    std::vector<Ref<NPCStateManager>> TeamB_NPCManager;
    int32_t TeamACount = 0;
    int32_t TeamBCount = 0;
    int32_t TeamATotal = 0;
    int32_t TeamBTotal = 0;

    // ---- lifecycle and results (scene references) ----
    Ref<GameObject> offsetPoint;  // retreat marker template, cloned by retreating units
    Ref<MarkerManager> Manager;
    std::vector<NPCMaterials> TeamAMaterials;
    std::vector<NPCMaterials> TeamBMaterials;
    Ref<GameObject> GridA;
    Ref<GameObject> GridB;
    Ref<BoxCollider> Ground;
    Ref<GameObject> BattleCompleted;
    Ref<GameObject> BattleLoose;
    Ref<GameObject> camm;
    Ref<GameObject> Pause;
    Ref<Text> CompleteGameTotalTeamA;
    Ref<Text> CompleteGameKilledTeamA;
    Ref<Text> CompleteGameDeadTeamA;
    Ref<Text> CompleteGameTotalTeamB;
    Ref<Text> CompleteGameKilledTeamB;
    Ref<Text> CompleteGameDeadTeamB;
    Ref<Text> FailGameTotalTeamA;
    Ref<Text> FailGameKilledTeamA;
    Ref<Text> FailGameDeadTeamA;
    Ref<Text> FailGameTotalTeamB;
    Ref<Text> FailGameKilledTeamB;
    Ref<Text> FailGameDeadTeamB;
    Ref<Button> Play;
    Ref<ActiveDeactiveBattleStarted> Canvas;

private:
    Ref<NPCSpawner> spawner;
    bool check = true;
    bool sandboxRewardPaid = false;  // every later death repeats the end, but the reward is paid once

public:
    PopUpInfo info;
    Ref<Text> TeamA;
    Ref<Text> TeamB;

    // ---- grid settings ----
    float Rows = 0;
    float Columns = 0;
    float CellOffset = 0;
    Ref<GameObject> Cell;
    AssetRef<Material> TeamAM1;
    AssetRef<Material> TeamAM2;

    // The battle manager of the current scene; null when there is none.
    static NPCManager* Instance();

    // ---- rosters and targeting ----
    static bool IsPlayerNPC(NPCTeams Team) { return Team == NPCTeams::TeamA; }
    void AddToNPCList(NPCTeams Team, NPCBehaviour* AI, Transform* Self);
    void RemoveFromNPCList(NPCTeams Team, NPCBehaviour* AI, Transform* Self);
    // The target for one unit (its `Self` and behaviour); the last argument is ignored.
    Transform* FindNearestNPC(NPCTeams Team, Transform* Attacker_T, NPCBehaviour* Attacker_NPC,
                              bool GetFromCurrentAttackers);
    int32_t GetAttackersCount(NPCBehaviour* TargetAI) const;

    // ---- lifecycle ----
    void Awake() override;
    void Update() override;
    Routine CallForPlayButton();
    void StartBattle();
    void StartBattleForMainMenu();
    // Called by a dying unit right after it has left its roster.
    void EndBattle(NPCBehaviour* trans);
    void ActivateActionCam(Transform* Target);
    Routine FadeActive(Ref<GameObject> obj, float time);
    void MoveOut();
    void MoveIn();

    // ---- grids ----
    void GenerateGrid(Transform* ParentObj, AssetRef<Material> M1, AssetRef<Material> M2);

    NPCSpawner* GetSpawner() const { return spawner.get(); }
    bool IsCheckingPlayButton() const { return check; }

private:
    Transform* SearchForTargetNPC(const std::vector<NPCs>& Attackers, const std::vector<NPCs>& Targets_POI,
                                  Vector3 CurrentPos, NPCBehaviour* Attacker_NPC);

    // A roster's live entries as the target search reads them: newcomers are
    // added as they join, and the list is read again when a unit leaves the
    // roster or an object it points into leaves the scene (a copy starts empty).
    struct SearchCandidate {
        Transform* position = nullptr;
        NPCBehaviour* unit = nullptr;
        NPCBehaviourType* kind = nullptr;
    };
    struct CandidateList {
        std::vector<SearchCandidate> entries;
        // Where each entry's attacker count lives (see AttackerCount): cells that
        // lie side by side, valid as long as the entries' units are.
        std::vector<const int32_t*> attackerCounts;
        // The entries' world positions, exact while Transform::WatchedMoves() stays `positionsAt`:
        // one array per axis, so that a search works out the distances of a block of
        // entries at once, filled up to a whole block with NaN (never nearer than anything).
        std::vector<float> positionsX;
        std::vector<float> positionsY;
        std::vector<float> positionsZ;
        uint64_t positionsAt = 0;
        // Per block of entries, its first count cell where the block's cells lie side by
        // side (read in one go), null where they do not; the last block's missing entries
        // read a cell of their own.
        std::vector<const int32_t*> blockCounts;
        // The entries' units in address order: whether a searcher is among them.
        std::vector<const NPCBehaviour*> unitsByAddress;
        bool positionsRead = false;
        size_t rosterSize = 0;
        uint64_t rosterRemovals = 0;
        uint64_t watchedRemovals = 0;
        bool built = false;
        CandidateList() = default;
        CandidateList(const CandidateList&) {}
        CandidateList& operator=(const CandidateList&) { return *this; }
    };
    CandidateList& CandidatesOf(const std::vector<NPCs>& roster);
    // Entries a search works out at once (one SSE register of floats).
    static constexpr size_t kSearchBlock = 4;

    // The movers of a roster that move, in roster order, which is all the per-frame
    // drive has to step (the others' step does nothing): kept while the roster only
    // grows, no listed object leaves the scene and no mover starts or stops (see
    // MoveSwitch); otherwise the drive walks the whole roster and lists them again.
    struct MovingList {
        struct Entry {
            size_t rosterIndex;
            NPCMovement* mover;
        };
        std::vector<Entry> entries;
        size_t rosterSize = 0;
        uint64_t rosterRemovals = 0;
        uint64_t watchedRemovals = 0;
        uint64_t moveSwitches = 0;
        bool built = false;
        MovingList() = default;
        MovingList(const MovingList&) {}
        MovingList& operator=(const MovingList&) { return *this; }
    };
    void DriveMovers(const std::vector<NPCs>& roster, int32_t count, MovingList& moving);
    MovingList teamAMoving_;
    MovingList teamBMoving_;
    CandidateList teamACandidates_;
    CandidateList teamBCandidates_;
    uint64_t rosterRemovals_ = 0;  // grows with every removal (registrations only append)
    // Per search: a candidate still nearer than the best distance so far, with its
    // attacker count as read in the first pass (only the searcher's own count can
    // change while it searches, so the count is exact unless the searcher is among
    // the candidates, where the pass-by-pass walk reads counts live).
    struct Nearer {
        uint32_t index;
        float distanceSq;
        int32_t attackers;
    };
    // Such candidates in roster order, one array per field so that a pass reads a block
    // of them at once. Each holds a slot for every candidate and a block more (a block is
    // written whole, kept or not); the distances past `count` up to a whole block are NaN,
    // which is never nearer than anything.
    struct NearerList {
        std::vector<uint32_t> index;
        std::vector<float> distanceSq;
        std::vector<int32_t> attackers;
        size_t count = 0;
        void Reserve(size_t slots);
        Nearer operator[](size_t k) const { return {index[k], distanceSq[k], attackers[k]}; }
        void Put(size_t k, const Nearer& entry) {
            index[k] = entry.index;
            distanceSq[k] = entry.distanceSq;
            attackers[k] = entry.attackers;
        }
        void FillLastBlock();
    };
    NearerList nearerThanBest_;
    NearerList keptForNextPass_;
    // The pass after the one being walked: the lowest attacker count above it among the
    // candidates kept, and the distance of the nearest of them at that count.
    struct NextPass {
        int64_t pass = std::numeric_limits<int64_t>::max();
        float distanceSq = std::numeric_limits<float>::infinity();
        void Note(int64_t attackers, float candidateDistanceSq) {
            if (attackers < pass) {
                pass = attackers;
                distanceSq = candidateDistanceSq;
            } else if (attackers == pass && candidateDistanceSq < distanceSq) {
                distanceSq = candidateDistanceSq;
            }
        }
    };

    SKIRMISH_COMPONENT(NPCManager, Behaviour)
};

}  // namespace skirmish
