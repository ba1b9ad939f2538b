#pragma once
// Set-up files: a battle's set-up as a small JSON file that can be passed on
// and replayed exactly (`battle --save-setup FILE`, `battle --setup FILE`).
//
//   {"format": 1, "field": "standard", "seed": 7, "fps": 60,
//    "teams": {"TeamA": {"army": "Knights", "units": [{"character": "Footman", "upgrade": 0, "cell": 45}, ...]},
//              "TeamB": {"army": "Orcs", "units": [...]}}}
//
// Units are listed in the order they were placed; `cell` counts the cells of
// the team's grid in the order the grid makes them (row by row, from 0).
// A carrier's planes come with their carrier and are not listed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleSetup.h"

namespace skirmish {

class World;
class GameObject;
class CellInfo;

// The newest set-up format this program reads and the one it writes.
inline constexpr int32_t kSetupFormatVersion = 1;

// The cells of a grid, numbered as set-up files number them.
std::vector<CellInfo*> CellsOfGrid(GameObject* grid);

// The set-up as it stands in `world` (every placed unit of both rosters, in
// placing order, with its character, upgrade level and cell), with the
// plan's seed and frame rate. False with `error` when a unit stands on no
// cell of its team's grid.
bool WriteSetupFile(const std::filesystem::path& file, World& world, const BattlePlan& plan, std::string& error);

// The plan a set-up file describes: armies, per unit its character and cell,
// the upgrade level of each character, seed and frame rate. Nothing, with
// `error` naming the file and the problem, for a file that cannot be read,
// is not a set-up, comes from a newer format, names an unknown army,
// character, upgrade level or battlefield, or puts two units on one cell. Whether
// each cell exists is checked when the scene is loaded (CheckSetupCells).
std::optional<BattlePlan> ReadSetupFile(const std::filesystem::path& file, std::string& error);

// Whether every unit of a plan read from a set-up file stands on a free cell
// of its team's grid in the loaded battle scene; false with `error` naming the
// first that does not.
bool CheckSetupCells(const BattlePlan& plan, std::string& error);

}  // namespace skirmish
