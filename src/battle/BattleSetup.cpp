#include "battle/BattleSetup.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <sstream>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "battle/BattlefieldLooks.h"
#include "battle/CellInfo.h"
#include "cameras/PlacementCamera.h"
#include "battle/NPCManager.h"
#include "battle/SetupFile.h"
#include "flow/GameManager.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "progress/GameStartup.h"
#include "progress/SaveData.h"
#include "setup/NPCSpawner.h"
#include "units/NPCBehaviour.h"
#include "units/NPCBehaviourType.h"

namespace skirmish {

namespace {

struct Battlefield {
    const char* name;
    const char* scene;
};
constexpr Battlefield kBattlefields[] = {{"standard", "GamePlay"}, {"large", "GamePlayLarge"}};
// The play button's routine looks every 0.5 s; two seconds leave it four chances.
constexpr float kPlayButtonWaitSeconds = 2.0f;
// Every unit refreshes its target once per SearchDelay (at most 1.5 s in the
// templates) from the moment it is placed. Pressing play right after the last
// placement would start the team placed first with targets chosen while the
// other army was still being placed, and the team placed second with targets
// chosen among the whole enemy army: an edge for the second. So once both
// armies are placed they stand a moment before play, as a player's do. (In a
// campaign the enemy stands from the start and only team A is placed.)
constexpr float kArmiesStandSeconds = 1.6f;
// The results panel is due one second of game time after the decisive death.
constexpr float kResultsWaitSeconds = 5.0f;

std::string ArmyNames() {
    std::string names;
    for (auto& [name, value] : EnumInfoOf<ArmyType>().members) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

// Far above what any battlefield holds, so a mistyped count is refused before
// a list of that many units is built.
constexpr int32_t kMaxUnitsPerTeam = 100000;

// Nine digits is the limit because 999999999 fits an int32_t, while a ten-digit number may not and
// would make std::stoi throw. A sign is refused, so "-5" fails here, but "0" parses and is left to
// the caller's check for at least 1. On failure count keeps its value.
bool ParseCount(const std::string& text, int32_t& count) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    count = std::stoi(text);
    return true;
}

// The base() of the reverse search points just past the last non-space character, so the second
// erase removes trailing space only. Text made of spaces alone is already empty by then.
std::string Trim(std::string text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// "NAME*N" -> NAME and N; a missing "*N" gives `defaultCount`.
bool SplitCount(const std::string& text, int32_t defaultCount, std::string& name, int32_t& count) {
    // The last star splits the text, so an earlier one stays part of the name. Without a star the
    // position is npos and substr takes everything. "Orcs * 12" gives "Orcs" and 12, while "Orcs*"
    // fails because its count is empty.
    const auto star = text.rfind('*');
    name = Trim(text.substr(0, star));
    count = defaultCount;
    if (star == std::string::npos) return true;
    return ParseCount(Trim(text.substr(star + 1)), count);
}

// The army's characters that can be placed (their template loads), in catalogue order.
std::vector<int32_t> PlaceableCharacters(ArmyType army) {
    // The catalogue position itself serves as the character id, so a skipped record must not shift
    // the ones after it.
    std::vector<int32_t> ids;
    const auto& catalogue = GameMeta::GetMetaList();
    for (size_t id = 0; id < catalogue.size(); ++id)
        if (catalogue[id] && catalogue[id]->Army == army && catalogue[id]->Prefab.get()) ids.push_back(static_cast<int32_t>(id));
    return ids;
}

bool PlanTeam(const std::string& order, const char* option, int32_t defaultUnits, TeamPlan& plan, std::string& error) {
    const auto colon = order.find(':');
    std::string armyName;
    int32_t mixCount = defaultUnits;
    if (colon == std::string::npos) {
        if (!SplitCount(order, defaultUnits, armyName, mixCount)) {
            error = fmt::format("{}: \"{}\" is not ARMY, ARMY*N or ARMY:NAME*N (N a whole number)", option, order);
            return false;
        }
    } else {
        armyName = Trim(order.substr(0, colon));
    }
    if (!EnumFromName(armyName, plan.army)) {
        error = fmt::format("{}: unknown army \"{}\" (armies: {})", option, armyName, ArmyNames());
        return false;
    }
    const std::vector<int32_t> placeable = PlaceableCharacters(plan.army);
    const auto& catalogue = GameMeta::GetMetaList();

    if (colon == std::string::npos) {
        if (mixCount < 1 || mixCount > kMaxUnitsPerTeam) {
            error = fmt::format("{}: the number of units must be 1 to {}, not {}", option, kMaxUnitsPerTeam, mixCount);
            return false;
        }
        if (placeable.empty()) {
            error = fmt::format("{}: the army {} has no character with a unit template", option, armyName);
            return false;
        }
        // A mix: the army's characters in turn, so every kind stands in the front line.
        for (int32_t i = 0; i < mixCount; ++i) plan.characterIds.push_back(placeable[i % placeable.size()]);
        return true;
    }

    std::stringstream entries(order.substr(colon + 1));
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::string name;
        int32_t count = 0;
        if (!SplitCount(entry, defaultUnits, name, count)) {
            error = fmt::format("{}: \"{}\" is not NAME*N (N a whole number)", option, Trim(entry));
            return false;
        }
        if (count < 1 || count > kMaxUnitsPerTeam - static_cast<int32_t>(plan.characterIds.size())) {
            error = count < 1 ? fmt::format("{}: the number of {} must be at least 1, not {}", option, name, count)
                              : fmt::format("{}: a team has at most {} units, not {} or more", option,
                                            kMaxUnitsPerTeam, plan.characterIds.size() + static_cast<size_t>(count));
            return false;
        }
        int32_t found = -1;
        for (size_t id = 0; id < catalogue.size() && found < 0; ++id)
            if (catalogue[id] && catalogue[id]->Army == plan.army && catalogue[id]->CharacterName == name)
                found = static_cast<int32_t>(id);
        if (found < 0) {
            std::string names;
            for (const auto& data : catalogue)
                if (data && data->Army == plan.army) names += (names.empty() ? "" : ", ") + data->CharacterName;
            error = fmt::format("{}: the army {} has no character \"{}\" (characters: {})", option, armyName, name, names);
            return false;
        }
        if (std::find(placeable.begin(), placeable.end(), found) == placeable.end()) {
            error = fmt::format("{}: the character {} has no unit template", option, name);
            return false;
        }
        plan.characterIds.insert(plan.characterIds.end(), static_cast<size_t>(count), found);
    }
    if (plan.characterIds.empty()) {
        error = fmt::format("{}: \"{}\" names no character", option, order);
        return false;
    }
    return true;
}

// The free cells of a grid, front row (nearest the enemy) first, each row from its centre outwards.
std::vector<CellInfo*> FreeCellsFrontFirst(GameObject* grid) {
    std::vector<CellInfo*> cells;
    if (!grid) return cells;
    // Starting from the infinities lets the first free cell set both bounds. With no free cell the
    // sort has nothing to compare, so the centre is not used.
    float minX = INFINITY, maxX = -INFINITY;
    for (Transform* child : grid->transform().children())
        if (auto* cell = child->gameObject().GetComponent<CellInfo>(); cell && !cell->GetBoolOccupied()) {
            cells.push_back(cell);
            minX = std::min(minX, child->localPosition().x);
            maxX = std::max(maxX, child->localPosition().x);
        }
    // The centre is taken from the free cells alone. A row with free cells at x 0 to 4 has its
    // centre at 2 and is ordered 2, 1, 3, 0, 4, where equal distances go to the smaller x.
    const float centreX = (minX + maxX) / 2;
    std::stable_sort(cells.begin(), cells.end(), [centreX](CellInfo* a, CellInfo* b) {
        const Vector3 pa = a->transform().localPosition(), pb = b->transform().localPosition();
        if (pa.z != pb.z) return pa.z > pb.z;  // a grid's local +z faces the enemy
        const float da = std::fabs(pa.x - centreX), db = std::fabs(pb.x - centreX);
        if (da != db) return da < db;
        return pa.x < pb.x;
    });
    return cells;
}

// A player fills the front rows but not in perfect lines: a few cells of the
// front block stay empty, chosen by the seeded generator, so two equal armies
// do not meet as exact mirror images.
std::vector<CellInfo*> ChooseCells(std::vector<CellInfo*> frontFirst, size_t count) {
    // For 20 units the block is the first 25 cells, and five are then dropped at random without
    // disturbing the order of the rest. Fewer than 4 units get no spare cell because the division
    // is whole. With 22 free cells the block is 22 and two are dropped. Fewer cells than units
    // would give a short list, which SetUpBattle rules out beforehand.
    const size_t block = std::min(frontFirst.size(), count + count / 4);
    std::vector<CellInfo*> chosen(frontFirst.begin(), frontFirst.begin() + static_cast<ptrdiff_t>(block));
    while (chosen.size() > count) chosen.erase(chosen.begin() + Random::Range(0, static_cast<int>(chosen.size())));
    return chosen;
}

std::string NameOf(int32_t characterId) {
    const auto& catalogue = GameMeta::GetMetaList();
    if (characterId < 0 || static_cast<size_t>(characterId) >= catalogue.size() || !catalogue[characterId]) return {};
    return catalogue[characterId]->CharacterName;
}

// The cells a team's units go to: those a set-up file names, or a choice.
std::vector<CellInfo*> CellsForTeam(GameObject* grid, const TeamPlan& team) {
    if (team.cells.empty()) return ChooseCells(FreeCellsFrontFirst(grid), team.characterIds.size());
    const std::vector<CellInfo*> all = CellsOfGrid(grid);
    std::vector<CellInfo*> cells;
    for (int32_t index : team.cells) cells.push_back(all[static_cast<size_t>(index)]);
    return cells;
}

// While a set-up file's units are placed, the save holds the upgrade levels
// the file asks for; afterwards it holds its own again, so a replay never
// changes anyone's progress.
class UpgradeLevelsWhilePlacing {
public:
    explicit UpgradeLevelsWhilePlacing(const std::map<int32_t, int32_t>& levels) {
        SaveData* save = SaveData::Instance();
        if (!save) return;
        for (CharacterIdentification& entry : save->CharacterIDs)
            if (auto it = levels.find(entry.CharacterID); it != levels.end()) {
                kept_.emplace_back(entry.CharacterID, entry.UpgradeID);
                entry.UpgradeID = it->second;
            }
    }
    ~UpgradeLevelsWhilePlacing() {
        SaveData* save = SaveData::Instance();
        if (!save) return;
        for (CharacterIdentification& entry : save->CharacterIDs)
            for (const CharacterIdentification& kept : kept_)
                if (kept.CharacterID == entry.CharacterID) entry.UpgradeID = kept.UpgradeID;
    }
    UpgradeLevelsWhilePlacing(const UpgradeLevelsWhilePlacing&) = delete;
    UpgradeLevelsWhilePlacing& operator=(const UpgradeLevelsWhilePlacing&) = delete;

private:
    std::vector<CharacterIdentification> kept_;
};

// Where the set-up screen keeps what a player presses.
constexpr const char* kArmyChoice = "Canvas/SetupPanel/ArmyChoice";
constexpr const char* kCharacterArea = "Canvas/SetupPanel/CharacterArea";
constexpr const char* kPlayButton = "Canvas/SetupPanel/PlayButton";
// Time given to the placement camera beyond its own fly-in, so taps aim from where it rests.
constexpr float kCameraSettleMarginSeconds = 0.1f;
// Frames a set-up script may take beyond two per placement before it counts as stuck.
constexpr int64_t kSetupSlackFrames = 100000;

std::string TeamLetter(NPCTeams team) { return team == NPCTeams::TeamA ? "A" : "B"; }

Json Tap(const std::string& element) { return Json{{"tapUI", element}}; }
// Three decimals keep a script readable and change no cell a tap lands on.
double Rounded(float value) { return std::round(static_cast<double>(value) * 1000.0) / 1000.0; }
Json TapWorld(Vector3 point) {
    return Json{{"tapWorld", Json::array({Rounded(point.x), Rounded(point.y), Rounded(point.z)})}};
}

// A team's characters in order of first appearance.
std::vector<int32_t> CharacterOrder(const TeamPlan& team) {
    std::vector<int32_t> order;
    for (int32_t characterId : team.characterIds)
        if (std::find(order.begin(), order.end(), characterId) == order.end()) order.push_back(characterId);
    return order;
}

// One character's units of a team: the team's tab, a press and release of the
// character's button, then one tap per unit on its cell (or one held drag).
void AppendCharacterTouches(Json& script, const TeamPlan& team, const std::vector<CellInfo*>& cells,
                            int32_t characterId, bool drag) {
    const std::string letter = TeamLetter(team.team);
    script.push_back(Tap(fmt::format("{}/Tabs/Team{}Tab", kCharacterArea, letter)));
    script.push_back(Tap(fmt::format("{}/Team{}Panel/{}", kCharacterArea, letter, NameOf(characterId))));
    Json dragPoints = Json::array();
    for (size_t i = 0; i < team.characterIds.size(); ++i) {
        if (team.characterIds[i] != characterId) continue;
        Json tap = TapWorld(cells[i]->transform().position());
        if (drag) dragPoints.push_back(tap["tapWorld"]);
        else script.push_back(tap);
    }
    if (drag) script.push_back(Json{{"dragWorld", dragPoints}});
}

// The armies' stand as a wait that ends in the middle of a frame, so rounding
// of the game clock never decides the frame of the tap on PLAY. Without PLAY
// in the same script, two frames pass before PressPlay taps (RunInputScript's
// last lift, then the first frame of PressPlay's own script), and they are
// part of the stand, so both ways tap PLAY in the same frame.
float StandSeconds(float fps, bool playInSameScript) {
    const double frames = std::ceil(static_cast<double>(kArmiesStandSeconds) * fps);
    return static_cast<float>((frames - (playInSameScript ? 0.5 : 2.5)) / fps);
}

// The large field is always filled by drags: thousands of units a team at two
// frames a tap would spend most of the set-up on frames of waiting armies, and
// a drag still places every unit by the pointer's ray in a frame of its own. A
// set-up file replayed on it is placed the same way, so it fights the same battle.
bool PlacesByDrag(const std::string& field, bool asked) { return asked || field == "large"; }

// PLAY is tapped once its routine has made it usable (within half a second).
void AppendPlayTouches(Json& script) {
    script.push_back(Json{{"expect", kPlayButton}, {"component", "Button"}, {"field", "interactable"}, {"equals", true},
                          {"within", kPlayButtonWaitSeconds}});
    script.push_back(Tap(kPlayButton));
}

}  // namespace

// ---- options -------------------------------------------------------------------

std::string BattlefieldScene(const std::string& field) {
    for (const Battlefield& battlefield : kBattlefields)
        if (field == battlefield.name) return battlefield.scene;
    return {};
}

void AddBattleOptions(CLI::App& command, BattleOptions& options, bool withSeed) {
    command.add_option("--a", options.teamA, "Team A: ARMY, ARMY*N or ARMY:NAME*N[,NAME*N...]")->default_val("Knights");
    command.add_option("--b", options.teamB, "Team B: ARMY, ARMY*N or ARMY:NAME*N[,NAME*N...]")->default_val("Orcs");
    command.add_option("--units", options.units, "Units per team where a team names no count")->default_val(20);
    command.add_option("--fps", options.fps, "Fixed frame rate of the run, 1 to 1000")
        ->default_val(60)
        ->check(CLI::Range(1.0, 1000.0));
    command.add_option("--max-time", options.maxTimeSeconds, "Game seconds after which a running battle ends undecided (up to a day)")
        ->default_val(600)
        ->check(CLI::Range(0.01, 86400.0));
    command.add_flag("--drag", options.dragPlacement,
                     "Place each character's units with one finger dragged over their cells (a frame a unit) "
                     "instead of a tap each (always so on the large field)");
    command.add_option("--field", options.field, "Battlefield: standard (24 x 18 cells a team) or large (64 x 44)")
        ->default_val("standard");
    command.add_option("--look", options.look, "Battlefield look, e.g. Meadow or Desert (the scene's when not given)");
    auto* setup = command.add_option("--setup", options.setupFile,
                                     "Replay the set-up saved in FILE (armies, units, upgrade levels, cells, field, seed, frame rate)");
    for (const char* replaced : {"--a", "--b", "--units", "--fps", "--field"}) setup->excludes(command.get_option(replaced));
    if (withSeed)
        command.add_option_function<std::string>(
            "--seed",
            [&options](const std::string& text) {
                if (!Random::ParseSeed(text, options.seed))
                    throw CLI::ValidationError("--seed", "must be a whole number from 0 to 18446744073709551615");
                options.seedGiven = true;
            },
            "Seed of the random generator");
}

// The text holds options only, without a program name, which is what the false passed to parse
// says. CLI11 also signals a help request by throwing, so "--help" returns false as well.
bool ParseBattleOptions(const std::string& commandLine, BattleOptions& options, std::string& error) {
    CLI::App parser{"battle options", "battle"};
    AddBattleOptions(parser, options, true);
    try {
        parser.parse(commandLine, false);
    } catch (const CLI::ParseError& parseError) {
        error = parseError.what();
        return false;
    }
    return true;
}

std::optional<BattlePlan> PlanBattle(const BattleOptions& options, std::string& error) {
    if (!options.setupFile.empty()) {
        std::optional<BattlePlan> plan = ReadSetupFile(options.setupFile, error);
        if (!plan) {
            error = "--setup: " + error;
            return std::nullopt;
        }
        // An explicit seed replays the same set-up with other luck.
        if (options.seedGiven) plan->seed = options.seed;
        plan->setupFile = options.setupFile;
        plan->maxTimeSeconds = options.maxTimeSeconds;
        // Only what is seen changes with the look, so one may be chosen for a replay.
        if (!options.look.empty()) plan->look = options.look;
        plan->dragPlacement = PlacesByDrag(plan->field, false);
        return plan;
    }
    if (options.units < 1 || options.units > kMaxUnitsPerTeam) {
        error = fmt::format("--units: the number of units must be 1 to {}, not {}", kMaxUnitsPerTeam, options.units);
        return std::nullopt;
    }
    if (!(options.fps > 0) || !(options.maxTimeSeconds > 0)) {
        error = "--fps and --max-time must be above 0";
        return std::nullopt;
    }
    if (GameMeta::GetMetaList().empty()) {
        error = "the character catalogue \"GameMeta\" could not be loaded";
        return std::nullopt;
    }
    BattlePlan plan;
    plan.teamA.team = NPCTeams::TeamA;
    plan.teamB.team = NPCTeams::TeamB;
    if (!PlanTeam(options.teamA, "--a", options.units, plan.teamA, error)) return std::nullopt;
    if (!PlanTeam(options.teamB, "--b", options.units, plan.teamB, error)) return std::nullopt;
    if (BattlefieldScene(options.field).empty()) {
        error = fmt::format("--field: \"{}\" is not a battlefield (standard or large)", options.field);
        return std::nullopt;
    }
    plan.seed = options.seed;
    plan.fps = options.fps;
    plan.maxTimeSeconds = options.maxTimeSeconds;
    plan.field = options.field;
    plan.dragPlacement = PlacesByDrag(plan.field, options.dragPlacement);
    plan.look = options.look;
    return plan;
}

// ---- set-up ----------------------------------------------------------------------

Json SetupScript(World& world, const BattlePlan& plan, bool pressPlay) {
    World* previous = World::Current();
    world.MakeCurrent();
    Json script = Json::array();
    const PlacementCamera* camera = PlacementCamera::Instance();
    script.push_back(Json{{"wait", camera ? Rounded(camera->SecondsUntilSettled() + kCameraSettleMarginSeconds) : 0.0}});
    // A team without units is not the player's to choose (a campaign's team B has no row).
    for (const TeamPlan* team : {&plan.teamA, &plan.teamB})
        if (!team->characterIds.empty())
            script.push_back(Tap(fmt::format("{}/Team{}Row/{}", kArmyChoice, TeamLetter(team->team), EnumName(team->army))));
    script.push_back(Tap(fmt::format("{}/Done", kArmyChoice)));
    NPCManager* manager = NPCManager::Instance();
    struct Placing {
        const TeamPlan* team;
        std::vector<CellInfo*> cells;
        std::vector<int32_t> order;
    };
    std::vector<Placing> placing;
    for (const TeamPlan* team : {&plan.teamA, &plan.teamB}) {
        if (team->characterIds.empty() || !manager) continue;
        GameObject* grid = (team->team == NPCTeams::TeamA ? manager->GridA : manager->GridB).get();
        std::vector<CellInfo*> cells = CellsForTeam(grid, *team);
        if (cells.size() < team->characterIds.size()) continue;
        placing.push_back({team, std::move(cells), CharacterOrder(*team)});
    }
    // The armies go down character by character, the team that places first
    // taking turns. The order units are created in still gives an edge (units
    // created earlier are handled earlier in every frame): with one whole army
    // placed before the other, the army placed second won about six in ten of
    // the mirror matches at 40 a side.
    size_t rounds = 0;
    for (const Placing& team : placing) rounds = std::max(rounds, team.order.size());
    for (size_t round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < placing.size(); ++turn) {
            const Placing& team = placing[(round + turn) % placing.size()];
            if (round < team.order.size())
                AppendCharacterTouches(script, *team.team, team.cells, team.order[round], plan.dragPlacement);
        }
    if (!plan.teamA.characterIds.empty() && !plan.teamB.characterIds.empty())
        script.push_back(Json{{"wait", StandSeconds(plan.fps, pressPlay)}});
    if (pressPlay) AppendPlayTouches(script);
    if (previous) previous->MakeCurrent();
    return script;
}

bool RunInputScript(World& world, const Json& script, float fps, std::string& error) {
    ScriptedInput& input = ScriptedInput::Of(world);
    std::vector<ScriptStep> steps;
    try {
        steps = ParseInputScript(script, "set-up script");
    } catch (const DataError& bad) {
        error = bad.what();
        return false;
    }
    double waitSeconds = 0;
    for (const ScriptStep& step : steps) waitSeconds += step.seconds;
    const int64_t frameLimit =
        static_cast<int64_t>(waitSeconds * fps) + 3 * static_cast<int64_t>(steps.size()) + kSetupSlackFrames;
    input.Load(std::move(steps));
    const float frameSeconds = 1.0f / fps;
    for (int64_t frame = 0; !input.done() && frame < frameLimit; ++frame) world.Step(frameSeconds);
    if (input.failed()) {
        error = input.failure();
        return false;
    }
    if (!input.done()) {
        error = fmt::format("the set-up script did not finish: at step {} of {}", input.stepIndex(), input.stepCount());
        return false;
    }
    // The frame in which the last finger lifts: a last tap on a button clicks
    // then, and a unit placed by the last touch sets itself up. A script run
    // in pieces and the same steps run in one go reach the same frames, since
    // a following press waits for that lift anyway.
    world.Step(frameSeconds);
    return true;
}

std::unique_ptr<World> SetUpBattle(const BattlePlan& plan, std::string& error, bool* badInput) {
    if (badInput) *badInput = false;
    Random::InitState(plan.seed);
    GameManager& game = GameManager::Instance();
    game.Sandbox = true;
    game.ArmyA = plan.teamA.army;
    game.ArmyB = plan.teamB.army;

    auto world = std::make_unique<World>();
    world->MakeCurrent();
    // Headless until a viewer takes the world (and says so): no poses for meshes nobody sees.
    world->SetDrawn(false);
    const std::string battleScene = BattlefieldScene(plan.field);
    if (battleScene.empty()) {
        error = fmt::format("\"{}\" is not a battlefield (standard or large)", plan.field);
        if (badInput) *badInput = true;
        return nullptr;
    }
    if (!world->LoadSceneNow(battleScene)) {
        error = fmt::format("the battle scene \"{}\" could not be loaded", battleScene);
        return nullptr;
    }
    NPCManager* manager = NPCManager::Instance();
    NPCSpawner* spawner = manager ? manager->GetSpawner() : nullptr;
    if (!manager || !spawner) {
        error = fmt::format("the battle scene \"{}\" has no battle manager with a placement controller", battleScene);
        return nullptr;
    }
    if (!plan.look.empty()) {
        BattlefieldLooks* looks = BattlefieldLooks::Find(*world);
        if (!looks || !looks->ShowLook(plan.look)) {
            error = fmt::format("--look: the battle scene has no look \"{}\" (it has: {})", plan.look,
                                looks ? fmt::format("{}", fmt::join(looks->LookNames(), ", ")) : "none");
            if (badInput) *badInput = true;
            return nullptr;
        }
    }
    const struct {
        const TeamPlan& plan;
        GameObject* grid;
        int32_t limit;
    } teams[] = {{plan.teamA, manager->GridA.get(), spawner->sandboxNumberTeamA},
                 {plan.teamB, manager->GridB.get(), spawner->sandboxNumberTeamB}};
    for (const auto& team : teams) {
        const size_t freeCells = FreeCellsFrontFirst(team.grid).size();
        const size_t wanted = team.plan.characterIds.size();
        if (wanted > freeCells || wanted > static_cast<size_t>(std::max(team.limit, 0))) {
            error = fmt::format("--{}: {} units do not fit: {} has {} free cells and a sandbox limit of {} units",
                                team.plan.team == NPCTeams::TeamA ? "a" : "b", wanted, EnumName(team.plan.team),
                                freeCells, team.limit);
            if (badInput) *badInput = true;
            return nullptr;
        }
    }

    if ((!plan.teamA.cells.empty() || !plan.teamB.cells.empty()) && !CheckSetupCells(plan, error)) {
        error = fmt::format("--setup: {}: {}", plan.setupFile, error);
        if (badInput) *badInput = true;
        return nullptr;
    }

    StartUpProgress();
    // The player's own path: every unit is placed by a touch on its cell. The
    // generator starts again from the seed when the touches begin, so the same
    // script replayed by hand (`skirmish script`) gives the same battle, and a
    // set-up replayed from a file (no cells to draw) fights the same battle too.
    const Json script = SetupScript(*world, plan, false);
    Random::InitState(plan.seed);
    {
        const UpgradeLevelsWhilePlacing upgradeLevels(plan.upgradeLevels);
        if (!RunInputScript(*world, script, plan.fps, error)) return nullptr;
    }
    for (const auto& team : teams) {
        const int32_t placed = spawner->placedCount(team.plan.team);
        const size_t wanted = team.plan.characterIds.size();
        if (placed != static_cast<int32_t>(wanted)) {
            error = fmt::format("the placement took {} of the {} units of {}: a cell under the interface or out of "
                                "the placement camera's view?",
                                placed, wanted, EnumName(team.plan.team));
            return nullptr;
        }
    }
    return world;
}

std::optional<Json> PlanSetupScript(const BattlePlan& plan, std::string& error) {
    World* previous = World::Current();
    Random::InitState(plan.seed);
    GameManager& game = GameManager::Instance();
    game.Sandbox = true;
    World scratch;
    scratch.MakeCurrent();
    std::optional<Json> script;
    const std::string battleScene = BattlefieldScene(plan.field);
    if (battleScene.empty()) error = fmt::format("\"{}\" is not a battlefield (standard or large)", plan.field);
    else if (!scratch.LoadSceneNow(battleScene)) error = fmt::format("the battle scene \"{}\" could not be loaded", battleScene);
    else script = SetupScript(scratch, plan, true);
    if (previous) previous->MakeCurrent();
    return script;
}

bool PressPlay(World& world, float fps) {
    NPCManager* manager = NPCManager::Instance();
    if (!manager || !manager->Play) return false;
    Json script = Json::array();
    AppendPlayTouches(script);
    std::string error;
    if (!RunInputScript(world, script, fps, error)) return false;
    return GameManager::Instance().BattleStarted;
}

// Chains planning, set-up and the button press. The caller's plan is filled as soon as planning
// succeeds, so it holds the new plan even when a later stage returns null.
std::unique_ptr<World> StartSandboxBattle(const BattleOptions& options, BattlePlan& plan, std::string& error) {
    std::optional<BattlePlan> planned = PlanBattle(options, error);
    if (!planned) return nullptr;
    plan = *planned;
    std::unique_ptr<World> world = SetUpBattle(plan, error);
    if (!world) return nullptr;
    if (!PressPlay(*world, plan.fps)) {
        error = "the play button did not start the battle";
        return nullptr;
    }
    return world;
}

// ---- the run ---------------------------------------------------------------------

BattleResult MusterBattle(World& world, const BattlePlan& plan) {
    BattleResult result;
    result.teamA.army = plan.teamA.army;
    result.teamB.army = plan.teamB.army;
    NPCManager* manager = NPCManager::Instance();
    if (!manager) return result;
    result.teamA.start = manager->TeamACount;
    result.teamB.start = manager->TeamBCount;
    CountSurvivors(world, result);
    return result;
}

void CountSurvivors(World& world, BattleResult& result) {
    NPCManager* manager = NPCManager::Instance();
    result.teamA.alive = manager ? manager->TeamACount : 0;
    result.teamB.alive = manager ? manager->TeamBCount : 0;
    if (const BattleStatistics* statistics = world.FindModule<BattleStatistics>()) result.statistics = statistics->Summary();
}

BattleResult RunBattle(World& world, const BattlePlan& plan, const std::function<void(const BattleProgress&)>& onGameSecond) {
    BattleResult result = MusterBattle(world, plan);
    NPCManager* manager = NPCManager::Instance();
    const float frameSeconds = 1.0f / plan.fps;
    const double startTime = world.time.time;
    int64_t frames = 0;
    int32_t lastReportedSecond = 0;
    bool decided = false;
    double decidedAt = 0;
    std::string winner = "none";
    bool panelShown = false;

    while (manager) {
        world.Step(frameSeconds);
        ++frames;
        // The manager is fetched again after each step so that no pointer is kept across a step
        // that removed it. If it is gone, the run ends.
        manager = NPCManager::Instance();
        if (!manager) break;
        const double elapsed = world.time.time - startTime;

        // If both teams reach 0 in the same frame, the battle is decided but the winner stays
        // "none". A battle stopped by the time limit also has no winner, but there decided stays
        // false.
        if (!decided && (manager->TeamACount == 0 || manager->TeamBCount == 0)) {
            decided = true;
            decidedAt = elapsed;
            if (manager->TeamACount > 0) winner = "TeamA";
            else if (manager->TeamBCount > 0) winner = "TeamB";
        }
        // A loop rather than a single test, so a long step skips no second: going from 2.9 to 4.1
        // reports 3 and then 4, both with the current counts.
        while (onGameSecond && lastReportedSecond + 1 <= static_cast<int32_t>(elapsed)) {
            ++lastReportedSecond;
            onGameSecond({lastReportedSecond, manager->TeamACount, manager->TeamBCount});
        }
        if (decided) {
            // Stepping goes on after the decision so that a results panel can appear. If neither
            // panel shows within kResultsWaitSeconds, the run ends without one.
            panelShown = (manager->BattleCompleted && manager->BattleCompleted->activeSelf()) ||
                         (manager->BattleLoose && manager->BattleLoose->activeSelf());
            if (panelShown || elapsed - decidedAt >= kResultsWaitSeconds) break;
        } else if (elapsed >= plan.maxTimeSeconds) {
            decidedAt = elapsed;
            break;
        }
    }

    // Survivors are counted when the loop ends, not at the moment of decision.
    CountSurvivors(world, result);
    result.winner = winner;
    result.decided = decided;
    // Rounded to milliseconds, so 12.34567 becomes 12.346. This time stops at the decision or the
    // limit, while simulatedSeconds also includes the wait for the panel.
    result.durationSeconds = std::round(decidedAt * 1000.0) / 1000.0;
    result.frames = frames;
    result.simulatedSeconds = world.time.time - startTime;
    result.resultsPanelShown = panelShown;
    return result;
}

}  // namespace skirmish
