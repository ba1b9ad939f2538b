/*
 * Turns the units placed in a battle into a JSON text and reads such a text back into a
 * BattlePlan. Writing walks the battle manager's rosters and finds the grid cell each unit
 * occupies. Reading checks one team after the other against the character catalogue and stops at
 * the first problem. It has no grid to look at, so a plan that was read must still pass the cell
 * check in the loaded scene before its cell numbers serve as indices. Writing and checking number
 * cells through the same grid walk, which keeps a saved number on the same cell.
 */
#include "battle/SetupFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "battle/CellInfo.h"
#include "battle/NPCManager.h"
#include "platform/Reflection.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "units/NPCBehaviour.h"
#include "units/PlaneParking.h"

namespace skirmish {

namespace {

// A set-up of two full grids is a few kilobytes; anything far larger is not one.
constexpr uintmax_t kMaxSetupFileBytes = 1 << 20;

const char* TeamKey(NPCTeams team) { return team == NPCTeams::TeamA ? "TeamA" : "TeamB"; }

GameObject* GridOf(const NPCManager& manager, NPCTeams team) {
    return (team == NPCTeams::TeamA ? manager.GridA : manager.GridB).get();
}

// Compares object addresses, so it finds this very unit and not one like it. A null grid gives an
// empty cell list and therefore -1, the same as a unit on no cell.
int32_t CellIndexOf(GameObject* grid, const GameObject& unit) {
    const std::vector<CellInfo*> cells = CellsOfGrid(grid);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->GetObjectOccupied() == &unit) return static_cast<int32_t>(i);
    return -1;
}

// The IDs of the planes that came with the carriers in the rosters.
std::set<int32_t> CarrierPlanes(const NPCManager& manager) {
    // Roster entries whose unit is gone and parking places without a plane add nothing.
    std::set<int32_t> planes;
    for (const std::vector<NPCs>* roster : {&manager.TeamA_NPC, &manager.TeamB_NPC})
        for (const NPCs& entry : *roster)
            if (const NPCBehaviour* ship = entry.AI.get())
                for (const PlaneParking* parking : ship->gameObject().GetComponentsInChildren<PlaneParking>(true))
                    if (const NPCBehaviour* plane = parking->PlaneToParkBehaviour.get()) planes.insert(plane->ID);
    return planes;
}

// Indented like any JSON file, but one line per unit, so a set-up stays short to read and to send.
std::string SetupText(const OrderedJson& setup) {
    // Only the layout is written by hand. Each value goes through dump(), which quotes and escapes
    // it, so a character name containing a quotation mark still gives valid JSON.
    std::string text = "{\n";
    // A top-level key that is not in this list never reaches the file, even if the caller set it.
    // The contains test is needed for "look", which is left out when the plan has none.
    for (const char* key : {"format", "field", "look", "seed", "fps"})
        if (setup.contains(key)) text += fmt::format("  \"{}\": {},\n", key, setup[key].dump());
    text += "  \"teams\": {\n";
    const OrderedJson& teams = setup["teams"];
    for (auto team = teams.begin(); team != teams.end(); ++team) {
        text += fmt::format("    \"{}\": {{\"army\": {}, \"units\": [\n", team.key(), (*team)["army"].dump());
        const OrderedJson& units = (*team)["units"];
        // JSON allows no comma after the last element: of three units, the first two lines end in
        // a comma and the third does not.
        for (size_t i = 0; i < units.size(); ++i)
            text += fmt::format("      {{\"character\": {}, \"upgrade\": {}, \"cell\": {}}}{}\n", units[i]["character"].dump(),
                                units[i]["upgrade"].dump(), units[i]["cell"].dump(), i + 1 < units.size() ? "," : "");
        text += fmt::format("    ]}}{}\n", std::next(team) != teams.end() ? "," : "");
    }
    text += "  }\n}\n";
    return text;
}

// Reads one team's entry; false with `error` saying what is wrong where.
bool ReadTeam(const OrderedJson& entry, NPCTeams team, BattlePlan& plan, std::string& error) {
    // The plan is filled while the checks run, so after a failure it holds part of a team and must
    // be thrown away, as ReadSetupFile does.
    TeamPlan& teamPlan = team == NPCTeams::TeamA ? plan.teamA : plan.teamB;
    teamPlan.team = team;
    const std::string where = fmt::format("teams.{}", TeamKey(team));
    if (!entry.is_object()) {
        error = where + " is missing or not an object";
        return false;
    }
    // The order matters: get<std::string>() throws on a value of another type, so the type is
    // tested first.
    if (!entry.contains("army") || !entry["army"].is_string() ||
        !EnumFromName(entry["army"].get<std::string>(), teamPlan.army)) {
        error = where + ".army is not one of the armies";
        return false;
    }
    if (!entry.contains("units") || !entry["units"].is_array() || entry["units"].empty()) {
        error = where + ".units must list at least one unit";
        return false;
    }
    const auto& catalogue = GameMeta::GetMetaList();
    // Kept per team because each team has its own grid: cell 45 may appear once under TeamA and
    // once under TeamB.
    std::set<int32_t> usedCells;
    for (size_t i = 0; i < entry["units"].size(); ++i) {
        const OrderedJson& unit = entry["units"][i];
        const std::string at = fmt::format("{}.units[{}]", where, i);
        if (!unit.is_object() || !unit.contains("character") || !unit["character"].is_string() ||
            !unit.contains("cell") || !unit["cell"].is_number_integer()) {
            error = at + " needs a \"character\" name and a whole-number \"cell\"";
            return false;
        }
        const std::string name = unit["character"].get<std::string>();
        // A character's ID is its index in the catalogue. The loop ends at the first match, and
        // empty slots and entries without a prefab are passed over.
        int32_t characterId = -1;
        for (size_t id = 0; id < catalogue.size() && characterId < 0; ++id)
            if (catalogue[id] && catalogue[id]->Army == teamPlan.army && catalogue[id]->CharacterName == name &&
                catalogue[id]->Prefab.get())
                characterId = static_cast<int32_t>(id);
        if (characterId < 0) {
            error = fmt::format("{}: the army {} has no character \"{}\" with a unit template", at,
                                EnumName(teamPlan.army), name);
            return false;
        }
        // A missing level means 0. One that is present but not a whole number, such as "2" in
        // quotes, becomes -1 and is refused by the range test below.
        const int64_t upgrade = unit.contains("upgrade") && unit["upgrade"].is_number_integer()
                                    ? unit["upgrade"].get<int64_t>()
                                    : (unit.contains("upgrade") ? -1 : 0);
        const int64_t levels = static_cast<int64_t>(catalogue[characterId]->CharacterAttributes.size());
        if (upgrade < 0 || upgrade >= levels) {
            error = fmt::format("{}: {} has upgrade levels 0 to {}, not {}", at, name, levels - 1,
                                unit["upgrade"].dump());
            return false;
        }
        // A save keeps one level per character, and placement reads it from there.
        const auto [level, fresh] = plan.upgradeLevels.try_emplace(characterId, static_cast<int32_t>(upgrade));
        // try_emplace keeps the level stored first, so a second unit of a character passes at the
        // same level and fails at another. The map belongs to the plan, so the rule also holds
        // between two teams of the same army.
        if (!fresh && level->second != upgrade) {
            error = fmt::format("{}: {} is at upgrade level {} here and {} before; all units of one character "
                                "share its level",
                                at, name, upgrade, level->second);
            return false;
        }
        const int64_t cell = unit["cell"].get<int64_t>();
        // Tested before narrowing to 32 bits, where 4294967296 would turn into cell 0. The grid's
        // real upper end is left to CheckSetupCells.
        if (cell < 0 || cell > INT32_MAX) {
            error = fmt::format("{}: cell {} is not on the grid", at, cell);
            return false;
        }
        if (!usedCells.insert(static_cast<int32_t>(cell)).second) {
            error = fmt::format("{}: cell {} is already taken by an earlier unit of {}", at, cell, TeamKey(team));
            return false;
        }
        // Both lists grow together, so one index gives a unit's character and its cell, and also
        // its place in the file's "units" for later messages.
        teamPlan.characterIds.push_back(characterId);
        teamPlan.cells.push_back(static_cast<int32_t>(cell));
    }
    return true;
}

}  // namespace

std::vector<CellInfo*> CellsOfGrid(GameObject* grid) {
    std::vector<CellInfo*> cells;
    if (!grid) return cells;
    // Only direct children count, and one without a CellInfo takes no number: for a cell, another
    // object and a cell, the second cell is 1. A different child order would change what existing
    // files mean.
    for (Transform* child : grid->transform().children())
        if (auto* cell = child->gameObject().GetComponent<CellInfo>()) cells.push_back(cell);
    return cells;
}

bool WriteSetupFile(const std::filesystem::path& file, World& world, const BattlePlan& plan, std::string& error) {
    // The manager is looked up with `world` as the current one. Every way out from here on must
    // first put the previous world back, if there was one.
    World* previous = World::Current();
    world.MakeCurrent();
    NPCManager* manager = NPCManager::Instance();
    if (!manager) {
        error = "the battle scene has no battle manager";
        if (previous) previous->MakeCurrent();
        return false;
    }
    OrderedJson setup;
    setup["format"] = kSetupFormatVersion;
    setup["field"] = plan.field;
    if (!plan.look.empty()) setup["look"] = plan.look;
    setup["seed"] = plan.seed;
    setup["fps"] = plan.fps;
    const auto& catalogue = GameMeta::GetMetaList();
    const std::set<int32_t> planes = CarrierPlanes(*manager);
    bool ok = true;
    for (const TeamPlan* team : {&plan.teamA, &plan.teamB}) {
        OrderedJson entry;
        entry["army"] = EnumName(team->army);
        entry["units"] = OrderedJson::array();
        GameObject* grid = GridOf(*manager, team->team);
        for (const NPCs& registered : NPCManager::IsPlayerNPC(team->team) ? manager->TeamA_NPC : manager->TeamB_NPC) {
            const NPCBehaviour* unit = registered.AI.get();
            if (!unit) continue;
            const int32_t cell = CellIndexOf(grid, unit->gameObject());
            if (cell < 0) {
                // A carrier's planes join the roster with their carrier, on no cell of their own.
                if (planes.count(unit->ID)) continue;
                error = fmt::format("the unit \"{}\" of {} stands on no cell of its grid", unit->gameObject().name,
                                    TeamKey(team->team));
                // Only noted here, not returned, because the previous world still has to be made
                // current again.
                ok = false;
                break;
            }
            // The ID is checked for range and for an empty slot before it is used as an index. A
            // unit that fails is listed under its object's name.
            const bool known = unit->CharacterId >= 0 && static_cast<size_t>(unit->CharacterId) < catalogue.size() &&
                               catalogue[unit->CharacterId];
            entry["units"].push_back(
                {{"character", known ? catalogue[unit->CharacterId]->CharacterName : unit->gameObject().name},
                 {"upgrade", unit->UpgradeId},
                 {"cell", cell}});
        }
        setup["teams"][TeamKey(team->team)] = entry;
    }
    if (previous) previous->MakeCurrent();
    if (!ok) return false;
    // Nothing is written until all units have been collected, so a unit without a cell leaves an
    // existing file as it was.
    if (!Storage::WriteTextFileAtomically(file, SetupText(setup))) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

std::optional<BattlePlan> ReadSetupFile(const std::filesystem::path& file, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = fmt::format("{}: {}", file.string(), why);
        return std::nullopt;
    };
    std::error_code sizeError;
    // The error_code form reports a missing file without throwing, and the size is known before
    // the content is loaded into memory.
    const uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (sizeError) return fail("cannot be read");
    if (size > kMaxSetupFileBytes) return fail(fmt::format("is {} bytes, too large for a set-up file", size));
    const std::optional<std::string> text = Storage::ReadTextFile(file);
    if (!text) return fail("cannot be read");
    // With exceptions switched off, malformed text yields a discarded value, which the next line
    // tests.
    const OrderedJson setup = OrderedJson::parse(*text, nullptr, false);
    if (setup.is_discarded()) return fail("is not JSON");
    if (!setup.is_object() || !setup.contains("format") || !setup["format"].is_number_integer())
        return fail("is not a set-up file (no \"format\" version)");
    const int64_t format = setup["format"].get<int64_t>();
    // Checked before the other keys, so a file of format 2 is reported as too new and not as
    // having some faulty entry.
    if (format > kSetupFormatVersion)
        return fail(fmt::format("was written in set-up format {}, newer than this program reads ({})", format,
                                kSetupFormatVersion));
    if (format < 1) return fail(fmt::format("has an unknown set-up format {}", format));
    std::string field = "standard";
    if (setup.contains("field")) {
        if (!setup["field"].is_string()) return fail("\"field\" must be the name of a battlefield");
        field = setup["field"].get<std::string>();
        // The first set-up files named the battle scene itself.
        if (field == BattlefieldScene("standard")) field = "standard";
        if (BattlefieldScene(field).empty())
            return fail(fmt::format("names the field \"{}\", which is not a battlefield (standard or large)", field));
    }
    if (setup.contains("look") && !setup["look"].is_string()) return fail("\"look\" must be the name of a look");
    // The parser marks only whole numbers from 0 up as unsigned, so -7 and 7.0 are both refused.
    if (!setup.contains("seed") || !setup["seed"].is_number_unsigned()) return fail("\"seed\" must be a whole number");
    if (GameMeta::GetMetaList().empty()) return fail("cannot be checked: the character catalogue did not load");

    BattlePlan plan;
    plan.seed = setup["seed"].get<uint64_t>();
    plan.field = field;
    plan.look = setup.value("look", std::string());
    if (setup.contains("fps")) {
        if (!setup["fps"].is_number() || !(setup["fps"].get<double>() >= 1) || setup["fps"].get<double>() > 1000)
            return fail("\"fps\" must be a number from 1 to 1000");
        plan.fps = setup["fps"].get<float>();
    }
    // A missing "teams" becomes a null value here, which fails the object test. A missing team is
    // passed to ReadTeam in the same way.
    const OrderedJson teams = setup.value("teams", OrderedJson());
    if (!teams.is_object()) return fail("\"teams\" must hold TeamA and TeamB");
    for (const NPCTeams team : {NPCTeams::TeamA, NPCTeams::TeamB}) {
        std::string why;
        if (!ReadTeam(teams.value(TeamKey(team), OrderedJson()), team, plan, why)) return fail(why);
    }
    return plan;
}

// Looks at the current world's manager, so the battle scene must be loaded and current. It must
// also run before the plan's units are placed, as they would occupy the very cells tested here.
bool CheckSetupCells(const BattlePlan& plan, std::string& error) {
    NPCManager* manager = NPCManager::Instance();
    if (!manager) {
        error = "the battle scene has no battle manager";
        return false;
    }
    for (const TeamPlan* team : {&plan.teamA, &plan.teamB}) {
        const std::vector<CellInfo*> cells = CellsOfGrid(GridOf(*manager, team->team));
        for (size_t i = 0; i < team->cells.size(); ++i) {
            const int32_t cell = team->cells[i];
            // The sign is tested before the cast, which would make a negative number huge. With
            // 100 cells, 99 passes and 100 fails.
            if (cell < 0 || static_cast<size_t>(cell) >= cells.size()) {
                error = fmt::format("teams.{}.units[{}]: cell {} is not on the grid of {} (cells 0 to {})",
                                    TeamKey(team->team), i, cell, TeamKey(team->team), cells.size() - 1);
                return false;
            }
            if (cells[cell]->GetBoolOccupied()) {
                error = fmt::format("teams.{}.units[{}]: cell {} is occupied", TeamKey(team->team), i, cell);
                return false;
            }
        }
    }
    return true;
}

}  // namespace skirmish
