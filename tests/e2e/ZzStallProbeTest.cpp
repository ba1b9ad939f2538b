// temporary probe (to be removed)
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "battle/BattleSetup.h"
#include "battle/NPCManager.h"
#include "platform/Storage.h"
#include "platform/World.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCBehaviour.h"
#include "units/NPCStateManager.h"
namespace skirmish {
// Plays one battle without a screen, set up from environment variables, and prints the state of
// the last units so that a fight that stops making progress can be studied. The plan is built from
// the two team strings and the seed, then turned into a world, started, and stepped at the plan's
// frame rate. The loop ends when either team's list is empty or at 600 seconds of game time.
TEST(ZzProbe, Stall) {
    const char* a = getenv("PA"); const char* b = getenv("PB"); const char* s = getenv("PS");
    if (!a) GTEST_SKIP();
    Storage::SetPersistentDataPath(::testing::TempDir());
    BattleOptions options; options.teamA = a; options.teamB = b; options.seed = atoi(s);
    std::string error; auto plan = PlanBattle(options, error); ASSERT_TRUE(plan);
    auto world = SetUpBattle(*plan, error); ASSERT_TRUE(world);
    ASSERT_TRUE(PressPlay(*world, plan->fps));
    int frames = 0;
    while (world->time.time < 600) {
        world->Step(1.0f / plan->fps); ++frames;
        // Samples every 600 frames, which is ten seconds of game time at 60 frames a second, and
        // prints once the two lists together hold ten entries or fewer.
        if (frames % (60*10) == 0) {
            NPCManager* m = NPCManager::Instance();
            if (m->TeamA_NPC.size() + m->TeamB_NPC.size() <= 10) {
            printf("t=%.0f\n", world->time.time);
            for (auto* list : {&m->TeamA_NPC, &m->TeamB_NPC}) for (auto& n : *list) {
                NPCBehaviour* u = n.AI.get(); if (!u) continue;
                Vector3 p = u->transform().position();
                Rigidbody* rb = u->GetComponent<Rigidbody>();
                Vector3 v = rb ? rb->velocity() : Vector3{};
                Transform* t = u->TargetAI_T.get();
                // Without a Rigidbody kin prints as -1, and without a target dsq does.
                printf("  %s st=%d pos=(%.1f %.1f %.1f) v=(%.1f %.1f %.1f) kin=%d yaw=%.0f hp=%.0f tgt=%s dsq=%.0f\n", u->gameObject().name.c_str(),
                  (int)u->GetStateMachine()->State, p.x,p.y,p.z, v.x,v.y,v.z, rb?(int)rb->isKinematic:-1, u->transform().eulerAngles().y, u->Health, t? t->gameObject().name.c_str():"-",
                  t ? (t->position()-p).sqrMagnitude() : -1.f);
            }}
        }
        if (NPCManager::Instance()->TeamA_NPC.empty() || NPCManager::Instance()->TeamB_NPC.empty()) break;
    }
}
}
