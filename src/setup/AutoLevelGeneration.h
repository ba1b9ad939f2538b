#pragma once
// The enemy army of a campaign level: once, when the battle scene starts, it
// draws random free cells of the 24 x 18 spawn grid and random characters and
// upgrade levels within the level's settings, creates team B's units on those
// cells and adds up their price into the game state's `placedAmount` (shown on
// team B's price label). In the sandbox it creates nothing.

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "units/NPCEnums.h"

namespace skirmish {

// The enemy settings of one campaign level, in level order.
struct Levels {
    int32_t numberOfNPC = 0;
    int32_t minimumRangeOfUpgrade = 0;  // inclusive
    int32_t maximumRangeOfUpgrade = 0;  // exclusive (the lower bound when both are equal)
    int32_t RangeOfNPCToSpawnInLevelFromMeta = 0;  // highest character id drawn, inclusive
    SKIRMISH_RECORD(Levels)
};

class AutoLevelGeneration : public Behaviour {
public:
    static constexpr int32_t kRows = 24;
    static constexpr int32_t kColumns = 18;
    // From this level on, enemies may stand anywhere on the grid.
    static constexpr int32_t kFirstLevelWithoutRectangle = 6;

    NPCTeams Team = NPCTeams::TeamB;
    Ref<GameObject> Grid;                       // 24 rows of 18 cells, in child order
    Ref<Transform> OponentTeamNPCGameObject;    // parent of the created units
    std::vector<Levels> Level;                  // entry CurrentLevel - 1 is used

private:
    Ref<GameObject> Obj;
    std::vector<int32_t> number;      // cells used, in creation order
    std::vector<int32_t> MetaNumber;  // characters drawn, in creation order

public:
    Vector2 MinX;  // rows MinX.x .. MinX.y (inclusive) for early levels
    Vector2 MinY;  // columns MinY.x .. MinY.y (inclusive) for early levels

private:
    std::vector<int32_t> LimitData;  // the cells inside that rectangle, row-major

public:
    // Runs at Start rather than Awake: the battle manager builds the grids in
    // its Awake, and Start comes only after every Awake of the scene.
    void Start() override;

    // The steps of the generation, in order, for the level being played.
    void GenerateArmy();

    const std::vector<int32_t>& usedCells() const { return number; }
    const std::vector<int32_t>& drawnCharacters() const { return MetaNumber; }
    const std::vector<int32_t>& allowedCells() const { return LimitData; }
    GameObject* lastCreated() const { return Obj.get(); }

    SKIRMISH_COMPONENT(AutoLevelGeneration, Behaviour)
};

}  // namespace skirmish
