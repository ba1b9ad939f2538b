/*
 * Plays one seeded battle of Orcs against Goblins and prints how the units move, for reading by
 * eye. The plan feeds the set-up, the set-up yields the world, and only after play is pressed does
 * the loop step it for 6000 frames. The assertions cover the preparation alone; the outcome is not
 * checked.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "platform/World.h"
#include "platform/Storage.h"
#include "platform/Log.h"
#include "units/NPCBehaviour.h"
#include "units/NPCStateManager.h"
#include "units/NPCMovement.h"
using namespace skirmish;
TEST(Scratch, Cars) {
    Storage::SetPersistentDataPath("/tmp/bdata");
    Log::SetLevel(LogLevel::Warning);
    BattleOptions o; o.teamA = "Orcs:Juggernaut*3,Grunt*2"; o.teamB = "Goblins:Rammer*3,Stabber*2"; o.seed = 5;
    std::string err; auto plan = PlanBattle(o, err); ASSERT_TRUE(plan) << err;
    auto world = SetUpBattle(*plan, err); ASSERT_TRUE(world) << err;
    ASSERT_TRUE(PressPlay(*world, 60));
    auto* m = NPCManager::Instance();
    for (int f = 0; f < 60 * 100; ++f) {
        world->Step(1.0f / 60);
        // Prints every 600 frames, which is every ten simulated seconds, and every 20 frames after
        // frame 5400, to show the last ten seconds closely.
        if (f % 600 != 0 && !(f > 60*90 && f % 20 == 0)) continue;
        for (auto* roster : {&m->TeamA_NPC, &m->TeamB_NPC})
            for (auto& e : *roster) if (auto* u = e.AI.get()) {
                auto p = u->transform().position();
                auto* t = u->TargetAI_T.get();
                std::printf("f%d %s st%d hp%.0f pos(%.1f %.1f %.1f) yaw%.0f tgt %s d2 %.1f ms %.1f\n", f, u->gameObject().name.c_str(), (int)u->GetStateMachine()->State, u->Health, p.x, p.y, p.z, u->transform().eulerAngles().y,
                    t ? t->gameObject().name.c_str() : "-", u->distanceToTarget, u->GetNPCMovement()->MoveSpeed);
            }
    }
}
