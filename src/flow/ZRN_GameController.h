#pragma once
// The level controller of the battle scene, on the object tagged
// "GameController". For now it only records what the game state asks of it;
// the level-complete and level-failed sequences, the timer and the rewards
// arrive with the full controller.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace skirmish {

class ZRN_GameController : public Behaviour {
public:
    bool TimerPaused = false;  // the level timer does not count while set

    // Reason 0 for a completed objective or a level out of time; otherwise the
    // game-over reason of a lost level.
    void OnLevelCheck(int32_t reasonIndex);
    void SwitchPlayer(int32_t index, bool active);

    // What has been asked so far, in order (read by tests and the later sequences).
    const std::vector<int32_t>& levelChecks() const { return levelChecks_; }
    const std::vector<std::pair<int32_t, bool>>& playerSwitches() const { return playerSwitches_; }

    SKIRMISH_COMPONENT(ZRN_GameController, Behaviour)

private:
    std::vector<int32_t> levelChecks_;
    std::vector<std::pair<int32_t, bool>> playerSwitches_;
};

}  // namespace skirmish
