// A position axis frozen while the body moves along it stops that movement:
// the body keeps its height however fast it was rising, and keeps moving on
// the axes left free.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace skirmish;

TEST(FrozenAxis, FreezingAnAxisStopsTheSpeedTheBodyHadAlongIt) {
    World world;
    GameObject& flier = world.CreateGameObject("Flier");
    flier.transform().SetPosition({0, 10, 0});
    flier.AddComponent<SphereCollider>().radius = 0.5f;
    Rigidbody& body = flier.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.SetVelocity({1, 2, 0});
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    ASSERT_GT(flier.transform().position().y, 10.2f) << "rising before the freeze";

    body.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    world.Step(0.02f);
    const Vector3 frozenAt = flier.transform().position();
    for (int i = 0; i < 100; ++i) world.Step(0.02f);
    EXPECT_NEAR(flier.transform().position().y, frozenAt.y, 1e-4f);
    EXPECT_NEAR(flier.transform().position().x - frozenAt.x, 2.0f, 0.05f) << "x is free and keeps its speed";
}
