// The shipped content fights without complaint: a battle of every army, with
// every character it has, writes no warning or error to the log (a template
// part an animation cannot find, a missing reference, a bad value).

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Reflection.h"
#include "support/SandboxBattle.h"

namespace skirmish {
namespace {

TEST(CleanLog, EveryArmysBattleLogsNoWarningOrError) {
    for (const auto& [name, value] : EnumInfoOf<ArmyType>().members) {
        const std::string army(name);
        SCOPED_TRACE(army);
        LogCapture log;
        SandboxBattle battle(army + "*12", army + "*12", 1, "skirmish-e2e-clean-log");
        ASSERT_TRUE(battle.started);
        BattlePlan plan = battle.plan;
        plan.maxTimeSeconds = 120;  // long enough for every kind to move, shoot, be hit and die
        RunBattle(*battle.world, plan);
        for (const LogLine& line : log.lines())
            EXPECT_LT(line.level, LogLevel::Warning) << line.text;
    }
}

}  // namespace
}  // namespace skirmish
