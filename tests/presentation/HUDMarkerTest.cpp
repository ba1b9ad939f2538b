// HUD markers follow their position object and show an upgrade number;
// the marker manager switches them all off.

#include <gtest/gtest.h>

#include "platform/World.h"
#include "platform/hud/HUDMarker.h"
#include "platform/hud/MarkerManager.h"
#include "platform/rendering/Camera.h"

using namespace skirmish;

namespace {

// Checks where a HUD marker says it is, what text it carries and when it counts as shown. Each
// test starts with a fresh World, in which the marker sits on a unit that has a child object to
// serve as target. A test sets an offset and a target, moves objects, steps the world and reads
// the marker back. In a drawn world the point is refreshed by SetTarget and by each Step; in an
// undrawn one it is worked out on request. The world must stay the first member, since members are
// initialised in order and the others are made from it.
class MarkerFixture : public ::testing::Test {
protected:
    World world;
    GameObject& unit = world.CreateGameObject("Archer");
    GameObject& position = world.CreateGameObject("Position", &unit.transform());
    HUDMarker& marker = unit.AddComponent<HUDMarker>();
};

TEST_F(MarkerFixture, FollowsItsTargetAndShowsTheUpgradeNumber) {
    // The child adds its local place to the unit's, and the offset comes on top: (2,0,3) + (0,1,0)
    // + (0,2,0) = (2,3,3).
    unit.transform().SetPosition({2, 0, 3});
    position.transform().SetLocalPosition({0, 1, 0});
    marker.offset = {0, 2, 0};
    marker.SetTarget(&position.transform());
    marker.SetUpgradeNumber(3);
    EXPECT_EQ(marker.text, "3");
    EXPECT_EQ(marker.upgradeNumber, 3);
    EXPECT_EQ(marker.worldPosition(), Vector3(2, 3, 3)) << "placed at once";

    unit.transform().SetPosition({-5, 0, 8});
    // No Step has run since the move, so the point from SetTarget still stands.
    EXPECT_EQ(marker.worldPosition(), Vector3(2, 3, 3)) << "follows once per frame";
    world.Step(0.02f);
    EXPECT_EQ(marker.worldPosition(), Vector3(-5, 3, 8));
    EXPECT_EQ(unit.transform().position(), Vector3(-5, 0, 8)) << "the marker moves no transform";
    EXPECT_TRUE(marker.isShown());
}

// A unit's marker follows the unit's own object; so does a clone's, its own copy.
TEST_F(MarkerFixture, FollowsItsOwnObjectAndACloneFollowsItsCopy) {
    marker.offset = {0, 1, 0};
    marker.SetTarget(&unit.transform());
    // The clone takes the offset along, and its target becomes its own transform; had it kept the
    // original's, the copy's marker would read (4,1,0) below.
    GameObject& copy = world.Instantiate(unit);
    auto* copyMarker = copy.GetComponent<HUDMarker>();
    ASSERT_NE(copyMarker, nullptr);
    world.Step(0.02f);
    unit.transform().SetPosition({4, 0, 0});
    copy.transform().SetPosition({-3, 0, 7});
    world.Step(0.02f);
    EXPECT_EQ(marker.worldPosition(), Vector3(4, 1, 0));
    EXPECT_EQ(copyMarker->worldPosition(), Vector3(-3, 1, 7));
    // The target need not belong to the marker's owner: the unit stays at (4,0,0) while its marker
    // reads (1,1,1).
    marker.SetTarget(&copy.transform());
    copy.transform().SetPosition({1, 0, 1});
    world.Step(0.02f);
    EXPECT_EQ(marker.worldPosition(), Vector3(1, 1, 1)) << "follows another object once told to";
}

TEST_F(MarkerFixture, ManagerSwitchedOffHidesEveryMarker) {
    marker.SetTarget(&position.transform());
    EXPECT_TRUE(marker.isShown()) << "a scene without a manager shows its markers";

    MarkerManager& manager = world.CreateGameObject("Markers").AddComponent<MarkerManager>();
    world.Step(0.02f);
    EXPECT_TRUE(marker.isShown());
    manager.SetEnabled(false);
    EXPECT_FALSE(marker.isShown());
    // Switched on again first, so that the next hiding can only come from the inactive object, not
    // from the disabled component.
    manager.SetEnabled(true);
    manager.gameObject().SetActive(false);
    EXPECT_FALSE(marker.isShown());
    manager.gameObject().SetActive(true);
    EXPECT_TRUE(marker.isShown());
}

TEST_F(MarkerFixture, HiddenWithoutATargetOrWhenItsTargetIsRemoved) {
    EXPECT_FALSE(marker.isShown());
    GameObject& other = world.CreateGameObject("Other");
    marker.SetTarget(&other.transform());
    EXPECT_TRUE(marker.isShown());
    world.Destroy(other);
    world.Step(0.02f);
    EXPECT_FALSE(marker.isShown());
    marker.SetEnabled(false);
    // A valid target does not outweigh a disabled marker.
    marker.SetTarget(&position.transform());
    EXPECT_FALSE(marker.isShown());
}

// Nobody draws the world (a headless battle): the point is worked out when asked
// for, so it reads where the target is; drawn again, it follows once per frame.
TEST_F(MarkerFixture, UndrawnWorldGivesThePointWhenAskedAndDrawnAgainFollowsEachFrame) {
    Camera& camera = world.CreateGameObject("Camera").AddComponent<Camera>();
    camera.transform().SetPosition({0, 2, -10});
    marker.offset = {0, 2, 0};
    marker.SetTarget(&position.transform());
    world.SetDrawn(false);
    world.Step(0.02f);
    unit.transform().SetPosition({3, 0, 1});
    world.Step(0.02f);
    // The child sits at the unit's own place here, so only the offset raises the point: (3,0,1)
    // becomes (3,2,1).
    EXPECT_EQ(marker.worldPosition(), Vector3(3, 2, 1));
    EXPECT_EQ(marker.ScreenPoint(camera), camera.WorldToScreenPoint({3, 2, 1}));
    unit.transform().SetPosition({-1, 0, 4});
    EXPECT_EQ(marker.worldPosition(), Vector3(-1, 2, 4)) << "asked for between frames";

    world.SetDrawn(true);
    world.Step(0.02f);
    unit.transform().SetPosition({6, 0, 6});
    // The Step above fixed the point at (-1,2,4); the move to (6,0,6) shows only after the next
    // one.
    EXPECT_EQ(marker.worldPosition(), Vector3(-1, 2, 4)) << "drawn: as of the last frame";
    world.Step(0.02f);
    EXPECT_EQ(marker.worldPosition(), Vector3(6, 2, 6));

    world.SetDrawn(false);
    world.Step(0.02f);
    world.Destroy(unit);
    world.Step(0.02f);
    EXPECT_FALSE(marker.isShown()) << "its target went with its object";
}

TEST_F(MarkerFixture, ScreenPointIsWhereTheCameraSeesIt) {
    Camera& camera = world.CreateGameObject("Camera").AddComponent<Camera>();
    camera.transform().SetPosition({0, 2, -10});
    marker.offset = {0, 2, 0};
    marker.SetTarget(&position.transform());  // at the origin: the marker at (0, 2, 0)
    // Camera and marker share x 0 and y 2, so the point lies straight ahead, in the middle of the
    // picture; z is the distance, 0 - (-10) = 10.
    Vector3 screen = marker.ScreenPoint(camera);
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 360.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
}

}  // namespace
