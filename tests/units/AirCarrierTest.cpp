// Carrier planes: the parking spot that relaunches a landed plane, the whole
// patrol cycle (take off, attack, fly home, land, take off again), and the
// ship's death that sends its planes into permanent flight.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ObjectPool.h"
#include "units/NPCBehaviourType.h"
#include "units/NPCMovement.h"
#include "units/NPCWeapon.h"
#include "units/PlaneParking.h"
#include "units/UnitTestSupport.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Builds a ship with parking spots and planes from JSON, sets it up in the test world and watches
// the planes' state machines while time advances. The templates find one another by path, such as
// Ship/Plane1 from the parking and Ship/Parking1 from the plane, so the root has to be called Ship
// and the numbers of a pair have to agree. Build places the ship, runs a frame and fills the
// fields the tests share. A test then forces a state or starts the battle, advances time and
// compares the state with what the 2 second parking delay allows.
Json PlaneTemplate(const std::string& name, Vector3 at, const std::string& landingPoint) {
    Json plane = UnitTemplate(name, NPCTeams::TeamA, NPCTypes::AirWithContinueFire, at);
    Json& type = ComponentOf(plane, "NPCBehaviourType");
    type["Tier"] = "PatrolingAttack";
    type["moveUpTime"] = 1;
    type["rotatespeed"] = 3;
    type["AttackRotateSpeed"] = 4;
    type["LandingPoint"] = {{"ref", landingPoint}};
    Json& behaviour = ComponentOf(plane, "NPCBehaviour");
    behaviour["AttackRange"] = 900;
    behaviour["StrafeRange"] = 1600;
    behaviour["AttackDelay"] = 1;
    behaviour["AttackerAngle"] = 0.3;
    behaviour["SearchDelay"] = 0.5;
    ComponentOf(plane, "NPCMovement")["MoveSpeed"] = 10;
    ComponentOf(plane, "NPCMovement")["RotateSpeed"] = 3;
    Json& weapon = ComponentOf(plane, "NPCWeapon");
    weapon["Weapon"] = "PROJECTILE";
    weapon["ProjectileOrigin"] = Json::array({{{"ref", "Ship/" + name + "/Nose"}}});
    plane["children"] = Json::array({{{"name", "Nose"}, {"position", {0, -1, 2}}}});
    return plane;
}

// The trigger column is 4 wide, so with this offset it spans 4 to 8 units to the side of the
// plane's starting x. An offset below 2 would put the starting point inside it.
constexpr float kParkingSideOffset = 6;

// The trigger box is 60 high with its centre at 28, so it reaches from 2 units below the parking
// to 58 above it. A plane put 20 above the parking is therefore well inside the column, as long as
// x and z stay within 2 units.
Json Parking(const std::string& name, Vector3 at, const std::string& plane) {
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components",
             Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 60, 4}}, {"center", {0, 28, 0}}},
                          {{"type", "PlaneParking"},
                           {"PlaneToPark", {{"ref", "Ship/" + plane}}},
                           {"PlaneToParkBehaviour", {{"ref", "Ship/" + plane}, {"component", "NPCBehaviour"}}},
                           {"DelayBetweenNextFly", 2}}})}};
}

// A ship of `team` with one parking spot and one plane per entry of `spots`
// (x positions); the parkings come first, as in the carrier template. Each
// parking column stands beside its plane's starting place, so that taking off
// (climbing while backing away from the target) and setting out for the target
// do not pass through it.
Json ShipTemplate(NPCTeams team, const std::vector<float>& spots) {
    Json ship = UnitTemplate("Ship", team, NPCTypes::Ships);
    ship["children"] = Json::array();
    // Spots {0, 4} give Parking1 at x 6 and Parking2 at x 10, matched by number with Plane1 at 0
    // and Plane2 at 4.
    for (size_t i = 0; i < spots.size(); ++i)
        ship["children"].push_back(Parking("Parking" + std::to_string(i + 1), {spots[i] + kParkingSideOffset, 2, 0},
                                           "Plane" + std::to_string(i + 1)));
    for (size_t i = 0; i < spots.size(); ++i)
        ship["children"].push_back(PlaneTemplate("Plane" + std::to_string(i + 1), {spots[i], 3, 0},
                                                 "Ship/Parking" + std::to_string(i + 1)));
    return ship;
}

std::string Trace(const std::vector<NPCStates>& states) {
    std::string text;
    for (NPCStates s : states) text += EnumName(s) + " ";
    return text;
}

class Carrier : public UnitField {
protected:
    ObjectForest templates = SceneLoader::ParseObjects(
        Json::parse(R"([{"name": "Bolt", "components": [
            {"type": "Rigidbody", "mass": 0.01, "useGravity": false}, {"type": "SphereCollider", "radius": 0.2},
            {"type": "NPCProjectileBullet", "missileType": "Straight", "BulletDamage": 5}]}])"),
        "test templates");

    NPCBehaviour* ship = nullptr;
    // planes[i] belongs to spots[i]. Build appends without clearing, so that match holds for one
    // call per test.
    std::vector<NPCBehaviour*> planes;

    void Build(NPCTeams team, const std::vector<float>& spots) {
        GameObject& placed = Place(ShipTemplate(team, spots));
        std::vector<GameObject*> planeObjects;
        // The planes are looked up while they are still children of the ship. After the first
        // frame they have no parent, so the same Find on the ship would no longer reach them.
        for (size_t i = 0; i < spots.size(); ++i)
            planeObjects.push_back(&placed.transform().Find("Plane" + std::to_string(i + 1))->gameObject());
        Frame();
        ship = placed.GetComponent<NPCBehaviour>();
        for (GameObject* object : planeObjects) {
            planes.push_back(object->GetComponent<NPCBehaviour>());
            object->GetComponent<NPCWeapon>()->BulletPrefab = TemplateRef(*templates.roots.front());
        }
    }
};

// PlaneTemplate writes TeamA into the planes, so finding TeamB here shows that the side came from
// the ship.
TEST_F(Carrier, PlanesJoinTheirCarriersSideAndFlyOnTheirOwn) {
    Build(NPCTeams::TeamB, {0, 4});
    for (NPCBehaviour* plane : planes) {
        EXPECT_EQ(plane->Team, NPCTeams::TeamB);
        EXPECT_EQ(plane->gameObject().layer, 11);
        EXPECT_EQ(plane->transform().parent(), nullptr);
    }
    ship->GetStateMachine()->StartBattle();
    ASSERT_EQ(ship->PlaneStoppingPoint.size(), 2u);
    EXPECT_EQ(ship->PlaneStoppingPoint[0].get(), planes[0]);
    EXPECT_EQ(ship->PlaneStoppingPoint[1].get(), planes[1]);
}

TEST_F(Carrier, APlaneIsRelaunchedOnlyByTheParkingOfItsOwnCarrier) {
    Build(NPCTeams::TeamA, {0});
    NPCBehaviour& ours = *planes[0];
    GameObject& otherShip = Place(ShipTemplate(NPCTeams::TeamA, {0}));
    // The move comes before the next Frame, while Plane1 is still a child and travels along with
    // its ship. The reference to it is taken before that frame for the same reason.
    otherShip.transform().SetPosition({100, 0, 0});
    GameObject& theirs = otherShip.transform().Find("Plane1")->gameObject();
    Frame();
    EXPECT_NE(ours.gameObject().name, theirs.name) << "clones of one carrier name their planes apart";

    GameObject& theirParking = otherShip.transform().Find("Parking1")->gameObject();
    ours.GetStateMachine()->ChangeNPCState(NPCStates::FlyDown);
    // A point 20 above the other parking is inside its column, and 3 seconds is longer than the 2
    // second delay, so a wrong relaunch would have shown by the time of the check.
    ours.transform().SetPosition(theirParking.transform().position() + Vector3{0, 20, 0});
    world.RunFor(3, 60);
    EXPECT_EQ(ours.GetStateMachine()->State, NPCStates::FlyDown) << "another carrier's parking ignores it";
}

TEST_F(Carrier, AParkedPlaneTakesOffAgainAfterTheDelayAndStrangersAreIgnored) {
    Build(NPCTeams::TeamA, {0});
    NPCBehaviour& plane = *planes[0];
    NPCStateManager& state = *plane.GetStateMachine();
    GameObject& parkingObject = ship->transform().Find("Parking1")->gameObject();
    plane.transform().SetPosition({0, 30, 80});  // away from the column
    state.ChangeNPCState(NPCStates::FlyDown);
    world.RunFor(3, 60);

    // A stranger with another name flies through the column.
    NPCBehaviour& stranger = SetUpUnit(UnitTemplate("Stranger", NPCTeams::TeamA, NPCTypes::Melee, {0, 10, 60}));
    stranger.transform().SetPosition(parkingObject.transform().position() + Vector3{0, 10, 0});
    world.RunFor(3, 60);
    EXPECT_EQ(state.State, NPCStates::FlyDown);

    plane.transform().SetPosition(parkingObject.transform().position() + Vector3{0, 20, 0});
    // 1.9 and then 0.2 seconds bracket the delay of 2: still resting at 1.9, launched by 2.1.
    world.RunFor(1.9f, 60);
    EXPECT_EQ(state.State, NPCStates::FlyDown) << "rests for DelayBetweenNextFly seconds";
    world.RunFor(0.2f, 60);
    EXPECT_EQ(state.State, NPCStates::FlyUp);
}

TEST_F(Carrier, APatrolPlaneTakesOffAttacksFliesHomeLandsAndTakesOffAgain) {
    Build(NPCTeams::TeamA, {0});
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 45}));
    const float enemyHealth = enemy.Health;
    NPCBehaviour& plane = *planes[0];
    NPCStateManager& state = *plane.GetStateMachine();
    // The plane stands in its parking column while the armies are set up, as
    // on a real field, so the column's first call has passed when play starts.
    world.RunFor(2.5f, 60);
    plane.GetStateMachine()->StartBattle();

    const std::vector<NPCStates> cycle{NPCStates::FlyUp,  NPCStates::Idle,    NPCStates::Search,
                                       NPCStates::Chase,  NPCStates::Strafe,  NPCStates::Attack,
                                       NPCStates::Retreat, NPCStates::FlyDown, NPCStates::FlyUp};
    std::vector<NPCStates> visited{state.State};
    size_t matched = visited.front() == cycle.front() ? 1 : 0;
    // The limit is 5400 frames, 90 seconds at 60 frames a second. The condition on matched also
    // keeps cycle[matched] in range once the last step has been found.
    for (int frame = 0; frame < 90 * 60 && matched < cycle.size(); ++frame) {
        Frame();
        if (state.State == visited.back()) continue;
        visited.push_back(state.State);
        // The cycle is matched as an ordered subsequence, so extra states in between do no harm.
        // After FlyUp and Idle, matched is 2; a Chase seen now is recorded but leaves it at 2,
        // until Search moves it to 3.
        if (state.State == cycle[matched]) ++matched;
    }
    EXPECT_EQ(matched, cycle.size()) << "visited " << Trace(visited);
    EXPECT_LT(enemy.Health, enemyHealth) << "the attack run hit";
}

// A plane that attacks from inside its own parking column never leaves it, so
// its landing brings no new trigger contact; the landing itself must count.
TEST_F(Carrier, APlaneThatLandsWithoutLeavingItsColumnTakesOffAgain) {
    Build(NPCTeams::TeamA, {0});
    NPCBehaviour& plane = *planes[0];
    NPCStateManager& state = *plane.GetStateMachine();
    GameObject& parkingObject = ship->transform().Find("Parking1")->gameObject();
    plane.transform().SetPosition(parkingObject.transform().position() + Vector3{0, 20, 0});
    state.ChangeNPCState(NPCStates::Attack);
    world.RunFor(2.5f, 60);
    ASSERT_EQ(state.State, NPCStates::FlyUp) << "passing through the column in any state relaunches";

    state.ChangeNPCState(NPCStates::FlyDown);
    // The delay must count from this landing, not from the first contact: more than 2 seconds have
    // passed since the plane was put into the column, yet it has to rest again.
    world.RunFor(1.9f, 60);
    EXPECT_EQ(state.State, NPCStates::FlyDown) << "rests for DelayBetweenNextFly seconds";
    world.RunFor(0.2f, 60);
    EXPECT_EQ(state.State, NPCStates::FlyUp);
}

// Every take-off with a target climbs; the ceiling keeps repeated take-offs
// from lifting the plane out of every enemy's reach.
TEST_F(Carrier, RelaunchesWithATargetNeverClimbAboveTheCeiling) {
    constexpr float kCeiling = 14;
    Build(NPCTeams::TeamA, {0});
    NPCBehaviour& enemy = SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 300}));
    NPCBehaviour& plane = *planes[0];
    NPCStateManager& state = *plane.GetStateMachine();
    plane.GetNPCMovement()->MaxFlightHeight = kCeiling;
    state.StartBattle();

    float highest = plane.transform().position().y;
    for (int launch = 1; launch <= 4; ++launch) {
        state.ChangeNPCState(NPCStates::FlyUp);
        // Both target fields are set by hand before each climb, so the take-off has a target
        // whether or not the plane's own search finds the distant enemy.
        plane.TargetAI_T = &enemy.transform();
        plane.TargetAI_B = &enemy;
        for (int frame = 0; frame < 3 * 60 && state.State == NPCStates::FlyUp; ++frame) {
            Frame();
            highest = std::max(highest, plane.transform().position().y);
        }
        EXPECT_NE(state.State, NPCStates::FlyUp) << "take-off " << launch << " ended";
    }
    EXPECT_LE(highest, kCeiling + 0.01f);
    // Together the two bounds ask for a peak between 13.5 and 14.01. Without the lower one, a
    // plane that never left its starting height would pass.
    EXPECT_GE(highest, kCeiling - 0.5f) << "the plane still climbs up to the ceiling";
}

TEST_F(Carrier, TheShipsDeathSendsItsLivingPlanesIntoPermanentFlight) {
    Build(NPCTeams::TeamA, {-5, 0, 5});
    SetUpUnit(UnitTemplate("Enemy", NPCTeams::TeamB, NPCTypes::Melee, {0, 0, 300}));
    ship->GetStateMachine()->StartBattle();
    for (NPCBehaviour* plane : planes) plane->GetStateMachine()->StartBattle();
    Frame();

    NPCBehaviour& parked = *planes[0];
    NPCBehaviour& airborne = *planes[1];
    // The third plane is followed through its NPCBehaviourType, because a dead unit loses its
    // NPCBehaviour first and planes[2] cannot be relied on after the death.
    NPCBehaviourType& deadKind = *planes[2]->GetBehaviouType();
    parked.GetStateMachine()->ChangeNPCState(NPCStates::FlyDown);
    parked.GetBehaviouType()->InAir = false;
    // Far ahead in x and z, so the signed landing test keeps it on its way home.
    GameObject& distantHome = world.CreateGameObject("DistantHome");
    distantHome.transform().SetPosition({200, 0, 200});
    airborne.GetBehaviouType()->LandingPoint = &distantHome.transform();
    airborne.GetStateMachine()->ChangeNPCState(NPCStates::Retreat);
    airborne.GetBehaviouType()->InAir = true;
    planes[2]->ReceiveDamage(1e6f);
    world.RunFor(0.3f, 60);  // the third plane's death runs
    ASSERT_FALSE(deadKind.GetComponent<NPCStateManager>()->IsAlive);

    // The 0.3 seconds of simulation may have changed the parked plane, so its flag and state are
    // set again right before the ship dies.
    parked.GetBehaviouType()->InAir = false;
    parked.GetStateMachine()->ChangeNPCState(NPCStates::FlyDown);
    ship->ReceiveDamage(1e6f);
    // The ship's death sequence runs at a later tick of its state machine, not inside
    // ReceiveDamage, hence the short run before the checks.
    world.RunFor(0.15f, 60);

    EXPECT_EQ(parked.GetBehaviouType()->Tier, AirForceTier::StayInAir);
    EXPECT_EQ(airborne.GetBehaviouType()->Tier, AirForceTier::StayInAir);
    EXPECT_EQ(deadKind.Tier, AirForceTier::PatrolingAttack) << "a plane that died before is left alone";
    EXPECT_EQ(parked.GetStateMachine()->State, NPCStates::FlyUp) << "a parked plane takes off";
    EXPECT_EQ(airborne.GetStateMachine()->State, NPCStates::Retreat) << "an airborne plane carries on";
    EXPECT_TRUE(airborne.GetBehaviouType()->RetreatPoint)
        << "its retreat is now the timed break-away of the stay-in-air loop";
    EXPECT_EQ(airborne.GetStateMachine()->runningRoutineCount(), 1u) << "one loop, the old one stopped";
}

}  // namespace
