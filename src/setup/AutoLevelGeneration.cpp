/*
 * Builds the enemy army for the current level when the scene starts. GenerateArmy checks the grid,
 * collects the cells inside the configured rectangle, looks up the level's settings, and then
 * draws a free cell and an allowed character for each unit. Every accepted draw is recorded in
 * number and MetaNumber, and the coin prices of the units add up in the game manager's
 * placedAmount.
 */
#include "setup/AutoLevelGeneration.h"

#include <algorithm>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"

namespace skirmish {

SKIRMISH_FIELDS(Levels, numberOfNPC, minimumRangeOfUpgrade, maximumRangeOfUpgrade, RangeOfNPCToSpawnInLevelFromMeta)
SKIRMISH_FIELDS(AutoLevelGeneration, Team, Grid, OponentTeamNPCGameObject, Level, Obj, number, MetaNumber, MinX, MinY,
                LimitData)
SKIRMISH_REGISTER_COMPONENT(AutoLevelGeneration);

namespace {

// The last statistics row of a character: epics have only one.
int32_t LastUpgradeOf(int32_t characterId) {
    // Rows count from 0, so three rows give 2 and a single row gives 0. An unknown id or an empty
    // entry also gives 0.
    const auto& catalogue = GameMeta::GetMetaList();
    if (characterId < 0 || characterId >= static_cast<int32_t>(catalogue.size()) || !catalogue[characterId]) return 0;
    return std::max(0, static_cast<int32_t>(catalogue[characterId]->CharacterAttributes.size()) - 1);
}

}  // namespace

void AutoLevelGeneration::Start() { GenerateArmy(); }

void AutoLevelGeneration::GenerateArmy() {
    GameManager& game = GameManager::Instance();
    // Reset before the sandbox exit, so a sandbox game starts from 0 as well.
    game.placedAmount = 0;
    if (game.Sandbox) return;

    const int32_t n = Grid ? static_cast<int32_t>(Grid->transform().childCount()) : 0;
    if (n < kRows * kColumns) {
        Log::Error("The enemy spawn grid needs {} cells ({} rows of {}) but has {} in the inspector !",
                   kRows * kColumns, kRows, kColumns, n);
        return;
    }

    LimitData.clear();
    for (int32_t i = 0; i < kRows; ++i)
        for (int32_t j = 0; j < kColumns; ++j) {
            // Cells are numbered row by row: row 2, column 3 is cell 2 * kColumns + 3. The same
            // number later picks the child of Grid.
            const int32_t k = kColumns * i + j;
            const float row = static_cast<float>(i), column = static_cast<float>(j);
            // MinX bounds the rows and MinY the columns, with x as the lower and y as the upper
            // limit, both included.
            if (MinX.x <= row && row <= MinX.y && MinY.x <= column && column <= MinY.y) LimitData.push_back(k);
        }

    // Levels count from 1 and the list from 0. The subtraction is done in 64 bits so that even the
    // smallest int32 level cannot overflow before the range check.
    const int64_t levelIndex = static_cast<int64_t>(game.CurrentLevel) - 1;
    if (levelIndex < 0 || levelIndex >= static_cast<int64_t>(Level.size())) {
        Log::Error("No enemy army has been defined for Level->{} in the inspector !", game.CurrentLevel);
        return;
    }
    const Levels& L = Level[static_cast<size_t>(levelIndex)];
    // The same as CurrentLevel >= kFirstLevelWithoutRectangle: from that level on, the whole grid
    // is open.
    const bool anywhere = game.CurrentLevel - 1 > kFirstLevelWithoutRectangle - 2;
    const auto& catalogue = GameMeta::GetMetaList();
    const int32_t catalogueSize = static_cast<int32_t>(catalogue.size());

    // The draw below retries until it succeeds, so settings without a solution
    // would never end it: they are refused (or cut to what fits) up front.
    const int32_t eligibleCells = anywhere ? n : static_cast<int32_t>(LimitData.size());
    int32_t unitsToCreate = L.numberOfNPC;
    // A negative range would reject every character, since the draw starts at 0. A level that asks
    // for no units passes and simply creates none.
    if (unitsToCreate > 0 && (eligibleCells == 0 || L.RangeOfNPCToSpawnInLevelFromMeta < 0 || catalogueSize == 0)) {
        Log::Error("Level->{} leaves no cell or no character for the enemy army in the inspector !", game.CurrentLevel);
        return;
    }
    if (unitsToCreate > eligibleCells) {
        Log::Error("Level->{} asks for {} enemy units but only {} cells may hold them in the inspector !",
                   game.CurrentLevel, unitsToCreate, eligibleCells);
        // A cell holds one unit, so 12 units for 10 cells become 10.
        unitsToCreate = eligibleCells;
    }

    for (int32_t created = 0; created < unitsToCreate; ++created) {
        int32_t k = 0;
        int32_t c = 0;
        for (;;) {
            k = anywhere ? Random::Range(0, n) : LimitData[Random::Range(0, static_cast<int>(LimitData.size()))];
            // A taken cell is drawn again, which keeps two units from standing in one place.
            if (std::find(number.begin(), number.end(), k) != number.end()) continue;
            c = Random::Range(0, catalogueSize);
            // The limit is itself allowed: a value of 2 admits characters 0, 1 and 2. A refusal
            // draws a new cell too, and nothing has been recorded yet.
            if (c > L.RangeOfNPCToSpawnInLevelFromMeta) continue;
            break;
        }
        number.push_back(k);
        MetaNumber.push_back(c);

        // The draw may name a level the character does not have (an epic has
        // one row): it then gets its last level instead of no statistics.
        const int32_t u = std::min(Random::Range(L.minimumRangeOfUpgrade, L.maximumRangeOfUpgrade), LastUpgradeOf(c));
        // A negative draw becomes level 0. For example, a draw of 3 for a character with one row
        // has already been cut to 0.
        std::shared_ptr<CharacterMeta> meta = GameMeta::GetCharacterMeta(c, std::max(u, 0));
        GameObject* prefab = meta ? meta->Prefab.get() : nullptr;
        if (!meta || !meta->CharacterAttributes || !prefab) {
            Log::Error("The character {} has no unit template or statistics for the enemy army !", c);
            // The cell stays taken and the attempt counts, so the army ends up one unit smaller.
            continue;
        }
        // Added only for units that are created: prices of 30 and 50 give 80.
        game.placedAmount += meta->CharacterAttributes->CoinsPrice;

        Transform* cell = Grid->transform().GetChild(k);
        GameObject& unit = world()->Instantiate(*prefab, cell->position(), Quaternion::identity(),
                                                OponentTeamNPCGameObject.get());
        Obj = &unit;
        // The unit gets its identity here, after creation; a template without this component still
        // appears, but without id, level or team set.
        if (auto* behaviour = unit.GetComponent<NPCBehaviour>()) {
            behaviour->CharacterId = c;
            behaviour->UpgradeId = std::max(u, 0);
            behaviour->Team = Team;
        }
    }
}

}  // namespace skirmish
