#include <gtest/gtest.h>

#include "platform/World.h"

using namespace skirmish;

TEST(WorldSmoke, CreatesAndSteps) {
    World world;
    GameObject& go = world.CreateGameObject("a");
    world.Step(1.0f / 60);
    EXPECT_EQ(go.name, "a");
}
