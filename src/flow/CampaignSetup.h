#pragma once
// Headless campaign levels: the battle scene opened as campaign level N the
// way the level selection leaves the game state, team A placed within the
// level's budget (by an input script, or by a simple built-in placement), the
// real play button, then frames until the level controller shows its dialog.
// Shared by `skirmish campaign`, `skirmish play --level` and the tests.
//
//   std::string error;
//   auto world = OpenCampaignLevel(level, seed, false, error);  // scene started, enemy army created
//   PlaceTeamAWithinBudget(*world, fps, error);            // or an input script
//   PressPlay(*world, fps);
//   CampaignResult result = RunCampaignLevel(*world, fps, maxSeconds);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleSetup.h"

namespace skirmish {

class World;
class ZRN_GameController;

// The highest level the saved progress has opened; 1 when there is no save
// file yet (reading it then writes nothing).
int32_t UnlockedLevel();

// "level 3 is locked: reach it by winning level 2" while `level` is beyond the
// saved progress; nothing when it is open.
std::optional<std::string> LockedLevelMessage(int32_t level);

// Seeds the generator, sets the game state to campaign level `level`, loads
// the battle scene, runs the game's start-up (save data, upgrade list) and the
// scene's first frame: the level controller's scene start and the enemy army.
// Null with `error` when the scene cannot be loaded, has no such level, or the
// level is locked and `allowLocked` is false (`badInput` then says the request
// was at fault; nothing has been written).
std::unique_ptr<World> OpenCampaignLevel(int32_t level, uint64_t seed, bool allowLocked, std::string& error,
                                         bool* badInput = nullptr);

// The level controller of the scene running now, or null.
ZRN_GameController* LevelController();

// The built-in choice of team A: for each of the level's `unitCount` places in
// turn, the strongest (dearest) character of `army`, at its saved upgrade
// level, that the unit's share of the budget left affords (the share being
// what is left divided by the places left, so early units leave room for the
// rest and the last takes what remains). Epics, bought apart from coins, are
// left out.
std::vector<int32_t> StrongestArmyWithinBudget(ArmyType army, int32_t budget, int32_t unitCount);

// The built-in placement of team A: StrongestArmyWithinBudget for the level
// being played, set up by touch as a player does (army choice, character
// buttons, one tap per unit on its cell, front rows first). False with `error`
// when the budget affords nothing or the touches did not place every unit.
bool PlaceTeamAWithinBudget(World& world, float fps, std::string& error);

struct CampaignResult {
    int32_t level = 0;
    int32_t playableLevels = 0;
    std::string outcome = "undecided";  // "won", "lost" or "undecided"
    std::string reason;                 // why a lost level was lost (the game-over reason's text)
    bool dialogShown = false;
    int32_t gemsPaid = 0;
    int32_t gemsBalance = 0;
    bool timed = false;
    float timeLeftSeconds = 0;    // timed levels only
    float timeLimitSeconds = 0;
    int32_t unlockedLevel = 0;    // the save's highest open level afterwards
    bool unlockedNow = false;     // this visit opened it
    int32_t budget = 0;           // team A's coins at scene start
    int32_t spent = 0;            // coins team A's placement spent
    int32_t enemyPrice = 0;       // team B's price (placedAmount)
    std::string savePath;
    BattleResult battle;
};

// Frames of 1/fps until the level controller shows its won, final or failed
// dialog, or until `maxSeconds` of game time have passed since the call.
CampaignResult RunCampaignLevel(World& world, float fps, float maxSeconds,
                                const std::function<void(const BattleProgress&)>& onGameSecond = {});

}  // namespace skirmish
