/*
 * Drives one campaign level without a player: OpenCampaignLevel loads and starts the battle scene,
 * PlaceTeamAWithinBudget buys team A and places it by scripted touches, and RunCampaignLevel steps
 * frames and gathers the result. The steps share the GameManager record, whose level and army
 * fields the later calls read, and the current World, where the level controller is found by tag.
 * They therefore have to run in that order on the same world, with the battle started between
 * placement and run.
 */
#include "flow/CampaignSetup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "GameMetaSystem/GameMetaData.h"
#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "flow/ZRN_GameController.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/ui/Text.h"
#include "progress/GameStartup.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"
#include "setup/NPCSpawner.h"

namespace skirmish {

namespace {

constexpr const char* kBattleScene = "GamePlay";

// When a character has several entries the last one counts; without a save or an entry the upgrade
// is 0.
int32_t SavedUpgrade(int32_t characterId) {
    int32_t upgrade = 0;
    if (const SaveData* save = SaveData::Instance())
        for (const CharacterIdentification& entry : save->CharacterIDs)
            if (entry.CharacterID == characterId) upgrade = entry.UpgradeID;
    return upgrade;
}

// Takes the leading whole number of the label, so "120" and "120 left" both give 120. A missing
// label, text without a leading number and a number too large for an int all give 0.
int32_t ReadNumber(const Text* label) {
    if (!label) return 0;
    try {
        return std::stoi(label->text);
    } catch (const std::exception&) {
        return 0;
    }
}

struct Candidate {
    int32_t characterId = 0;
    std::shared_ptr<CharacterMeta> meta;
    int32_t price = 0;
};

// Team A's army at the saved upgrade levels, dearest first (the epics, bought
// apart from the coin budget, left out).
std::vector<Candidate> ArmyByPrice(ArmyType army) {
    std::vector<Candidate> candidates;
    const auto& catalogue = GameMeta::GetMetaList();
    for (int32_t id = 0; id < static_cast<int32_t>(catalogue.size()); ++id) {
        const GameMetaData* record = catalogue[id].get();
        if (!record || record->Army != army || record->CharacterType == CharacterTypes::Epic || !record->Prefab.get())
            continue;
        std::shared_ptr<CharacterMeta> meta = GameMeta::GetCharacterMeta(id, SavedUpgrade(id));
        if (!meta || !meta->CharacterAttributes) continue;
        candidates.push_back({id, meta, meta->CharacterAttributes->CoinsPrice});
    }
    // StrongestArmyWithinBudget relies on this descending order: its first affordable entry is the
    // dearest one and back() is the cheapest. The stable sort keeps equal prices in catalogue
    // order, so the choice is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.price > b.price; });
    return candidates;
}

bool DialogShown(const ZRN_GameController& controller) {
    const Game_Dialogues& dialogs = controller.Game_Elements;
    for (const Ref<GameObject>* dialog : {&dialogs.LevelComplete, &dialogs.FinalComplete, &dialogs.LevelFailed})
        if (*dialog && (*dialog)->activeInHierarchy()) return true;
    return false;
}

// The two armies of the level being played, as the battle report and the placement read them.
BattlePlan CurrentLevelPlan(float fps) {
    const GameManager& game = GameManager::Instance();
    BattlePlan plan;
    plan.teamA.team = NPCTeams::TeamA;
    plan.teamA.army = game.ArmyA;
    plan.teamB.team = NPCTeams::TeamB;
    plan.teamB.army = game.ArmyB;
    plan.fps = fps;
    return plan;
}

}  // namespace

int32_t UnlockedLevel() {
    if (!GameManager::Instance().Initialized && !std::filesystem::exists(ZRN_SaveLoad::GetSavePath())) return 1;
    StartUpProgress();
    return SaveData::Instance() ? SaveData::Instance()->Level : 1;
}

std::optional<std::string> LockedLevelMessage(int32_t level) {
    const int32_t unlocked = UnlockedLevel();
    if (level <= unlocked) return std::nullopt;
    return fmt::format("level {} is locked: reach it by winning level {}", level, level - 1);
}

ZRN_GameController* LevelController() {
    World* world = World::Current();
    GameObject* holder = world ? world->FindWithTag("GameController") : nullptr;
    return holder ? holder->GetComponent<ZRN_GameController>() : nullptr;
}

std::unique_ptr<World> OpenCampaignLevel(int32_t level, uint64_t seed, bool allowLocked, std::string& error,
                                         bool* badInput) {
    // Turns true only for a level number out of range or a locked level; a scene that fails to
    // load or lacks its controllers leaves it false.
    if (badInput) *badInput = false;
    Random::InitState(seed);
    GameManager& game = GameManager::Instance();
    game.Sandbox = false;
    game.CurrentLevel = level;
    game.SessionStatus = 1;

    auto world = std::make_unique<World>();
    // LevelController searches World::Current(), so the new world has to be current before the
    // lookup below.
    world->MakeCurrent();
    if (!world->LoadSceneNow(kBattleScene)) {
        error = fmt::format("the battle scene \"{}\" could not be loaded", kBattleScene);
        return nullptr;
    }
    ZRN_GameController* controller = LevelController();
    if (!controller || !NPCManager::Instance() || !NPCManager::Instance()->GetSpawner()) {
        error = fmt::format("the battle scene \"{}\" has no level controller or battle manager", kBattleScene);
        return nullptr;
    }
    // Both limits count: with PlayableLevels at 30 and 25 entries in Levels, level 26 is refused.
    const int32_t levels = std::min<int32_t>(controller->PlayableLevels, static_cast<int32_t>(controller->Levels.size()));
    if (level < 1 || level > levels) {
        error = fmt::format("there is no level {}: the campaign has levels 1 to {}", level, levels);
        if (badInput) *badInput = true;
        return nullptr;
    }
    if (!allowLocked)
        if (std::optional<std::string> locked = LockedLevelMessage(level)) {
            error = *locked;
            if (badInput) *badInput = true;
            return nullptr;
        }
    StartUpProgress();
    // Headless: no poses for meshes nobody sees (a viewer that takes the world says so).
    world->Module<AnimationModule>().SetDrawn(false);
    // Scene start: the level controller sets up the level, the generator creates the enemy army.
    world->Step(0);
    return world;
}

// With prices 40, 30 and 20, a budget of 100 and 3 places, the first share is 100 / 3 = 33 and
// buys the 30; the second is 70 / 2 = 35 and buys another 30; the last is 40 and buys the 40. With
// a budget of 50 the shares of 16 and 15 are both raised to the cheapest price, 20; the third is
// capped at the 10 left and buys nothing, so two units are returned.
std::vector<int32_t> StrongestArmyWithinBudget(ArmyType army, int32_t budget, int32_t unitCount) {
    const std::vector<Candidate> candidates = ArmyByPrice(army);
    std::vector<int32_t> chosen;
    if (candidates.empty()) return chosen;
    const int32_t cheapest = candidates.back().price;
    for (int32_t placed = 0; placed < unitCount; ++placed) {
        // At least 1 inside the loop, so the share below never divides by zero.
        const int32_t slotsLeft = unitCount - placed;
        // Each unit may take its share of what is left, so the army fills its
        // ranks; what the cheaper picks leave raises the later shares.
        const int32_t share = std::min(budget, std::max(cheapest, budget / slotsLeft));
        auto affordable =
            std::find_if(candidates.begin(), candidates.end(), [share](const Candidate& c) { return c.price <= share; });
        if (affordable == candidates.end()) break;
        chosen.push_back(affordable->characterId);
        budget -= affordable->price;
    }
    return chosen;
}

bool PlaceTeamAWithinBudget(World& world, float fps, std::string& error) {
    GameManager& game = GameManager::Instance();
    NPCManager* manager = NPCManager::Instance();
    NPCSpawner* spawner = manager ? manager->GetSpawner() : nullptr;
    if (!spawner) {
        error = "the battle scene has no placement controller";
        return false;
    }
    const int32_t index = game.CurrentLevel - 1;
    // Both per-level tables need an entry, with level 1 at index 0. For a level outside either one
    // the plan stays empty and ends in the budget error below.
    const bool known = index >= 0 && index < static_cast<int32_t>(spawner->LevelSpawnNumber.size()) &&
                       index < static_cast<int32_t>(spawner->LevelCash.size());
    BattlePlan plan = CurrentLevelPlan(fps);
    if (known)
        plan.teamA.characterIds =
            StrongestArmyWithinBudget(game.ArmyA, spawner->LevelCash[index], spawner->LevelSpawnNumber[index]);
    if (plan.teamA.characterIds.empty()) {
        error = "the level's budget affords no unit of team A's army";
        return false;
    }
    if (!RunInputScript(world, SetupScript(world, plan, false), fps, error)) return false;
    // The placement controller's count: a unit placed in the last frame joins its roster only when it starts.
    const int32_t placed = spawner->placedCount(NPCTeams::TeamA);
    if (placed < static_cast<int32_t>(plan.teamA.characterIds.size())) {
        error = fmt::format("the touches placed {} of team A's {} units", placed, plan.teamA.characterIds.size());
        return false;
    }
    // One more frame lets a unit placed in the last scripted frame start and join the roster
    // before the caller goes on to the battle.
    world.Step(1.0f / fps);
    return true;
}

CampaignResult RunCampaignLevel(World& world, float fps, float maxSeconds,
                                const std::function<void(const BattleProgress&)>& onGameSecond) {
    CampaignResult result;
    GameManager& game = GameManager::Instance();
    ZRN_GameController* controller = LevelController();
    NPCManager* manager = NPCManager::Instance();
    BattlePlan plan = CurrentLevelPlan(fps);
    result.battle = MusterBattle(world, plan);
    result.level = game.CurrentLevel;
    if (manager && manager->GetSpawner()) {
        NPCSpawner& spawner = *manager->GetSpawner();
        const int32_t index = game.CurrentLevel - 1;
        if (index >= 0 && index < static_cast<int32_t>(spawner.LevelCash.size())) result.budget = spawner.LevelCash[index];
        // The label holds the coins left, so a budget of 500 and a label of "120" give 380 spent.
        result.spent = result.budget - ReadNumber(spawner.TeamA_Price.get());
    }
    result.enemyPrice = game.placedAmount;
    // Read before the loop because the level may be raised while frames run; unlockedNow compares
    // the two values.
    const int32_t levelBefore = SaveData::Instance() ? SaveData::Instance()->Level : 1;

    const float frameSeconds = 1.0f / fps;
    const double startTime = world.time.time;
    int32_t lastReportedSecond = 0;
    bool decided = false;
    double decidedAt = 0;
    int64_t frames = 0;
    // Ends on a dialog, on the time limit, or at a time scale of 0, where game time stands still
    // and the limit would never be reached. The dialog is tested first, so one raised by the last
    // frame before the limit still counts. Without a controller or manager no frame runs.
    while (controller && manager) {
        if (DialogShown(*controller)) {
            result.dialogShown = true;
            break;
        }
        const double elapsed = world.time.time - startTime;
        if (elapsed >= maxSeconds || world.time.timeScale == 0) break;
        world.Step(frameSeconds);
        ++frames;
        // Keeps the moment of the decision while frames go on until the dialog appears, so the
        // reported duration leaves out that wait.
        if (!decided && controller->levelDecided()) {
            decided = true;
            decidedAt = world.time.time - startTime;
        }
        // One frame can cross several seconds: a step from 0 to 2 seconds reports second 1 and
        // then second 2, both with the unit counts after the step.
        while (onGameSecond && lastReportedSecond + 1 <= static_cast<int32_t>(world.time.time - startTime)) {
            ++lastReportedSecond;
            onGameSecond({lastReportedSecond, manager->TeamACount, manager->TeamBCount});
        }
    }
    if (!decided) decidedAt = world.time.time - startTime;

    CountSurvivors(world, result.battle);
    result.battle.decided = decided;
    result.battle.durationSeconds = std::round(decidedAt * 1000.0) / 1000.0;
    result.battle.frames = frames;
    result.battle.simulatedSeconds = world.time.time - startTime;
    result.battle.resultsPanelShown = result.dialogShown;
    if (controller) {
        result.playableLevels = controller->PlayableLevels;
        // Once the level is decided, a reason index of 0 or more means a loss and a negative one a
        // win. Before that the outcome keeps its default "undecided", and the winner below becomes
        // "none".
        if (controller->levelDecided()) result.outcome = controller->lostForReason() >= 0 ? "lost" : "won";
        const int32_t reason = controller->lostForReason();
        if (reason >= 0 && reason < static_cast<int32_t>(controller->States.size()))
            result.reason = controller->States[reason].Reason;
        result.battle.winner = result.outcome == "won" ? "TeamA" : result.outcome == "lost" ? "TeamB" : "none";
        result.gemsPaid = controller->gemsEarned();
        result.timed = controller->isTimerEnabled;
        result.timeLeftSeconds = controller->LevelTime;
        result.timeLimitSeconds = controller->LevelLimitSeconds();
    }
    if (const SaveData* save = SaveData::Instance()) {
        result.gemsBalance = save->Gems;
        result.unlockedLevel = save->Level;
        result.unlockedNow = save->Level > levelBefore;
    }
    result.savePath = ZRN_SaveLoad::GetSavePath();
    return result;
}

}  // namespace skirmish
