// The end of remains and markers: sinking dead bodies and removable markers.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "units/DeathMovement.h"
#include "units/DestroyObject.h"

using namespace skirmish;

// Each case runs a whole World at one frame rate and watches the body through a Ref, which turns
// false once the object is destroyed.
class SinkingRemains : public ::testing::TestWithParam<float> {};

TEST_P(SinkingRemains, SinkOneUnitPerSecondAndGoAfterEightSeconds) {
    const float fps = GetParam();
    World world;
    GameObject& remains = world.CreateGameObject("Knight(DEAD)");
    remains.transform().SetPosition({3, 0.5f, -2});
    remains.AddComponent<DeathMovement>();
    Ref<GameObject> watched = &remains;

    world.RunFor(7.5f, fps);
    ASSERT_TRUE(watched);
    // After 7.5 s at one unit per second y is 0.5 - 7.5 = -7. The tolerance is one and a half
    // frames of sinking, 0.05 at 30 frames per second.
    EXPECT_NEAR(remains.transform().position().y, 0.5f - 7.5f, 1.5f / fps);
    EXPECT_FLOAT_EQ(remains.transform().position().x, 3);
    EXPECT_FLOAT_EQ(remains.transform().position().z, -2);

    // 7.5 + 0.6 = 8.1 s, just past the eight-second limit.
    world.RunFor(0.6f, fps);
    EXPECT_FALSE(watched);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, SinkingRemains, ::testing::Values(30.0f, 60.0f, 144.0f));

TEST(DestroyObject, RemovesItsObjectAtTheEndOfTheFrame) {
    World world;
    GameObject& marker = world.CreateGameObject("RetreatMarker");
    Ref<GameObject> watched = &marker;
    marker.AddComponent<DestroyObject>().DestroyItself();
    EXPECT_TRUE(watched) << "still usable until the frame ends";
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(watched);
}
